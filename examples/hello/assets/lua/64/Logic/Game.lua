-- The game: one screen with a button that counts its taps.
Game = { taps = 0 }

-- The shell calls this once the content is in place and the scripts ran.
function Game.OnInitOK()
  print("Hello: start-up complete")
  -- The screen waits, hidden, in the start-up scene (the loading panel showed
  -- above it); a hidden object is found through its parent.
  local screen = SceneObject.Find("Canvas/ViewContent").transform:Find("Hello").sceneObject
  screen:SetActive(true)
  local count = screen.transform:Find("Count"):GetComponent("Text")
  local button = screen.transform:Find("Tap"):GetComponent("Button")
  button.onClick:AddListener(function()
    Game.taps = Game.taps + 1
    count.text = Game.taps == 1 and "1 tap" or (Game.taps .. " taps")
    print("Hello: " .. count.text)
  end)
end
