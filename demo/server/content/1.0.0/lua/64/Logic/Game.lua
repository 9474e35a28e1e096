Game = {}

-- This copy came from the content server: the update replaced the packaged one.
function Game.OnInitOK()
  print("Game.OnInitOK: start-up complete, running the server's content 1.0.0")
  print("Game: logging in through the API")
  Managers.GetWebReqManager():SendMessage("login", {user = "demo", level = 7})
end

local function field(json, name)
  return json:match('"' .. name .. '"%s*:%s*"([^"]*)"')
end

-- The login answer names the servers the game uses from now on.
function Game.OnLogin(data)
  print("Game: the server says: " .. tostring(field(data, "message")))
  Managers.GetWebReqManager():loginReceived({
    server_data_url = field(data, "server_data_url"),
    akamai_server_url = field(data, "akamai_server_url"),
    particles_url = field(data, "particles_url"),
  })
end

-- Done once the login and the push token have been answered.
local done = false
function Game.OnAnswer(action, answered)
  if not done and answered["login"] and answered["got_device_token"] then
    done = true
    print("Game: demo complete")
    Application.Quit()
  end
end
