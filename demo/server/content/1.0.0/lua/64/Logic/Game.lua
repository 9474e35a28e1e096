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

-- What the demo waits for before it quits.
local got = {}
local done = false
local function finishWhenAllArrived()
  if not done and got.login and got.got_device_token and got.channel and got.chat then
    done = true
    print("Game: demo complete")
    Application.Quit()
  end
end

-- The lobby channel pushes short notices to the logged-in player.
local function joinLobby(playerId)
  local channel = Managers.GetWebSocketManager()
  channel.subscribeCallback = function(text)
    print("Game: lobby channel says: " .. text)
    got.channel = true
    finishWhenAllArrived()
  end
  channel:loginReceived({player_id = playerId})
  channel:subscribeChannel("lobby")
end

-- The chat room runs on the pub/sub service.
local function joinChatRoom(playerId)
  local chat = SceneObject.Find("Chat"):GetComponent("PubnubChatConnection")
  chat.subscribeCallback = function(json)
    print("Game: chat room message: " .. json)
    got.chat = true
    finishWhenAllArrived()
  end
  chat:SetConfig(playerId)
  chat:SubscribeToChannel("demo-room")
end

-- The login answer names the servers the game uses from now on.
function Game.OnLogin(data)
  print("Game: the server says: " .. tostring(field(data, "message")))
  local playerId = field(data, "player_id")
  Managers.GetWebReqManager():loginReceived({
    server_data_url = field(data, "server_data_url"),
    akamai_server_url = field(data, "akamai_server_url"),
    particles_url = field(data, "particles_url"),
  })
  joinLobby(playerId)
  joinChatRoom(playerId)
end

function Game.OnAnswer(action, answered)
  got.login = answered["login"]
  got.got_device_token = answered["got_device_token"]
  finishWhenAllArrived()
end
