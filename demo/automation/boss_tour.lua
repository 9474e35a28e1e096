-- The tour's boss section: the dragon in the top bar attacks once; its hit
-- frame shakes the coin counter and asks for the coin sound, its last
-- frame stops it, and it goes back to idling.
local function log(text) print("tour: " .. text) end

Automation.WaitUntil(function() return Automation.Find("Canvas/ViewContent/BossPanel/Stage") ~= nil end, 30)
log("the dragon idles in the top bar")
local over = Boss.attacksOver
Boss.Attack()
Automation.WaitUntil(function() return Boss.attacksOver > over end, 10)
log(string.format("the dragon attacked: %d hit, then its attack was over", Boss.hits))
