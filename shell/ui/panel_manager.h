#pragma once
// Panels, the single layer and stacked popups, made from object templates of
// the asset bundles in the data folder and bound to their Lua tables.
//
// Roots: the view root is the scene object tagged "ViewContent"; the popup
// root is the one tagged "PopContent" until a base layer brings its own
// "PopContent" (and the layer root "LayerContent"). The tagged roots are
// looked up together when the view root is needed and not yet known; a
// popup root that was destroyed with its base layer falls back to the
// tagged one.
//
// Set-up of an instance: copy the template under its parent, name it, layer
// "Default", scale 1, position 0, fill the parent (all but panels), add a
// LuaBehaviour (its table's "Awake" runs now), call `func` with the
// instance, log "CreatePanel::>> ...". `func` may destroy anything, this
// manager included.
//
// Popups and root panels missing from the local bundle are fetched as a
// whole bundle through the download cache; the callback comes in a later
// frame. Requests for a bundle already on its way wait for that download,
// each getting its own instance in the order asked; downloads of different
// bundles run side by side, each under its own cache key (0 when free, then
// -1, -2, ...: no object has an id below 1).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "framework/manager_base.h"

namespace engine {
class AssetBundle;
class SceneObject;
class Transform;
}  // namespace engine

namespace shell {

class PanelManager : public framework::Manager {
  APPCRADLE_OBJECT(PanelManager, framework::Manager)

 public:
  // Called with the new instance; may be empty.
  using Created = std::function<void(engine::SceneObject*)>;

  static constexpr const char* kViewTag = "ViewContent";
  static constexpr const char* kPopTag = "PopContent";
  static constexpr const char* kLayerRootName = "LayerContent";
  static constexpr const char* kPopRootName = "PopContent";
  static constexpr const char* kBaseLayerName = "PersistentUILayerPanel";

  engine::Ref<engine::Transform> parent;       // view root
  engine::Ref<engine::Transform> parentLayer;  // layer root (none before a base layer)
  engine::Ref<engine::Transform> parentPop;    // popup root
  engine::Ref<engine::SceneObject> curLayer;
  engine::Ref<engine::SceneObject> oldLayer;

  void CreatePanel(std::string_view name, Created func = {});
  void CreateBaseLayer(std::string_view name, Created func = {});
  // Without a base layer there is no layer root: logs an error, makes nothing.
  void CreateLayer(std::string_view name, Created func = {});
  // A popup already open gets a second instance (ModifyPopName makes names
  // unique for the scripts that want that).
  void CreatePop(std::string_view bundleName, std::string_view popName, Created func = {});
  void CreateRootPanel(std::string_view bundleName, std::string_view popName, Created func = {});

  void ClosePanel(std::string_view name);
  void CloseRootPanel(std::string_view name);
  void CloseLayer(std::string_view name);
  void ClosePopup(std::string_view name);
  void ClearParentPop();
  int ParentPopChildCount();
  std::string ModifyPopName(const std::string& name);
  // Makes go's UI rectangle cover its parent exactly.
  static void FullParentEdge(engine::SceneObject* go);

  // Bundle downloads this manager still waits for.
  size_t pendingDownloads() const { return downloads_.size(); }

  void Update() override;

 private:
  enum class Kind { Panel, BaseLayer, Layer, Pop, RootPanel };
  struct Waiting {
    Kind kind;
    std::string popName;
    Created func;
  };
  struct Download {
    int32_t key = 0;
    std::vector<Waiting> waiting;
  };

  static const char* OperationName(Kind kind);
  static void LogNoRoot(Kind kind, std::string_view name);
  // The view root, looking both tagged roots up when it is not yet known.
  engine::Transform* ViewRoot();
  engine::Transform* PopRoot();
  void CreateNamed(Kind kind, std::string_view name, Created func);
  void CreateFromBundle(Kind kind, std::string_view bundleName, std::string_view popName, Created func);
  std::shared_ptr<engine::SceneObject> LoadTemplate(std::string_view bundleName, std::string_view assetName);
  // Algorithm of the common set-up; `logName` starts the log line. False
  // when this manager did not survive `func`.
  bool SetUp(Kind kind, const std::shared_ptr<engine::SceneObject>& prefab, const std::string& instanceName,
             engine::Transform* under, const std::string& logName, const std::string& logTail, const Created& func);
  // A base layer's own roots replace the manager's.
  void AdoptBaseLayer(engine::SceneObject* layer);
  void FetchBundle(Kind kind, const std::string& bundleName, const std::string& popName, Created func);
  int32_t FreeKey();
  void OnBundle(const std::string& url, int32_t key, const std::shared_ptr<engine::AssetBundle>& bundle);
  // Sets up each waiting popup from `bundle`.
  void Deliver(const std::string& url, const std::shared_ptr<engine::AssetBundle>& bundle,
               std::vector<Waiting> waiting);
  void DropStaleDownloads();

  std::map<std::string, Download, std::less<>> downloads_;  // by url
  // Bundles downloaded before, by url: the engine knows them by the name
  // in their index, which need not be their file name.
  std::map<std::string, std::weak_ptr<engine::AssetBundle>, std::less<>> fetched_;
  struct Ready {
    std::string url;
    std::shared_ptr<engine::AssetBundle> bundle;
    Waiting waiting;
  };
  std::vector<Ready> ready_;  // asked for from a fetched bundle: set up in the next frame
  int32_t nextKey_ = 0;
};

}  // namespace shell
