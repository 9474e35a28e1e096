-- The lobby's boss: a small dragon rendered off-screen by the boss render
-- manager and shown in the top bar on a raw image. It idles; an attack
-- shakes the coin counter on its hit frame (the clip's "hit" label) and
-- plays the coin sound, and its last frame stops it.
Boss = {}
Boss.asset = "Dragon.prefab"
Boss.attacks, Boss.hits, Boss.attacksOver = 0, 0, 0

local counterPath = "Canvas/ViewContent/PersistentUILayerPanel/TopBar/Player"
local shake = { left = 0, length = 0.45, home = nil, counter = nil }

function Boss.Show()
  local bosses = Managers.GetBossAnimateManager()
  bosses:Init()
  bosses:InitBossTemplate("Bosses", Boss.asset, { x = -12, y = 0, width = 0.9, height = 0.9 })
  local dragon = bosses.cameraGroup.transform:Find("DragonNode/Dragon").sceneObject
  Boss.controller = dragon:GetComponent("VHAniController")
  Boss.controller.shootCallBack = Boss.OnHit
  Boss.controller.outCallBack = Boss.OnOut
  Boss.controller:playAnimation("idle")
  Managers.GetPanelManager():CreatePanel("Boss", function(go)
    local stage = Lobby.FieldsOf(go).stage:GetComponent("RawImage")
    stage.texture = bosses:GetTextureByName(Boss.asset)
    stage.color = { r = 1, g = 1, b = 1, a = 1 }
    print("Boss: the dragon shows in the top bar")
  end)
end

function Boss.Attack()
  Boss.attacks = Boss.attacks + 1
  Boss.controller:playAnimation("attack")
end

-- The hit frame: the coin counter shakes.
function Boss.OnHit()
  Boss.hits = Boss.hits + 1
  print("Boss: shootCallBack, the dragon hits")
  local counter = SceneObject.Find(counterPath)
  if not counter then return end
  if shake.left <= 0 then shake.home = counter.transform.localPosition end
  shake.counter, shake.left = counter, shake.length
end

function Boss.OnOut()
  Boss.attacksOver = Boss.attacksOver + 1
  print("Boss: outCallBack, the attack is over")
  Boss.controller:playAnimation("idle")
end

-- Moves the counter back and forth, fading out over the shake's length.
local function shakeCounter(deltaTime)
  if shake.left <= 0 then return end
  shake.left = math.max(0, shake.left - deltaTime)
  local counter, home = shake.counter, shake.home
  if not counter or not counter.transform then shake.left = 0 return end
  local swing = shake.left > 0 and 8 * (shake.left / shake.length) * math.sin(shake.left * 70) or 0
  counter.transform.localPosition = { x = home.x + swing, y = home.y, z = home.z }
end

-- Joins the frame hook of whoever defined one before.
local earlierUpdate = Update
function Update(deltaTime, unscaledDeltaTime)
  if earlierUpdate then earlierUpdate(deltaTime, unscaledDeltaTime) end
  shakeCounter(deltaTime)
end

-- The boss panel's own script table; the panel is set up by Boss.Show.
BossPanel = { Awake = function() end, Start = function() end }
