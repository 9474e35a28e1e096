/*
 * Keeps one process-wide registry of commands, views and managers and routes messages by name. A
 * message goes to the command registered under its name, or else to the views that listed it. The
 * tables share the recursive lock_, which stays held while a command or view runs, so a handler
 * can call back into the facade on the same thread while other threads wait. The instance and its
 * maker have a separate mutex.
 */
#include "framework/facade.h"

#include <algorithm>

#include "engine/log.h"
#include "framework/manager_base.h"
#include "framework/notices.h"

namespace framework {
namespace {
std::unique_ptr<Facade> g_instance;
std::function<std::unique_ptr<Facade>()> g_maker;
std::mutex g_instanceMutex;

class PlainFacade : public Facade {};
}  // namespace

Facade::Facade() = default;
Facade::~Facade() = default;

// The maker runs with g_instanceMutex held, and that mutex is not recursive, so a maker must not
// call Instance, InstallMaker or Reset itself.
Facade& Facade::Instance() {
  std::lock_guard lock(g_instanceMutex);
  if (!g_instance) g_instance = g_maker ? g_maker() : std::make_unique<PlainFacade>();
  return *g_instance;
}

// A new maker does not touch an existing instance. It takes effect at the first Instance call
// after a Reset, which keeps the maker.
void Facade::InstallMaker(std::function<std::unique_ptr<Facade>()> maker) {
  std::lock_guard lock(g_instanceMutex);
  g_maker = std::move(maker);
}

void Facade::Reset() {
  std::lock_guard lock(g_instanceMutex);
  g_instance.reset();
}

void Facade::RegisterCommand(std::string name, CommandFactory factory) {
  std::lock_guard lock(lock_);
  commands_[std::move(name)] = std::move(factory);
}

void Facade::RemoveCommand(std::string_view name) {
  std::lock_guard lock(lock_);
  commands_.erase(std::string(name));
}

bool Facade::HasCommand(std::string_view name) const {
  std::lock_guard lock(lock_);
  return commands_.count(std::string(name)) > 0;
}

// Merges into the view's existing entry: a view listed for A that registers A and B ends up with A
// and B, still in one entry, so it gets each message once.
void Facade::RegisterViewCommand(View* view, const std::vector<std::string>& names) {
  std::lock_guard lock(lock_);
  for (auto& entry : views_)
    if (entry.view.Get() == view) {
      for (auto& n : names)
        if (std::find(entry.names.begin(), entry.names.end(), n) == entry.names.end()) entry.names.push_back(n);
      return;
    }
  views_.push_back({view, names});
}

// An entry whose names run out stays in views_ and can be filled again by RegisterViewCommand.
// SendMessageCommand drops it once its ref is empty.
void Facade::RemoveViewCommand(View* view, const std::vector<std::string>& names) {
  std::lock_guard lock(lock_);
  for (auto& entry : views_)
    if (entry.view.Get() == view)
      std::erase_if(entry.names,
                    [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); });
}

void Facade::SendMessageCommand(const std::string& name, std::any body) {
  std::lock_guard lock(lock_);
  Message message{name, std::move(body)};
  if (auto it = commands_.find(name); it != commands_.end()) {
    auto factory = it->second;  // the command may change the table
    factory()->Execute(message);
    return;
  }
  std::erase_if(views_, [](const ViewEntry& e) { return !e.view; });
  // Targets are copied out first because OnMessage may register or remove views, which would upset
  // a loop over views_. Each ref is checked again right before its call.
  std::vector<engine::Ref<View>> targets;
  for (auto& entry : views_)
    if (std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end()) targets.push_back(entry.view);
  for (auto& view : targets)
    if (View* v = view.Get()) v->OnMessage(message);
}

engine::SceneObject* Facade::ManagerHost() {
  if (engine::SceneObject* host = host_.Get()) return host;
  engine::SceneObject* found = engine::SceneObject::Find("GameManager");
  if (!found) {
    engine::Log::Warning("The scene has no object named GameManager; making one for the managers");
    found = engine::SceneObject::Create("GameManager");
  }
  host_ = found;
  return found;
}

engine::Behaviour* Facade::RegisterManager(const std::string& name, engine::Behaviour* manager) {
  std::lock_guard lock(lock_);
  managers_.emplace_back(name, manager);
  return manager;
}

engine::Behaviour* Facade::GetManager(std::string_view name) const {
  std::lock_guard lock(lock_);
  for (auto& [n, m] : managers_)
    if (n == name) return m.Get();
  return nullptr;
}

std::vector<std::string> Facade::ManagerNames() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> out;
  for (auto& [n, m] : managers_) out.push_back(n);
  return out;
}

// Without the HasCommand check, a second call would send the notice on to the views, since the
// command is gone by then.
void Facade::StartUp() {
  if (!HasCommand(NotiConst::START_UP)) return;
  SendMessageCommand(NotiConst::START_UP);
  RemoveCommand(NotiConst::START_UP);
}

}  // namespace framework
