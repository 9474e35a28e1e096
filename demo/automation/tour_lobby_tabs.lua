-- The lobby's toolbar, played with real gestures: the News tab's gallery is
-- flicked a page on and stepped with its buttons, its strip snapped and
-- pulled past its first table; the Gifts tab's picture is pinched wider
-- with two fingers and its crate double-clicked open; then the Tables tab
-- again. Prints what the lobby's scripts received. tour.lua runs it.
local function log(text) print("tour: " .. text) end
local column = "Canvas/ViewContent/PersistentUILayerPanel/LayerContent/LobbyPanel/LobbyTabsPanel/"
local tabs = column .. "Tabs/"

Automation.WaitUntil(function() return LobbyTabs and LobbyTabs.giftCount ~= nil end, 30)
log("the Gifts tab's badge reads " .. Automation.Find(tabs .. "2/badge/Text"):GetComponent("Text").text)
local heardBefore = #LobbyTabs.heard

Automation.Click(tabs .. "1")
local gallery = Automation.ScreenPoint(column .. "NewsPage/Gallery")
Automation.Drag({ x = gallery.x + 60, y = gallery.y }, { x = gallery.x - 60, y = gallery.y }, 0.2)  -- a short flick
Automation.WaitSeconds(1)
Automation.Click(column .. "NewsPage/Next")
Automation.WaitSeconds(1)
Automation.Click(column .. "NewsPage/Prev")
Automation.WaitSeconds(1)

local strip = Automation.ScreenPoint(column .. "NewsPage/Strip")
Automation.Drag({ x = strip.x + 100, y = strip.y }, { x = strip.x - 100, y = strip.y }, 0.3)
Automation.WaitSeconds(1)
Automation.Drag({ x = strip.x - 300, y = strip.y }, { x = strip.x + 300, y = strip.y }, 0.3)
Automation.WaitSeconds(1)

Automation.Click(tabs .. "2")
Automation.Pinch(column .. "GiftsPage/Picture", 100, 180, 0.4)
log(string.format("two fingers zoomed the picture to %.2fx", LobbyTabs.ShowZoom()))
Automation.Click(column .. "GiftsPage/Crate")
Automation.Click(column .. "GiftsPage/Crate")
Automation.WaitUntil(function() return Automation.FindByText(Lobby.Text("close")) ~= nil end, 5)
log("the gift popup reads \"" .. Automation.FindByText(Lobby.Text("close")).transform.parent.parent:Find("Caption")
      :GetComponent("Text").text:gsub("\n", " / ") .. "\"")
Automation.Click(Automation.FindByText(Lobby.Text("close")))

Automation.Click(tabs .. "Tab")
log("the lobby's scripts received:")
for i = heardBefore + 1, #LobbyTabs.heard do
  log(string.format("  %d. %s", i - heardBefore, LobbyTabs.heard[i]))
end
