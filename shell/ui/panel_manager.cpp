#include "shell/ui/panel_manager.h"

#include <climits>
#include <utility>

#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/text_case.h"
#include "engine/ui_rect.h"
#include "framework/resource_manager.h"
#include "shell/content/cache_manager.h"
#include "shell/net/vh_const.h"
#include "shell/ui/lua_behaviour.h"

namespace shell {
namespace {

constexpr int kDefaultLayer = 0;  // the layer named "Default"
constexpr const char* kPanelSuffix = "Panel";
constexpr const char* kPrefabExtension = ".prefab";

using engine::SceneObject;
using engine::Transform;

// How the scripts' log shows an object: its name and type.
std::string TextForm(const engine::Object& object) { return object.name + " (" + object.GetTypeName() + ")"; }

// A direct child by exact name (a "/" in the name is no path here). One
// already closed in this frame is gone for the scripts.
Transform* ChildNamed(const Transform* of, std::string_view name) {
  if (!of) return nullptr;
  for (Transform* child : of->children()) {
    const SceneObject* go = child->sceneObject();
    if (!go->IsDestroyed() && !go->IsDestroyPending() && go->name == name) return child;
  }
  return nullptr;
}

// A null parent or an unknown name does nothing. Of several children with the same name only the
// first in child order goes.
void DestroyChild(const Transform* of, std::string_view name) {
  if (Transform* child = ChildNamed(of, name)) engine::Object::Destroy(child->sceneObject());
}

}  // namespace

const char* PanelManager::OperationName(Kind kind) {
  switch (kind) {
    case Kind::Panel: return "CreatePanel";
    case Kind::BaseLayer: return "CreateBaseLayer";
    case Kind::Layer: return "CreateLayer";
    case Kind::Pop: return "CreatePop";
    case Kind::RootPanel: return "CreateRootPanel";
  }
  return "";
}

void PanelManager::LogNoRoot(Kind kind, std::string_view name) {
  engine::Log::Error(std::string(OperationName(kind)) + ": no scene object tagged \"" +
                     (kind == Kind::Pop ? kPopTag : kViewTag) + "\" for " + engine::Log::Value(name));
}

// ---- roots -------------------------------------------------------------

Transform* PanelManager::ViewRoot() {
  if (Transform* known = parent.Get()) return known;
  SceneObject* view = SceneObject::FindWithTag(kViewTag);
  SceneObject* pop = SceneObject::FindWithTag(kPopTag);
  // When the tag is not found the field stays null, and the next call searches again.
  parent = view ? view->transform() : nullptr;
  // Filled only when empty: a popup root brought by a base layer must survive a new lookup of the
  // view root.
  if (!parentPop.Get()) parentPop = pop ? pop->transform() : nullptr;
  return parent.Get();
}

Transform* PanelManager::PopRoot() {
  ViewRoot();
  if (Transform* known = parentPop.Get()) return known;
  // Its base layer was destroyed: the tagged root takes the popups again.
  SceneObject* pop = SceneObject::FindWithTag(kPopTag);
  parentPop = pop ? pop->transform() : nullptr;
  return parentPop.Get();
}

// ---- creation ----------------------------------------------------------

std::shared_ptr<SceneObject> PanelManager::LoadTemplate(std::string_view bundleName, std::string_view assetName) {
  // Having no resource manager counts as a missing template: CreateNamed then gives up, while
  // CreateFromBundle turns to the download.
  framework::ResourceManager* resources = GetResManager();
  return resources ? resources->LoadAsset(bundleName, assetName) : nullptr;
}

void PanelManager::CreatePanel(std::string_view name, Created func) { CreateNamed(Kind::Panel, name, std::move(func)); }

void PanelManager::CreateBaseLayer(std::string_view name, Created func) {
  CreateNamed(Kind::BaseLayer, name, std::move(func));
}

void PanelManager::CreateLayer(std::string_view name, Created func) { CreateNamed(Kind::Layer, name, std::move(func)); }

void PanelManager::CreateNamed(Kind kind, std::string_view name, Created func) {
  const char* operation = OperationName(kind);
  Transform* view = ViewRoot();
  if (!view) {
    LogNoRoot(kind, name);
    return;
  }
  if (ChildNamed(view, name)) return;
  Transform* under = view;
  // Only a layer hangs under the layer root; panels and base layers go directly under the view
  // root.
  if (kind == Kind::Layer) {
    under = parentLayer.Get();
    if (!under) {
      engine::Log::Error(std::string(operation) + ": no layer root for " + engine::Log::Value(name) + kPanelSuffix +
                         "; create the base layer first");
      return;
    }
  }
  const std::string instanceName = std::string(name) + kPanelSuffix;
  // For the name "Shop" the instance is "ShopPanel". A panel's asset has that same name, while a
  // base layer or layer loads "ShopPanel.prefab".
  const std::string assetName = kind == Kind::Panel ? instanceName : instanceName + kPrefabExtension;
  auto prefab = LoadTemplate(name, assetName);
  if (!prefab) return;
  SetUp(kind, prefab, instanceName, under, std::string(name), TextForm(*prefab), func);
}

void PanelManager::CreatePop(std::string_view bundleName, std::string_view popName, Created func) {
  CreateFromBundle(Kind::Pop, bundleName, popName, std::move(func));
}

void PanelManager::CreateRootPanel(std::string_view bundleName, std::string_view popName, Created func) {
  CreateFromBundle(Kind::RootPanel, bundleName, popName, std::move(func));
}

// For the popup "Tip" this loads "Tip.prefab" and names the instance "Tip", without the panel
// suffix. The root is checked only once a template is at hand; a request that must be downloaded
// has its root looked up in OnBundle instead.
void PanelManager::CreateFromBundle(Kind kind, std::string_view bundleName, std::string_view popName, Created func) {
  const std::string pop(popName);
  if (auto prefab = LoadTemplate(bundleName, pop + kPrefabExtension)) {
    Transform* under = kind == Kind::Pop ? PopRoot() : ViewRoot();
    if (!under) {
      LogNoRoot(kind, pop);
      return;
    }
    SetUp(kind, prefab, pop, under, pop, pop, func);
    return;
  }
  FetchBundle(kind, std::string(bundleName), pop, std::move(func));
}

// The result tells whether the manager is still alive, not whether an instance was made: a failed
// copy also returns true, so OnBundle goes on with the next request.
bool PanelManager::SetUp(Kind kind, const std::shared_ptr<SceneObject>& prefab, const std::string& instanceName,
                         Transform* under, const std::string& logName, const std::string& logTail,
                         const Created& func) {
  // Goes null if the manager is destroyed by the scripts run below; fields may be used after them
  // only when this still resolves.
  engine::Ref<PanelManager> self(this);
  // Held here too: a layer opened by `func` replaces the field.
  const engine::Ref<SceneObject> replaced = kind == Kind::Layer ? curLayer : nullptr;
  // Set before the copy is made. If the copy fails, `curLayer` is unchanged and the open layer
  // stays.
  if (kind == Kind::Layer) oldLayer = replaced;
  SceneObject* made = engine::Instantiate(prefab.get(), under, false);
  if (!made) return true;  // the copy failed and logged why
  // Kept in memory while the scripts below may destroy it; `instance` tells.
  const std::shared_ptr<SceneObject> hold = made->shared();
  const engine::Ref<SceneObject> instance(made);
  // Set before any script runs, so that a layer opened from "Awake" or `func` sees this one as the
  // layer it replaces.
  if (kind == Kind::Layer) curLayer = instance;
  made->name = instanceName;
  made->layer = kDefaultLayer;
  made->transform()->SetLocalScale({1, 1, 1});
  made->transform()->SetLocalPosition({0, 0, 0});
  if (kind != Kind::Panel) FullParentEdge(made);
  // Its "Awake" runs the Lua table's, which may destroy the instance or us.
  made->AddComponent<LuaBehaviour>();
  // The roots are adopted after "Awake" but before `func`, so `func` can already create layers in
  // this base layer, while its "Awake" still sees the previous roots.
  if (kind == Kind::BaseLayer && self.Get())
    if (SceneObject* layer = instance.Get()) AdoptBaseLayer(layer);
  // Depends only on the instance: `func` is called even if "Awake" destroyed the manager, and is
  // skipped if the instance is gone.
  if (func && instance.Get()) func(instance.Get());
  engine::Log::Warning("CreatePanel::>> " + engine::Log::Value(logName) + " " + engine::Log::Value(logTail));
  if (!self.Get()) return false;
  // Say A is open and B's `func` opens C. The inner call replaces B, makes C current and destroys
  // B; back here `replaced` is A, which differs from C, so A goes too and only C remains.
  if (kind == Kind::Layer) {
    // Exactly one layer stays open, even when `func` opened another.
    if (SceneObject* old = replaced.Get(); old && old != curLayer.Get()) engine::Object::Destroy(old);
  }
  return true;
}

void PanelManager::AdoptBaseLayer(SceneObject* layer) {
  Transform* layerRoot = ChildNamed(layer->transform(), kLayerRootName);
  Transform* popRoot = ChildNamed(layer->transform(), kPopRootName);
  if (!layerRoot) engine::Log::Error("CreateBaseLayer: " + layer->name + " has no child \"" + kLayerRootName + "\"");
  // Assigned even when null, so that CreateLayer reports a missing layer root rather than using
  // that of an earlier base layer.
  parentLayer = layerRoot;
  if (!popRoot) {
    // The popups stay where they are rather than going nowhere.
    engine::Log::Error("CreateBaseLayer: " + layer->name + " has no child \"" + kPopRootName + "\"");
    return;
  }
  // Must come before the assignment: it empties whatever PopRoot returns, which afterwards would
  // be the new root with its own children, leaving the old popups open.
  ClearParentPop();
  parentPop = popRoot;
}

// ---- download fallback -------------------------------------------------

int32_t PanelManager::FreeKey() {
  // Counted down, so that many downloads at once do not search the same
  // keys again (the downloads' own keys come from this count, so only the
  // keys other callers hold need skipping).
  for (;;) {
    const int32_t key = nextKey_;
    nextKey_ = key == INT32_MIN ? 0 : key - 1;
    if (!CacheManager::IsPending(CacheManager::ActionType::Bundle, key)) return key;
  }
}

// An entry whose key is no longer pending in the cache is removed together with its waiting
// requests; their callbacks are released without being called.
void PanelManager::DropStaleDownloads() {
  // A download that failed removed its callback without calling it.
  std::erase_if(downloads_, [](const auto& entry) {
    return !CacheManager::IsPending(CacheManager::ActionType::Bundle, entry.second.key);
  });
}

void PanelManager::Update() {
  if (!downloads_.empty()) DropStaleDownloads();
  if (ready_.empty()) return;
  engine::Ref<PanelManager> self(this);
  for (Ready& r : std::exchange(ready_, {})) {
    if (!self.Get()) return;
    if (!r.bundle->isLoaded()) continue;  // unloaded meanwhile: nothing to make it from
    std::vector<Waiting> one;
    one.push_back(std::move(r.waiting));
    Deliver(r.url, r.bundle, std::move(one));
  }
}

void PanelManager::FetchBundle(Kind kind, const std::string& bundleName, const std::string& popName, Created func) {
  const std::string file = engine::ToLowerUnicode(bundleName) + ".unity3d";
  const std::string url = VHServerUrls::Instance().graphicsURL + file;
  engine::Log::Error("HolderLoadSpriteFromAB url-->" + engine::Log::Value(url) + "--->" + engine::Log::Value(popName));
  if (auto it = fetched_.find(url); it != fetched_.end()) {
    if (auto bundle = it->second.lock(); bundle && bundle->isLoaded()) {
      ready_.push_back({url, std::move(bundle), {kind, popName, std::move(func)}});
      return;
    }
    fetched_.erase(it);
  }
  if (auto it = downloads_.find(url); it != downloads_.end()) {
    // A download that failed removed its callback without calling it.
    if (CacheManager::IsPending(CacheManager::ActionType::Bundle, it->second.key)) {
      it->second.waiting.push_back({kind, popName, std::move(func)});
      return;
    }
    downloads_.erase(it);
  }
  const int32_t key = FreeKey();
  downloads_[url] = Download{key, {}};
  downloads_[url].waiting.push_back({kind, popName, std::move(func)});
  engine::Ref<PanelManager> self(this);
  try {
    CacheManager::GetCache()->DownLoad(
        key, url, file, CacheManager::BundleCallback([self, url, key](std::shared_ptr<engine::AssetBundle> b) {
          if (PanelManager* m = self.Get()) m->OnBundle(url, key, b);
        }));
  } catch (const CacheRequestError& e) {
    engine::Log::Error(std::string(OperationName(kind)) + ": " + e.what());
    if (PanelManager* m = self.Get())
      if (auto it = m->downloads_.find(url); it != m->downloads_.end() && it->second.key == key)
        m->downloads_.erase(it);
  }
}

void PanelManager::OnBundle(const std::string& url, int32_t key, const std::shared_ptr<engine::AssetBundle>& bundle) {
  auto it = downloads_.find(url);
  if (it == downloads_.end() || it->second.key != key) return;
  std::vector<Waiting> waiting = std::move(it->second.waiting);
  downloads_.erase(it);
  if (bundle) fetched_[url] = bundle;
  Deliver(url, bundle, std::move(waiting));
}

void PanelManager::Deliver(const std::string& url, const std::shared_ptr<engine::AssetBundle>& bundle,
                           std::vector<Waiting> waiting) {
  engine::Ref<PanelManager> self(this);
  for (Waiting& w : waiting) {
    PanelManager* m = self.Get();
    if (!m) return;  // a callback before destroyed the manager: the rest go nowhere
    engine::Log::Error("HolderLoadSpriteFromAB bak-->" + engine::Log::Value(url) + "--->" +
                       engine::Log::Value(w.popName));
    auto prefab = bundle ? bundle->LoadAsset<SceneObject>(w.popName) : nullptr;
    if (!prefab) {
      engine::Log::Error(std::string(OperationName(w.kind)) + ": " + engine::Log::Value(url) + " holds no " +
                         engine::Log::Value(w.popName));
      continue;
    }
    // The popup root current now, not the one when it was asked for.
    Transform* under = w.kind == Kind::Pop ? m->PopRoot() : m->ViewRoot();
    if (!under) {
      LogNoRoot(w.kind, w.popName);
      continue;
    }
    if (!m->SetUp(w.kind, prefab, w.popName, under, w.popName, w.popName, w.func)) return;
  }
}

// ---- closing and queries -----------------------------------------------

void PanelManager::ClosePanel(std::string_view name) { DestroyChild(ViewRoot(), std::string(name) + kPanelSuffix); }

// Takes the full instance name: root panels are created without the suffix that ClosePanel
// appends.
void PanelManager::CloseRootPanel(std::string_view name) { DestroyChild(ViewRoot(), name); }

// Finds the layer root by fixed names from the view root, not through `parentLayer`. If the base
// layer has another name, or any step is missing, null passes down the chain and nothing is
// closed.
void PanelManager::CloseLayer(std::string_view name) {
  Transform* base = ChildNamed(ViewRoot(), kBaseLayerName);
  DestroyChild(ChildNamed(base, kLayerRootName), std::string(name) + kPanelSuffix);
}

// When the popup is open several times under one name, a call closes one instance.
void PanelManager::ClosePopup(std::string_view name) { DestroyChild(PopRoot(), name); }

void PanelManager::ClearParentPop() {
  Transform* pop = PopRoot();
  if (!pop) return;
  for (Transform* child : pop->children()) engine::Object::Destroy(child->sceneObject());
}

int PanelManager::ParentPopChildCount() {
  Transform* pop = PopRoot();
  return pop ? pop->childCount() : 0;
}

// Counts popups whose name contains `name`, so "TipBig" counts for "Tip" as well. With no match or
// one the name comes back unchanged; two matches give "Tip1", three give "Tip2". A popup that is
// already a child of the root is therefore included in its own count.
std::string PanelManager::ModifyPopName(const std::string& name) {
  int count = 0;
  if (Transform* pop = PopRoot())
    for (Transform* child : pop->children())
      if (child->sceneObject()->name.find(name) != std::string::npos) ++count;
  const int n = count - 1;
  return n <= 0 ? name : name + std::to_string(n);
}

void PanelManager::FullParentEdge(SceneObject* go) {
  if (engine::IsNull(go)) return;
  engine::UiRect* rect = go->uiRect();
  if (!rect) {
    engine::Log::Error("FullParentEdge: " + go->name + " has no UiRect");
    return;
  }
  // Zero inset and zero size leave the rectangle no extent of its own; the anchors at opposite
  // corners then stretch it over the parent.
  rect->SetInsetAndSizeFromParentEdge(engine::UiRect::Edge::Left, 0, 0);
  rect->SetInsetAndSizeFromParentEdge(engine::UiRect::Edge::Top, 0, 0);
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
}

}  // namespace shell
