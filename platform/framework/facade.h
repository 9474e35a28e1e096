#pragma once
// The framework's facade: named commands, views that list the notices they
// take, and named managers living on the scene object "GameManager".
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/scene_object.h"

namespace framework {

struct Message {
  std::string Name;
  std::any Body;
};

class ControllerCommand {
 public:
  virtual ~ControllerCommand() = default;
  virtual void Execute(const Message& message) { (void)message; }
};

class View;  // manager_base.h

class Facade {
 public:
  using CommandFactory = std::function<std::unique_ptr<ControllerCommand>()>;

  virtual ~Facade();
  // The process-wide facade; made on first use through the installed maker
  // (the application installs one that registers its start-up command).
  static Facade& Instance();
  static void InstallMaker(std::function<std::unique_ptr<Facade>()> maker);
  // Drops the instance (tests, and the end of a run).
  static void Reset();

  template <class T>
  void RegisterCommand(std::string name) {
    RegisterCommand(std::move(name), [] { return std::make_unique<T>(); });
  }
  void RegisterCommand(std::string name, CommandFactory factory);
  void RemoveCommand(std::string_view name);
  bool HasCommand(std::string_view name) const;

  void RegisterViewCommand(View* view, const std::vector<std::string>& names);
  void RemoveViewCommand(View* view, const std::vector<std::string>& names);

  // A registered command runs in a fresh instance; otherwise every view that
  // listed the name gets it; with neither, nothing happens.
  void SendMessageCommand(const std::string& name, std::any body = {});

  // Adds T to "GameManager" under `name` unless a manager is already there.
  template <class T>
  T* AddManager(const std::string& name) {
    if (auto* existing = GetManager(name)) return dynamic_cast<T*>(existing);
    engine::SceneObject* host = ManagerHost();
    if (!host) return nullptr;
    return static_cast<T*>(RegisterManager(name, host->AddComponent<T>()));
  }
  engine::Behaviour* GetManager(std::string_view name) const;
  template <class T>
  T* GetManager(std::string_view name) const {
    return dynamic_cast<T*>(GetManager(name));
  }
  std::vector<std::string> ManagerNames() const;  // in registration order

  // Runs the command under "StartUp" once, then unregisters it.
  virtual void StartUp();

 protected:
  Facade();

 private:
  engine::SceneObject* ManagerHost();
  engine::Behaviour* RegisterManager(const std::string& name, engine::Behaviour* manager);

  mutable std::recursive_mutex lock_;
  std::unordered_map<std::string, CommandFactory> commands_;
  struct ViewEntry {
    engine::Ref<View> view;
    std::vector<std::string> names;
  };
  std::vector<ViewEntry> views_;
  std::vector<std::pair<std::string, engine::Ref<engine::Behaviour>>> managers_;
  engine::Ref<engine::SceneObject> host_;
};

}  // namespace framework
