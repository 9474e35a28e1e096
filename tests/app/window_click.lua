-- Played in the window test: once the controls panel is up, it tells the
-- test where the Play button is (a file named by the test), waits for the
-- click the test makes through the window, and takes a software snapshot
-- of the screen as it ends, for the test to hold against the window's.
local function log(text) print("window test: " .. text) end
local panel = "Canvas/ViewContent/DemoPanel/Card/"
Automation.WaitUntil(function() return Automation.Find("Canvas/ViewContent/DemoPanel") ~= nil end, 30)
Automation.WaitSeconds(0.5)  -- the panel's opening has settled
local before = #DemoPanel.received
local play = Automation.ScreenPoint(panel .. "Play")
local ready = assert(io.open(os.getenv("APPCRADLE_WINDOW_TEST_READY") .. ".part", "w"))
ready:write(string.format("%d %d\n", math.floor(play.x), math.floor(play.y)))
ready:close()
assert(os.rename(os.getenv("APPCRADLE_WINDOW_TEST_READY") .. ".part", os.getenv("APPCRADLE_WINDOW_TEST_READY")))
Automation.WaitUntil(function() return #DemoPanel.received > before end, 20)
log("the panel received: " .. DemoPanel.received[#DemoPanel.received])
Automation.WaitSeconds(0.5)
Snapshot.Write("shots/window-test.png")
