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
  Lobby.FollowTexts(go)
  Lobby.Follow(go, function()
    if #DemoPanel.received == 0 then shown.text = Lobby.Text("nothing_received") end
  end)
  DemoPanel.AddLanguagePicker(go, panel)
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

-- The language picker: a button per language, named by its code and
-- labelled in its own language; the one in use is lit.
function DemoPanel.AddLanguagePicker(go, panel)
  local picker = go.transform:Find("Card/Languages")
  local buttons = {}
  for i = 0, picker.childCount - 1 do
    local button = picker:GetChild(i)
    local code = button.name
    buttons[code] = button:GetComponent("Image")
    panel:AddClick(button.sceneObject, function() Lobby.SwitchLanguage(code) end)
  end
  Lobby.Follow(go, function()
    for code, image in pairs(buttons) do
      image.color = code == Lobby.language and { r = 0.24, g = 0.48, b = 0.85, a = 1 }
                                             or { r = 0.2, g = 0.255, b = 0.37, a = 1 }
    end
  end)
end
