-- The slot machine popup: three reels whose symbols the server chooses. A
-- tap on Spin asks the API ("spin"); its answer names the symbol each reel
-- stops on, and the reels roll to them, each a little longer than the one
-- before. What the reels report (start, symbols wrapping round, finish) is
-- kept per reel for whoever wants to read it (the tour prints it).
SlotMachinePopup = { symbols = { "7", "BAR", "Cherry", "Bell", "Star" } }

local popup -- the open popup's parts, nil while closed

local function say(text) print("SlotMachinePopup: " .. text) end

-- The symbol (0-based) on the reward line of a reel at rest, or nil.
function SlotMachinePopup.OnLine(reel)
  for i = 0, reel:GetElementCount() - 1 do
    if math.abs(reel:GetElementPosition(i).y - reel.m_RewardPositionY) < 0.5 then return i end
  end
end

function SlotMachinePopup.NameOf(index)
  return SlotMachinePopup.symbols[(index or -1) + 1] or "?"
end

-- The lobby's Slots button (hidden until the slots are online) opens the
-- popup; the "spin" answers come here.
function SlotMachinePopup.AttachTo(lobby)
  WebRequest.handlers.spin = SlotMachinePopup.OnSpin
  local button = lobby.transform:Find("Slots").sceneObject
  button:SetActive(true)
  lobby:GetComponent("LuaBehaviour"):AddClick(button, function()
    if popup then return end
    Managers.GetPanelManager():CreatePop("SlotMachine", "SlotMachinePopup", nil)
  end)
end

local function allStopped()
  for _, reel in ipairs(popup.reels) do
    if reel:IsRolling() then return false end
  end
  return true
end

local function showOutcome()
  local names = {}
  for _, reel in ipairs(popup.reels) do table.insert(names, SlotMachinePopup.NameOf(SlotMachinePopup.OnLine(reel))) end
  popup.result.text = table.concat(names, "  ")
  SlotMachinePopup.spinning = false
  say("the reels show " .. table.concat(names, ", "))
end

function SlotMachinePopup.Awake(go)
  local f = Lobby.FieldsOf(go)
  Lobby.FollowTexts(go)
  popup = { go = go, reels = {}, result = f.result }
  for _, reel in ipairs({ f.reel1, f.reel2, f.reel3 }) do table.insert(popup.reels, reel:GetComponent("SlotMachine")) end
  SlotMachinePopup.calls = {}
  for i, reel in ipairs(popup.reels) do
    reel:InitializeSlotMachine()
    reel:SetRollDuration(1.5 + 0.5 * i)
    local calls = { start = 0, change = 0, finish = 0 }
    SlotMachinePopup.calls[i] = calls
    reel.onRollStart = function() calls.start = calls.start + 1 end
    reel.onElementChange = function() calls.change = calls.change + 1 end
    reel.onRollFinish = function()
      calls.finish = calls.finish + 1
      if popup and allStopped() then showOutcome() end
    end
  end
  local panel = go:GetComponent("LuaBehaviour")
  panel:AddClick(f.spin, function() SlotMachinePopup.Spin() end)
  panel:AddClick(f.close, function()
    popup, SlotMachinePopup.spinning = nil, false
    Managers.GetPanelManager():ClosePopup(go.name)
    say("closed")
  end)
  say("open")
end

function SlotMachinePopup.Start() end

function SlotMachinePopup.Spin()
  if not popup or SlotMachinePopup.spinning then return end
  SlotMachinePopup.spinning = true
  SlotMachinePopup.outcome = nil
  popup.result.text = Lobby.Text("good_luck")
  Managers.GetWebReqManager():SendMessage("spin", { reels = #popup.reels, symbols = #SlotMachinePopup.symbols })
end

-- The server's answer: {"symbols":[a,b,c]}, 0-based.
function SlotMachinePopup.OnSpin(data)
  local chosen = {}
  for n in (data:match('"symbols"%s*:%s*%[([^%]]*)%]') or ""):gmatch("%d+") do table.insert(chosen, tonumber(n)) end
  SlotMachinePopup.outcome = chosen
  say("the server chose " .. table.concat(chosen, ", "))
  if not popup or #chosen ~= #popup.reels then
    SlotMachinePopup.spinning = false
    return
  end
  for i, reel in ipairs(popup.reels) do
    reel:StopAtElement(chosen[i])
    reel:StartRoll()
  end
end
