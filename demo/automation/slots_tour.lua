-- The tour's slot machine: opens it from the lobby, taps Spin, and prints
-- what the server chose, what each reel's callbacks reported and the
-- symbol each reel came to rest on; then closes it. tour.lua runs it.
local function log(text) print("tour: " .. text) end

local lobby = "Canvas/ViewContent/PersistentUILayerPanel/LayerContent/LobbyPanel/"
local popup = "Canvas/ViewContent/PersistentUILayerPanel/PopContent/SlotMachinePopup/"
Automation.Click(lobby .. "Slots")
Automation.WaitUntil(function() return Automation.Find(popup .. "Card/Spin") ~= nil end, 10)
log("the slot machine is open")

Automation.Click(popup .. "Card/Spin")
Automation.WaitUntil(function() return SlotMachinePopup.outcome ~= nil end, 20)
log("the server chose symbols " .. table.concat(SlotMachinePopup.outcome, ", "))
Automation.WaitFrames(20)
local spinning = Automation.Find(popup .. "Card/Window/Reel1"):GetComponent("SlotMachine")
log("mid-spin the first reel is " .. spinning:GetRollStatus())
Snapshot.Write("shots/slots-spinning.png")
Automation.WaitUntil(function() return not SlotMachinePopup.spinning end, 20)

local reels = {}
for i = 1, 3 do
  local reel = Automation.Find(popup .. "Card/Window/Reel" .. i):GetComponent("SlotMachine")
  local calls = SlotMachinePopup.calls[i]
  local line = SlotMachinePopup.OnLine(reel)
  table.insert(reels, tostring(line))
  log(string.format("reel %d: onRollStart %d, onElementChange %d, onRollFinish %d; on the line: symbol %s (%s)", i,
                    calls.start, calls.change, calls.finish, tostring(line), SlotMachinePopup.NameOf(line)))
end
log("the reels stopped on symbols " .. table.concat(reels, ", "))
log("the popup reads \"" .. Automation.Find(popup .. "Card/Result"):GetComponent("Text").text .. "\"")
Automation.WaitFrames(1)
Snapshot.Write("shots/slots-at-rest.png")

Automation.Click(popup .. "Card/Close")
Automation.WaitUntil(function() return Automation.Find(popup .. "Card") == nil end, 5)
log("the slot machine is closed")
