Game = {}

-- Called by the shell once the entry scripts ran and the web manager is ready.
function Game.OnInitOK()
  print("Game.OnInitOK: start-up complete")
  print("AppConst.AppName = " .. tostring(AppConst and AppConst.AppName))
  Application.Quit()
end
