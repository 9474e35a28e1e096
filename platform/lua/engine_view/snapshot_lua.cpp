/*
 * Gives scripts a Snapshot.Write that checks the name, asks a replaceable callback for the folder
 * and has the engine write the PNG there; a refused name and a failed write both throw
 * runtime_error. The callback sits in one slot guarded by a mutex, so one thread may replace it
 * while another writes.
 */
#include "lua/engine_view/snapshot_lua.h"

#include <mutex>
#include <stdexcept>

#include "engine/device/application.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/ui/snapshot/snapshot.h"

namespace lua {
namespace {

struct Folder {
  std::mutex mutex;
  std::function<std::string()> get;
};

Folder& SnapshotFolder() {
  static Folder* folder = new Folder();  // read by scripts during static shut-down
  return *folder;
}

std::string FolderPath() {
  // Copied under the lock and called after its release, so a callback that itself calls
  // SetSnapshotFolder cannot deadlock.
  std::function<std::string()> get;
  {
    std::lock_guard lock(SnapshotFolder().mutex);
    get = SnapshotFolder().get;
  }
  return get ? get() : engine::Application::dataFolder();
}

void Write(const std::string& fileName) {
  if (!engine::IsSafeRelativePath(fileName))
    throw std::runtime_error("Snapshot.Write: \"" + engine::Log::Value(fileName) +
                             "\" is not a file name inside the data folder");
  std::string error;
  if (!engine::Snapshot::WritePngInside(FolderPath(), fileName, &error))
    throw std::runtime_error("Snapshot.Write: " + engine::Log::Value(error));
}

}  // namespace

void SetSnapshotFolder(std::function<std::string()> folder) {
  std::lock_guard lock(SnapshotFolder().mutex);
  SnapshotFolder().get = std::move(folder);
}

void BindSnapshot(State& state) { StaticClass(state, "Snapshot").Function("Write", &Write); }

}  // namespace lua
