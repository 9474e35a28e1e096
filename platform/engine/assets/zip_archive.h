#pragma once
// Internal: read and write zip archives through libzip, kept out of the
// public headers. A ZipReader is safe to share between threads.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine::zipio {

class ZipReader {
 public:
  // Null and the libzip reason on failure.
  static std::unique_ptr<ZipReader> OpenFile(const std::string& path, std::string* error);
  static std::unique_ptr<ZipReader> OpenMemory(std::string bytes, std::string* error);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // File entries (folders left out), in archive order.
  const std::vector<std::string>& files() const { return files_; }
  bool Exists(const std::string& entry) const;
  // Entries above this, above AssetLimits' size, or packed more densely than
  // its ratio are refused before anything is read.
  static constexpr unsigned long long kMaxEntryBytes = 1ull << 30;
  // nullopt and the reason ("no such entry", a libzip error, a cap, a size
  // the entry does not have) on failure.
  std::optional<std::string> Read(const std::string& entry, std::string* error) const;

 private:
  ZipReader() = default;
  static constexpr size_t kFirstReadBytes = 16 << 20;
  bool Init(std::string* error);
  struct Handle;
  std::shared_ptr<std::string> memory_;  // backs an archive opened from memory; outlives handle_
  std::unique_ptr<Handle> handle_;
  std::vector<std::string> files_;
  std::map<std::string, long long> index_;
  mutable std::mutex mutex_;
};

// Entries in name order; stored deflated.
std::optional<std::string> WriteZip(const std::map<std::string, std::string>& entries, std::string* error);

}  // namespace engine::zipio
