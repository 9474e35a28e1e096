-- The lobby layer: a localized title, the coin picture and today's offers
-- from the graphics server, the chat room's last line, and the list of
-- tables (a thousand rows on a dozen recycled objects).
Lobby = {}

-- The game's texts, handed to the localization service; a language switch
-- hands over another table and asks the labels to look their keys up again.
Lobby.texts = {
  en = { lobby_title = "Tonight's tables", controls_title = "Table controls" },
  fr = { lobby_title = "Les tables du soir", controls_title = "Commandes de la table" },
}
Lobby.language = "en"
Lobby.labels = {}

local games = { "Blackjack", "Roulette", "Baccarat", "Poker", "Slots", "Craps", "Keno" }

-- The template names its parts in a LuaFields list.
function Lobby.FieldsOf(go)
  local fields, byKey = go:GetComponent("LuaFields"), {}
  for i = 0, fields.Length - 1 do byKey[fields:GetKey(i)] = fields:GetObj(i) end
  return byKey
end

function Lobby.UseTexts(language)
  Lobby.language = language
  Managers.GetWebReqManager():GameTextTable(Lobby.texts[language])
end

function Lobby.SwitchLanguage(language)
  Lobby.UseTexts(language)
  for _, label in ipairs(Lobby.labels) do label:OnSwitchLanguage() end
  print("Lobby: the texts are now in " .. language)
end

function Lobby.AddLabel(go)
  table.insert(Lobby.labels, go:GetComponent("LocalizationRichText"))
end

-- The base layer's top bar shows who plays.
function Lobby.ShowPlayer(go, player)
  local bar = Lobby.FieldsOf(go)
  bar.player.text = string.format("%s   %s coins", tostring(player.name), tostring(player.coins))
end

local function showOffers(text, shown)
  local lines = {}
  for title, coins, price in text:gmatch('"title":%s*"([^"]*)",%s*"coins":%s*(%d+),%s*"price":%s*"([^"]*)"') do
    table.insert(lines, string.format("%s: %s coins for %s", title, coins, price))
  end
  shown.text = #lines > 0 and table.concat(lines, "\n") or "No offers today"
  print("Lobby: today's offers: " .. table.concat(lines, "; "))
end

function Lobby.Open(go)
  local f = Lobby.FieldsOf(go)
  local web = Managers.GetWebReqManager()
  Lobby.AddLabel(f.title)
  f.coin.color = { r = 1, g = 1, b = 1, a = 1 }
  web:HolderLoadSprite(f.coin, "images/coin.png")
  web:LoadFile(go, "data/offers.json", function(text)
    showOffers(text, f.offers)
    Game.Arrived("offers")
  end)
  Lobby.chatLine = f.chat.transform:Find("Line"):GetComponent("EmojiText")

  local tables = f.tables:GetComponent("CircularScrollView")
  tables:Init(function(row, index)
    local game = games[(index - 1) % #games + 1]
    local seats = (index * 3) % 7 + 1
    row.transform:Find("Label"):GetComponent("Text").text =
      string.format("Table %d   %s   %d of 7 seats taken", index, game, seats)
  end)
  tables:ShowList(1000)
  Lobby.tables = tables
  SlotMachinePopup.AttachTo(go)
end

-- The chat room's last message, with a few emoji.
function Lobby.ShowChat(from, text)
  if Lobby.chatLine then Lobby.chatLine.text = from .. ": " .. text .. " 🎉💎" end
end

-- The tables of the screens' own scripts (each screen calls the table named
-- like it); the lobby's screens are set up by the functions above.
PersistentUILayerPanel = { Awake = function() end, Start = function() end }
LobbyPanel = { Awake = function() end, Start = function() end }
NewsPopup = { Start = function() end }

function NewsPopup.Awake(go)
  local f = Lobby.FieldsOf(go)
  go:GetComponent("LuaBehaviour"):AddClick(f.ok, function()
    Managers.GetPanelManager():ClosePopup(go.name)
  end)
end
