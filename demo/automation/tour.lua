-- The demo's player: once the lobby is up it works the controls panel as a
-- player would (taps, a long press, a drag, typing) and prints what the
-- panel's Lua table received. `make demo` runs it with --script.
local function log(text) print("tour: " .. text) end

Automation.WaitUntil(function() return Automation.Find("Canvas/ViewContent/DemoPanel") ~= nil end, 30)
local panel = "Canvas/ViewContent/DemoPanel/"
log("the controls panel is open")

Automation.Click(panel .. "Play")
Automation.LongPress(panel .. "Play", 1.2)
Automation.Click(panel .. "Sound")
local track = Automation.Find(panel .. "Volume")
local from = Automation.ScreenPoint(panel .. "Volume/Handle Area/Handle")
local to = Automation.ScreenPoint(track)
Automation.Drag(from, { x = to.x + 300, y = to.y }, 0.3)
DemoPanel.ReportVolume()
Automation.Type(panel .. "Name", "Ada Lovelace!\n")

log("the panel's table received:")
for i, line in ipairs(DemoPanel.received) do log(string.format("  %d. %s", i, line)) end

Automation.WaitUntil(function() return Game.complete end, 30)
log("done")
