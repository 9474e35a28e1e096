-- The lobby's prize games: a prize wheel and a high striker, each in a
-- popup of its own. The server decides every outcome (the "wheel" and
-- "strike" actions); the popups only show it, and say when they are done.
PrizeGames = {}

local function say(text) print("PrizeGames: " .. text) end

local function number(json, name)
  return tonumber(json:match('"' .. name .. '"%s*:%s*(-?%d+)'))
end

-- The answers arrive through WebRequest.OnWebResponse; the games listen
-- beside whoever listens there already.
local waiting = {}
local function ask(action, onAnswer)
  if not PrizeGames.listening then
    PrizeGames.listening = true
    local previous = WebRequest.OnWebResponse
    WebRequest.OnWebResponse = function(answered, data)
      previous(answered, data)
      local handler = waiting[answered]
      waiting[answered] = nil
      if handler then handler(data) end
    end
  end
  waiting[action] = onAnswer
  Managers.GetWebReqManager():SendMessage(action, { game = action })
end

local function closeOnCollect(go, name, done)
  local f = Lobby.FieldsOf(go)
  Lobby.FollowTexts(go)
  go:GetComponent("LuaBehaviour"):AddClick(f.close, function()
    Managers.GetPanelManager():ClosePopup(name)
    say(name .. " closed")
    if done then done() end
  end)
  return f
end

-- The wheel spins to the segment and fine position the server chose.
function PrizeGames.OpenWheel()
  PrizeGames.wheelResult = nil
  Managers.GetPanelManager():CreatePop("PrizeWheel", "PrizeWheelPopup", function(go)
    local f = closeOnCollect(go, "PrizeWheelPopup")
    local wheel = f.wheel:GetComponent("PrizeWheelBridge")
    local spinner = wheel.scroller
    local chosen
    -- Read when the wheel starts: set before its first frame.
    wheel.RotateEnd = function()
      local rest = spinner.eulerAngles.z
      wheel:Init(chosen.segment, chosen.fine) -- where the artwork puts the prize
      local init = spinner.localEulerAngles.z
      local text = string.format("segment %d, position %d", chosen.segment, chosen.fine)
      f.result.text = Lobby.Text("wheel_won", chosen.segment, chosen.fine)
      say(string.format("the wheel stopped on %s at %.1f degrees; Init puts it at %.1f", text, rest, init))
      PrizeGames.wheelResult = { segment = chosen.segment, fine = chosen.fine, rest = rest, init = init }
    end
    ask("wheel", function(data)
      chosen = { segment = number(data, "segment"), fine = number(data, "position") }
      say(string.format("the server chose segment %d, position %d", chosen.segment, chosen.fine))
      wheel:Play(chosen.segment, chosen.fine)
    end)
  end)
end

-- The striker's meter and counter show the score the server gave.
function PrizeGames.OpenStriker()
  PrizeGames.strikerResult = nil
  Managers.GetPanelManager():CreatePop("HighStriker", "HighStrikerPopup", function(go)
    local f = closeOnCollect(go, "HighStrikerPopup")
    local striker, score = f.striker:GetComponent("HighStrikeBridge"), nil
    striker.animEnd = function()
      local shown, lit = {}, 0
      local digits, bars = striker.scoresTrans, striker.bars
      for i = 0, digits.childCount - 1 do
        shown[#shown + 1] = digits:GetChild(i).sceneObject:GetComponent("Text").text
      end
      for i = 0, bars.childCount - 1 do
        if bars:GetChild(i).sceneObject.activeSelf then lit = lit + 1 end
      end
      f.result.text = Lobby.Text("striker_points", score)
      say(string.format("the high striker settled on %s with %d bars lit", table.concat(shown), lit))
      PrizeGames.strikerResult = { score = score, shown = table.concat(shown), lit = lit }
    end
    ask("strike", function(data)
      score = number(data, "score")
      say(string.format("the server scored the swing %d", score))
      striker:Play(score, false)
    end)
  end)
end
