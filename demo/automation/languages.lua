-- The tour's language part: a click on each button of the controls panel's
-- language picker, as a player would, and a picture of the screen in each
-- language, "shots/demo-<code>.png" in the data folder (scripts/run-demo
-- copies them next to the demo's snapshot). It ends back on French, where
-- the tour had left the texts.
local function log(text) print("tour: " .. text) end

local card = "Canvas/ViewContent/DemoPanel/Card/"
local title = Automation.Find(card .. "Title"):GetComponent("LocalizationRichText")
local before = title.text
for _, code in ipairs({ "en", "fr", "ja", "ko", "zh-Hans" }) do
  Automation.Click(card .. "Languages/" .. code)
  assert(Lobby.language == code, "the " .. code .. " button left the texts in " .. Lobby.language)
  assert(code == "fr" or title.text ~= before, "the " .. code .. " button left the title as it was")
  Automation.WaitFrames(1)
  Snapshot.Write("shots/demo-" .. code .. ".png")
  log("the picker switched the texts to " .. code)
end
Automation.Click(card .. "Languages/fr")
