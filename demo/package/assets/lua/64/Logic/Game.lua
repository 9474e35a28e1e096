Game = {}

-- The packaged copy: it runs when the content server's newer scripts did
-- not arrive (the update was declined or the server could not be reached).
-- It shows the packaged lobby and says that it is offline; the server's copy
-- replaces this file when an update is taken.
local texts = { lobby_title = "Offline: the packaged lobby", lobby_bar_title = "Vesperhold demo lobby" }

local function fieldsOf(go)
  local fields, byKey = go:GetComponent("LuaFields"), {}
  for i = 0, fields.Length - 1 do byKey[fields:GetKey(i)] = fields:GetObj(i) end
  return byKey
end

function Game.OnInitOK()
  print("Game.OnInitOK: start-up complete, running the packaged content (offline)")
  Managers.GetWebReqManager():GameTextTable(texts)
  local panels = Managers.GetPanelManager()
  panels:CreateBaseLayer("PersistentUILayer", function(go)
    fieldsOf(go).player.text = "Offline"
  end)
  panels:CreateLayer("Lobby", function(go)
    local f = fieldsOf(go)
    f.offers.text = "No offers while offline"
    f.chat.transform:Find("Line"):GetComponent("EmojiText").text = "The chat room needs the server"
    local tables = f.tables:GetComponent("CircularScrollView")
    tables:Init(function(row)
      row.transform:Find("Label"):GetComponent("Text").text = "The tables open once the server is reachable"
    end)
    tables:ShowList(1)
    print("Game: the lobby is open, offline")
  end)
end

-- The screens' own tables (each screen calls the table named like it).
PersistentUILayerPanel = { Awake = function() end, Start = function() end }
LobbyPanel = { Awake = function() end, Start = function() end }
