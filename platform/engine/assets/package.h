#pragma once
// The application package: a folder, or a zip archive with the same entries
// ("settings.json", "assets/...", "Resources/...", "scenes/...").
//
// Entry names are relative and use "/". A name that is absolute, holds a
// backslash or an empty/"."/".." segment is refused, so no entry can reach
// outside the package. Reads are thread-safe.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Package {
 public:
  // Opens a folder or a zip archive; null and a one-line error on failure.
  static std::shared_ptr<Package> Open(const std::string& path, std::string* error);
  virtual ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const std::string& path() const { return path_; }
  bool isZip() const { return isZip_; }

  // True when `entry` names a file of the package.
  bool Exists(std::string_view entry) const;
  // The whole entry; nullopt and an error naming the package and the entry
  // when it is missing, refused or unreadable. Never logs.
  std::optional<std::string> Read(std::string_view entry, std::string* error = nullptr) const;
  // File entries below the folder `folderPrefix` ("" for all; a trailing "/"
  // is optional), full entry names, sorted.
  std::vector<std::string> List(std::string_view folderPrefix) const;

  // The running application's package (null until set).
  static void SetCurrent(std::shared_ptr<Package> package);
  static Package* Current();
  static std::shared_ptr<Package> CurrentShared();

  // True when `entry` is an acceptable entry name (see above).
  static bool IsValidEntryName(std::string_view entry);

 protected:
  Package(std::string path, bool isZip) : path_(std::move(path)), isZip_(isZip) {}
  virtual bool ExistsImpl(const std::string& entry) const = 0;
  virtual std::optional<std::string> ReadImpl(const std::string& entry, std::string* error) const = 0;
  virtual std::vector<std::string> AllFiles() const = 0;

 private:
  std::string path_;
  bool isZip_;
};

}  // namespace engine
