-- The tour's prize games: it opens the prize wheel, waits for the segment
-- the server chose to come to rest under the pointer, collects, then swings
-- the high striker and collects its score. tour.lua runs this file.
local function log(text) print("tour: " .. text) end
local pops = "Canvas/ViewContent/PersistentUILayerPanel/PopContent/"

PrizeGames.OpenWheel()
Automation.WaitUntil(function() return Automation.Find(pops .. "PrizeWheelPopup") ~= nil end, 30)
log("the prize wheel is open")
Automation.WaitSeconds(2)
Snapshot.Write("prize-wheel-spinning.png")
Automation.WaitUntil(function() return PrizeGames.wheelResult ~= nil end, 30)
local wheel = PrizeGames.wheelResult
log(string.format("the wheel rests on segment %d, position %d (%.1f degrees, as Init gives %.1f)", wheel.segment,
                  wheel.fine, wheel.rest, wheel.init))
Snapshot.Write("prize-wheel-at-rest.png")
Automation.Click(pops .. "PrizeWheelPopup/Card/Close")

PrizeGames.OpenStriker()
Automation.WaitUntil(function() return Automation.Find(pops .. "HighStrikerPopup") ~= nil end, 30)
log("the high striker is open")
Automation.WaitSeconds(1.5)
Snapshot.Write("high-striker-rolling.png")
Automation.WaitUntil(function() return PrizeGames.strikerResult ~= nil end, 30)
local striker = PrizeGames.strikerResult
log(string.format("the high striker shows %s for %d points, %d bars lit", striker.shown, striker.score, striker.lit))
Snapshot.Write("high-striker-at-rest.png")
Automation.Click(pops .. "HighStrikerPopup/Card/Close")
