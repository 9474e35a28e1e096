-- The lobby's left column under a toolbar of three tabs: Tables (the list
-- of tables), News (a paged gallery of offers with previous/next buttons,
-- and a strip of tables that snaps to its items and tells when it is pulled
-- past either end) and Gifts (a picture two fingers zoom, and a gift crate
-- a double click opens). The Gifts tab's badge counts the gifts the server
-- holds for the player.
LobbyTabs = { heard = {} }

local tabNames = { "Tables", "News", "Gifts" }

-- What the scripts received, in order, for the tour to show.
local function note(line)
  table.insert(LobbyTabs.heard, line)
  print("LobbyTabs: " .. line)
end

local function show(f, index)
  if Lobby.tables then Lobby.tables.sceneObject:SetActive(index == 1) end
  f.news:SetActive(index == 2)
  f.gifts:SetActive(index == 3)
  note("the " .. tabNames[index] .. " tab is open")
end

local function setUpGallery(f)
  local gallery = f.gallery:GetComponent("MyScrollRectHelper")
  gallery:LoopRectInit()
  local pages = gallery.pageIndex + 1
  gallery.onValueChanged = function()
    local page = gallery:GetNowIndex() + 1
    f.pageLabel.text = Lobby.Text("offer_page", page, pages)
    note(string.format("the gallery shows offer %d of %d", page, pages))
  end
end

local function setUpStrip(f)
  local strip = f.strip:GetComponent("ScrollPage")
  strip:InitComponent(8, 4)
  strip.onDragEndDel = function(index) note("the strip snapped to table " .. (index + 1)) end
  strip.onOutFrontDel = function() note("the strip was pulled past its first table") end
  strip.onOutBehandDel = function() note("the strip was pulled past its last table") end
end

-- The panel comes from its own bundle and moves into the lobby's layer, so
-- that popups show above it.
function LobbyTabs.Open(go)
  local f = Lobby.FieldsOf(go)
  LobbyTabs.fields = f
  local lobby = SceneObject.Find("LobbyPanel")
  if lobby then go.transform:SetParent(lobby.transform, false) end
  local bar = f.tabs:GetComponent("ToolBar")
  bar:init()
  Lobby.FollowTexts(go)
  local tabKeys = { "tab_tables", "tab_news", "tab_gifts" }
  Lobby.Follow(go, function()
    for i, key in ipairs(tabKeys) do bar:SetText(i, Lobby.Text(key)) end
  end)
  for i = 1, #tabNames do bar:onValueChanged(i, function() show(f, i) end) end
  bar:SetIndex(1)
  LobbyTabs.bar = bar
  setUpGallery(f)
  setUpStrip(f)
  local crate = f.crate:GetComponent("ButtonDoubleClickListener")
  crate.onDoubleClick:AddListener(function()
    note("the gift crate was double-clicked")
    LobbyTabs.OpenCrate()
  end)
  Managers.GetWebReqManager():SendMessage("gifts", { user = "demo" })
end

-- The server's answer to "gifts": a count and the gifts' names.
function LobbyTabs.OnAnswer(action, data)
  if action ~= "gifts" then return end
  LobbyTabs.gifts = {}
  local list = data:match('"gifts"%s*:%s*%[(.-)%]') or ""
  for name in list:gmatch('"([^"]*)"') do table.insert(LobbyTabs.gifts, name) end
  LobbyTabs.giftCount = tonumber(data:match('"count"%s*:%s*(%d+)')) or #LobbyTabs.gifts
  if LobbyTabs.bar then LobbyTabs.bar:SetBadge(3, LobbyTabs.giftCount) end
  note("the server holds " .. LobbyTabs.giftCount .. " gifts")
end

function LobbyTabs.ShowZoom()
  local f = LobbyTabs.fields
  local scale = f.picture:GetComponent("ScrollRectScale").content.transform.localScale.x
  f.zoom.text = Lobby.Text("zoom", string.format("%.2f", scale))
  return scale
end

function LobbyTabs.OpenCrate()
  Managers.GetPanelManager():CreatePop("GiftCratePopup", "GiftCratePopup", function(go)
    local ui = go:GetComponent("GiftCratePopupUI")
    ui.txt = LobbyTabs.gifts or {}
    local lines = {}
    for i = 1, ui:GetTxtSize() do lines[i] = "- " .. ui.txt[i] end
    ui.text.text = table.concat(lines, "\n")
    note(string.format("the %s holds %d gifts: %s", ui.bg[1], ui:GetTxtSize(), table.concat(ui.txt, ", ")))
  end)
end

-- The gift popup's own table: its button closes it.
GiftCratePopup = { Start = function() end }

function GiftCratePopup.Awake(go)
  local f = Lobby.FieldsOf(go)
  Lobby.FollowTexts(go)
  go:GetComponent("LuaBehaviour"):AddClick(f.ok, function()
    note("the gift popup was closed")
    Managers.GetPanelManager():ClosePopup(go.name)
  end)
end

LobbyTabsPanel = { Awake = function() end, Start = function() end }
