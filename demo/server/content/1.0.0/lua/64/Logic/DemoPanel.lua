-- The controls panel: every control reports to this table, which keeps what
-- it received, in order, and shows the last lines on the panel.
DemoPanel = { received = {} }

local shown -- the panel's "Received" text

local function note(line)
  table.insert(DemoPanel.received, line)
  print("DemoPanel received: " .. line)
  if shown then
    local first = math.max(1, #DemoPanel.received - 5)
    shown.text = table.concat(DemoPanel.received, "\n", first)
  end
end

function DemoPanel.Awake(go)
  local f = Lobby.FieldsOf(go)
  Lobby.AddLabel(f.title)
  local panel = go:GetComponent("LuaBehaviour")
  local play, sound = f.play.sceneObject, f.sound
  local volume, name = f.volume.sceneObject, f.name
  shown = f.received
  panel:AddClick(play, function(button) note("click on " .. button.name) end)
  panel:AddLongPress(play, function(button) note("long press on " .. button.name) end)
  panel:AddToggle(sound, function(toggle, isOn) note(toggle.name .. " is " .. (isOn and "on" or "off")) end)
  -- A drag moves the slider through many values: the panel keeps the last.
  panel:AddSlider(volume, function(slider, value) DemoPanel.volume = value end)
  panel:AddInputFieldValidateInputHandler(name, function(text, added)
    return added:match("[%w ]") and added or ""  -- letters, digits and spaces only
  end)
  panel:AddInputFieldEndEditHandler(name, function(text) note("name entered: " .. text) end)
end

function DemoPanel.Start()
  note("Start")
end

-- What the slider came to rest on, reported once the drag is over.
function DemoPanel.ReportVolume()
  note("volume set to " .. tostring(DemoPanel.volume))
end
