-- The lobby layer: a localized title, the coin picture and today's offers
-- from the graphics server, the chat room's last line, and the list of
-- tables (a thousand rows on a dozen recycled objects).
Lobby = {}

-- The game's texts, handed to the localization service; a language switch
-- hands over another table and asks the labels to look their keys up again.
Lobby.texts = require("Logic/LobbyTexts")
Lobby.language = "en"
Lobby.labels = {}
-- The plain texts that follow the language: { owner = screen, show = function },
-- each shown once when added and again after every switch while its screen lives.
Lobby.following = {}

local games = { "game_blackjack", "game_roulette", "game_baccarat", "game_poker", "game_slots", "game_craps",
                "game_keno" }

-- The template names its parts in a LuaFields list.
function Lobby.FieldsOf(go)
  local fields, byKey = go:GetComponent("LuaFields"), {}
  for i = 0, fields.Length - 1 do byKey[fields:GetKey(i)] = fields:GetObj(i) end
  return byKey
end

function Lobby.UseTexts(language)
  if not Lobby.texts[language] then error("Lobby: no texts in the language \"" .. tostring(language) .. "\"", 2) end
  Lobby.language = language
  Managers.GetWebReqManager():GameTextTable(Lobby.texts[language])
end

-- The device's language when the demo has its texts, else English.
function Lobby.DeviceLanguage()
  local code = LocalizationSystem.CurrentLanguage
  return Lobby.texts[code] and code or "en"
end

-- A text of the current language with its {0}, {1}... filled by the values
-- in order; a key the language lacks is shown in English, one no language
-- has as itself.
function Lobby.Text(key, ...)
  local text = Lobby.texts[Lobby.language][key] or Lobby.texts.en[key] or key
  local values = { ... }
  return (text:gsub("{(%d+)}", function(n)
    local value = values[tonumber(n) + 1]
    return value ~= nil and tostring(value) or nil
  end))
end

-- False for an engine object that was destroyed (using one raises).
local function alive(object)
  return object ~= nil and pcall(function() return object.name end)
end

function Lobby.SwitchLanguage(language)
  Lobby.UseTexts(language)
  for _, label in ipairs(Lobby.labels) do
    if alive(label) then label:OnSwitchLanguage() end
  end
  -- A show may close a screen: each entry is checked when its turn comes.
  local following = Lobby.following
  for i = #following, 1, -1 do
    if not alive(following[i].owner) then table.remove(following, i) end
  end
  for _, text in ipairs(following) do
    if alive(text.owner) then text.show() end
  end
  if alive(Lobby.tables) then Lobby.tables:UpdateList() end
  print("Lobby: the texts are now in " .. language)
end

-- `show` puts a text of `go`'s screen on it now and after every switch.
function Lobby.Follow(go, show)
  show()
  table.insert(Lobby.following, { owner = go, show = show })
end

-- Every LocalizationText below `go` shows its key's text again after a switch.
function Lobby.FollowTexts(go)
  local function visit(transform)
    local label = transform:GetComponent("LocalizationText")
    if label then Lobby.Follow(go, function() label:SetTextKey(label.key) end) end
    for i = 0, transform.childCount - 1 do visit(transform:GetChild(i)) end
  end
  visit(go.transform)
end

function Lobby.AddLabel(go)
  table.insert(Lobby.labels, go:GetComponent("LocalizationRichText"))
end

-- The base layer's top bar shows who plays.
function Lobby.ShowPlayer(go, player)
  local bar = Lobby.FieldsOf(go)
  Lobby.FollowTexts(go)
  Lobby.Follow(go, function()
    bar.player.text = Lobby.Text("player_line", tostring(player.name), tostring(player.coins))
  end)
end

-- The log keeps the offers in English; the screen shows them in the
-- current language, their titles too where the texts know them.
local function showOffers(go, text, shown)
  local lines, offers = {}, {}
  for title, coins, price in text:gmatch('"title":%s*"([^"]*)",%s*"coins":%s*(%d+),%s*"price":%s*"([^"]*)"') do
    table.insert(lines, string.format("%s: %s coins for %s", title, coins, price))
    table.insert(offers, { title = title, coins = coins, price = price })
  end
  Lobby.Follow(go, function()
    local shownLines = {}
    for _, offer in ipairs(offers) do
      table.insert(shownLines, Lobby.Text("offer_line", Lobby.Text(offer.title), offer.coins, offer.price))
    end
    shown.text = #shownLines > 0 and table.concat(shownLines, "\n") or Lobby.Text("no_offers")
  end)
  print("Lobby: today's offers: " .. table.concat(lines, "; "))
end

-- The text of the list's row `index`.
function Lobby.RowText(index)
  local game = games[(index - 1) % #games + 1]
  local seats = (index * 3) % 7 + 1
  return Lobby.Text("table_row", index, Lobby.Text(game), seats)
end

function Lobby.Open(go)
  local f = Lobby.FieldsOf(go)
  local web = Managers.GetWebReqManager()
  Lobby.AddLabel(f.title)
  Lobby.FollowTexts(go)
  local offersArrived = false
  Lobby.Follow(go, function()
    if not offersArrived then f.offers.text = Lobby.Text("offers_loading") end
  end)
  f.coin.color = { r = 1, g = 1, b = 1, a = 1 }
  web:HolderLoadSprite(f.coin, "images/coin.png")
  web:LoadFile(go, "data/offers.json", function(text)
    offersArrived = true
    showOffers(go, text, f.offers)
    Game.Arrived("offers")
  end)
  Lobby.chatLine = f.chat.transform:Find("Line"):GetComponent("EmojiText")
  Lobby.Follow(go, function()
    if not Lobby.chatShown then Lobby.chatLine.text = Lobby.Text("chat_joining") end
  end)

  local tables = f.tables:GetComponent("CircularScrollView")
  tables:Init(function(row, index)
    row.transform:Find("Label"):GetComponent("Text").text = Lobby.RowText(index)
  end)
  tables:ShowList(1000)
  Lobby.tables = tables
  SlotMachinePopup.AttachTo(go)
end

-- The chat room's last message, with a few emoji.
function Lobby.ShowChat(from, text)
  if Lobby.chatLine then
    Lobby.chatShown = true
    Lobby.chatLine.text = from .. ": " .. text .. " 🎉💎"
  end
end

-- The tables of the screens' own scripts (each screen calls the table named
-- like it); the lobby's screens are set up by the functions above.
PersistentUILayerPanel = { Awake = function() end, Start = function() end }
LobbyPanel = { Awake = function() end, Start = function() end }
NewsPopup = { Start = function() end }

function NewsPopup.Awake(go)
  local f = Lobby.FieldsOf(go)
  Lobby.FollowTexts(go)
  go:GetComponent("LuaBehaviour"):AddClick(f.ok, function()
    Managers.GetPanelManager():ClosePopup(go.name)
  end)
end
