-- The demo's player: once the lobby is up it works the controls panel as a
-- player would (taps, a long press, a drag, typing), prints what the panel's
-- Lua table received, switches the texts to French, and scrolls the list of
-- tables to its end; languages.lua then clicks through the language picker.
-- `make demo` runs it with --script.
local function log(text) print("tour: " .. text) end

Automation.WaitUntil(function() return Automation.Find("Canvas/ViewContent/DemoPanel") ~= nil end, 30)
local panel = "Canvas/ViewContent/DemoPanel/Card/"
log("the controls panel is open")

Automation.Click(panel .. "Play")
Automation.LongPress(panel .. "Play", 1.2)
Automation.Click(panel .. "Sound")
local from = Automation.ScreenPoint(panel .. "Volume/Handle Area/Handle")
local track = Automation.ScreenPoint(panel .. "Volume")
Automation.Drag(from, { x = track.x + 300, y = track.y }, 0.3)
DemoPanel.ReportVolume()
Automation.Type(panel .. "Name", "Ada Lovelace!\n")

log("the panel's table received:")
for i, line in ipairs(DemoPanel.received) do log(string.format("  %d. %s", i, line)) end

-- The titles follow the texts of another language.
local title = Automation.Find(panel .. "Title"):GetComponent("LocalizationRichText")
log("the panel's title reads \"" .. title.text .. "\"")
Lobby.SwitchLanguage("fr")
log("the panel's title reads \"" .. title.text .. "\"")

-- Flings down the list of a thousand tables until the last one shows: each
-- starts near the list's bottom edge and ends high above it.
local list = "Canvas/ViewContent/PersistentUILayerPanel/LayerContent/LobbyPanel/Tables"
local middle, flings = Automation.ScreenPoint(list), 0
while Automation.FindByText(Lobby.RowText(1000)) == nil do
  Automation.Drag({ x = middle.x, y = middle.y - 220 }, { x = middle.x, y = middle.y + 760 }, 0.05)
  Automation.WaitSeconds(0.8)
  flings = flings + 1
  assert(flings < 400, "the end of the list was not reached")
end
Automation.WaitSeconds(2)  -- the glide comes to rest against the end
local content = Automation.Find(list .. "/Content")
log(string.format("the list shows its last table after %d flings, on %d row objects", flings,
                  content.transform.childCount))

assert(loadfile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "languages.lua"))()
assert(loadfile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "tour_lobby_tabs.lua"))()
assert(loadfile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "slots_tour.lua"))()  -- the slot machine
assert(loadfile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "prize_games.lua"))()
assert(loadfile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "boss_tour.lua"))()

Automation.WaitUntil(function() return Game.complete end, 30)
log("done")
