-- The controls panel: every control reports to this table, which keeps what
-- it received, in order (in English, as the log shows it), and shows the
-- last lines on the panel in the current language.
DemoPanel = { received = {} }

local shown -- the panel's "Received" text
local shownLines = {} -- per line received, a function that gives it in the current language

local function showReceived()
  if not shown then return end
  if #shownLines == 0 then
    shown.text = Lobby.Text("nothing_received")
    return
  end
  local lines = {}
  for i = math.max(1, #shownLines - 5), #shownLines do table.insert(lines, shownLines[i]()) end
  shown.text = table.concat(lines, "\n")
end

-- `key` names the line's text, `...` its values (a function gives its value
-- in the current language).
local function note(line, key, ...)
  local values = { ... }
  table.insert(DemoPanel.received, line)
  table.insert(shownLines, function()
    local shownValues = {}
    for i, value in ipairs(values) do shownValues[i] = type(value) == "function" and value() or value end
    return Lobby.Text(key, unpack(shownValues))
  end)
  print("DemoPanel received: " .. line)
  showReceived()
end
-- A control's name as its label shows it.
local controlLabels = { Play = "play", Sound = "sound" }
local function control(name)
  return controlLabels[name] and Lobby.Text(controlLabels[name]) or name
end

function DemoPanel.Awake(go)
  local f = Lobby.FieldsOf(go)
  Lobby.AddLabel(f.title)
  local panel = go:GetComponent("LuaBehaviour")
  local play, sound = f.play.sceneObject, f.sound
  local volume, name = f.volume.sceneObject, f.name
  shown = f.received
  Lobby.FollowTexts(go)
  Lobby.Follow(go, showReceived)
  DemoPanel.AddLanguagePicker(go, panel)
  panel:AddClick(play, function(button)
    local name = button.name
    note("click on " .. name, "received_click", function() return control(name) end)
  end)
  panel:AddLongPress(play, function(button)
    local name = button.name
    note("long press on " .. name, "received_long_press", function() return control(name) end)
  end)
  panel:AddToggle(sound, function(toggle, isOn)
    local name, state = toggle.name, isOn and "on" or "off"
    note(name .. " is " .. state, "received_" .. state, function() return control(name) end)
  end)
  -- A drag moves the slider through many values: the panel keeps the last.
  panel:AddSlider(volume, function(slider, value) DemoPanel.volume = value end)
  panel:AddInputFieldValidateInputHandler(name, function(text, added)
    return added:match("[%w ]") and added or ""  -- letters, digits and spaces only
  end)
  panel:AddInputFieldEndEditHandler(name, function(text) note("name entered: " .. text, "received_name", text) end)
end

function DemoPanel.Start()
  note("Start", "received_start")
end

-- What the slider came to rest on, reported once the drag is over.
function DemoPanel.ReportVolume()
  note("volume set to " .. tostring(DemoPanel.volume), "received_volume", tostring(DemoPanel.volume))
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
