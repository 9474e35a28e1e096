Game = {}

require("Logic/DemoPanel")
require("Logic/Lobby")
require("Logic/DemoSound")
require("Logic/SlotMachinePopup")
require("Logic/Boss")
require("Logic/LobbyTabs")
require("Logic/PrizeGames")

-- This copy came from the content server: the update replaced the packaged one.
function Game.OnInitOK()
  print("Game.OnInitOK: start-up complete, running the server's content 1.0.0")
  print("Game: logging in through the API")
  DemoSound.StartMusic()
  Managers.GetWebReqManager():SendMessage("login", {user = "demo", level = 7})
end

local function field(json, name)
  return json:match('"' .. name .. '"%s*:%s*"([^"]*)"')
end

-- What the demo waits for before it ends. A script driving the run ends it
-- itself once it is done with the screen.
local got = {}
local function finishWhenAllArrived()
  if Game.complete then return end
  if got.login and got.got_device_token and got.channel and got.chat and got.lobby and got.offers and got.news then
    Game.complete = true
    print("Game: demo complete")
    if not Automation.IsScripted() then Application.Quit() end
  end
end
Game.Arrived = function(what) got[what] = true finishWhenAllArrived() end

-- The lobby channel pushes short notices to the logged-in player.
local function joinLobby(playerId)
  local channel = Managers.GetWebSocketManager()
  channel.subscribeCallback = function(text)
    print("Game: lobby channel says: " .. text)
    Game.Arrived("channel")
  end
  channel:loginReceived({player_id = playerId})
  channel:subscribeChannel("lobby")
end

-- The chat room runs on the pub/sub service.
local function joinChatRoom(playerId)
  local chat = SceneObject.Find("Chat"):GetComponent("PubnubChatConnection")
  chat.subscribeCallback = function(json)
    print("Game: chat room message: " .. json)
    Lobby.ShowChat(json:match('"from"%s*:%s*"([^"]*)"') or "?", json:match('"text"%s*:%s*"([^"]*)"') or "")
    Game.Arrived("chat")
  end
  chat:SetConfig(playerId)
  chat:SubscribeToChannel("demo-room")
end

-- The screens: the base layer with the lobby in it, the controls panel
-- beside it, and a news popup whose bundle comes from the graphics server.
local function openScreens(player)
  local panels = Managers.GetPanelManager()
  panels:CreateBaseLayer("PersistentUILayer", function(go)
    Lobby.ShowPlayer(go, player)
    DemoSound.Coin()
  end)
  panels:CreateLayer("Lobby", function(go)
    Lobby.Open(go)
    Game.Arrived("lobby")
  end)
  panels:CreatePanel("Demo", nil)
  Boss.Show()
  panels:CreatePanel("LobbyTabs", LobbyTabs.Open)
  panels:CreatePop("NewsPopup", "NewsPopup", function(go)
    print("Game: the news popup came from the graphics server")
    Game.Arrived("news")
  end)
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
  Lobby.UseTexts(Lobby.DeviceLanguage())
  openScreens({ name = data:match('"name"%s*:%s*"([^"]*)"'), coins = data:match('"coins"%s*:%s*(%d+)') })
  joinLobby(playerId)
  joinChatRoom(playerId)
end

function Game.OnAnswer(action, answered)
  got.login = answered["login"]
  got.got_device_token = answered["got_device_token"]
  finishWhenAllArrived()
end
