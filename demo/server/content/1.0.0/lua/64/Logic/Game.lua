Game = {}

-- Called by the shell once the entry scripts ran and the web manager is ready.
-- This copy came from the content server: the update replaced the packaged one.
function Game.OnInitOK()
  print("Game.OnInitOK: start-up complete, running the server's content 1.0.0")
  print("AppConst.AppName = " .. tostring(AppConst and AppConst.AppName))
  Application.Quit()
end
