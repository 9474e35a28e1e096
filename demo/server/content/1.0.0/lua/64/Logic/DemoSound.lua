-- The lobby's sounds, built-in resources of the package: a quiet music box
-- loops under the screens ("bgm/lobby"), and a coin sounds when the
-- player's coins are shown ("sfx/coin"). `--audio-out FILE.wav` keeps what
-- a run sounded like.
DemoSound = {}

function DemoSound.StartMusic()
  Managers.GetSoundManager():PlayBacksound("lobby")
end

function DemoSound.Coin()
  Managers.GetSoundManager():PlaySound("coin")
end
