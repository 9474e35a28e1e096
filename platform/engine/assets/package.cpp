/*
 * Gives one read-only view of named entries over either a folder on disk or a zip archive. Open
 * looks at the path and picks the subclass; the public Exists, Read and List then check entry
 * names before the subclass is asked or its results are handed out. Subclasses supply plain
 * lookups, and Read puts the package and entry names around their short errors. The running
 * application's package sits in one global pointer behind a mutex.
 */
#include "engine/assets/package.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/assets/zip_archive.h"
#include "engine/paths.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Folder prefix in entry form: "" or "a/b/".
std::optional<std::string> NormalizeFolder(std::string_view prefix) {
  // "scenes//" becomes "scenes/", while "/" becomes "" and so means the whole package. The closing
  // slash keeps a listing of "assets" from matching "assets2/x".
  std::string p(prefix);
  while (!p.empty() && p.back() == '/') p.pop_back();
  if (p.empty()) return std::string();
  if (!Package::IsValidEntryName(p)) return std::nullopt;
  return p + "/";
}

class FolderPackage : public Package {
 public:
  // root_ is built from this->path() because the parameter has already been moved into the base
  // class.
  explicit FolderPackage(std::string path) : Package(std::move(path), false), root_(this->path()) {}

 protected:
  bool ExistsImpl(const std::string& entry) const override {
    std::error_code ec;
    return fs::is_regular_file(root_ / entry, ec);
  }
  std::optional<std::string> ReadImpl(const std::string& entry, std::string* error) const override {
    fs::path file = root_ / entry;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      // Package::Read compares against this exact text to tell a missing entry from an unreadable
      // one, so both places must change together.
      if (error) *error = "no such entry";
      return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    if (in) out << in.rdbuf();
    // Only the input stream is checked. Copying an empty file sets the fail bit on `out`, and such
    // a file correctly reads as an empty string.
    if (!in || in.bad()) {
      if (error) *error = "cannot read the file";
      return std::nullopt;
    }
    return std::move(out).str();
  }
  std::vector<std::string> AllFiles() const override {
    std::vector<std::string> out;
    std::error_code ec;
    // The error-code forms keep the walk from throwing; an error ends it with the files found so
    // far.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      std::error_code fileEc;
      // Names are made relative to the root with "/" on every platform, the form List compares and
      // Read accepts.
      if (it->is_regular_file(fileEc)) out.push_back(it->path().lexically_relative(root_).generic_string());
    }
    return out;
  }

 private:
  fs::path root_;
};

class ZipPackage : public Package {
 public:
  ZipPackage(std::string path, std::unique_ptr<zipio::ZipReader> zip)
      : Package(std::move(path), true), zip_(std::move(zip)) {}

 protected:
  bool ExistsImpl(const std::string& entry) const override { return zip_->Exists(entry); }
  std::optional<std::string> ReadImpl(const std::string& entry, std::string* error) const override {
    return zip_->Read(entry, error);
  }
  std::vector<std::string> AllFiles() const override { return zip_->files(); }

 private:
  std::unique_ptr<zipio::ZipReader> zip_;
};

// Guards the pointer only, not the package it points to.
std::mutex g_currentMutex;
std::shared_ptr<Package> g_current;

}  // namespace

Package::~Package() = default;

bool Package::IsValidEntryName(std::string_view entry) { return IsSafeRelativePath(entry); }

std::shared_ptr<Package> Package::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<Package> {
    if (error) *error = "Package " + Quoted(path) + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return fail("does not exist");
  // Anything that exists and is not a folder goes to the zip reader, whose reason ends up in the
  // error.
  if (fs::is_directory(status)) return std::make_shared<FolderPackage>(path);
  std::string why;
  auto zip = zipio::ZipReader::OpenFile(path, &why);
  if (!zip) return fail("not a folder or a readable zip archive (" + why + ")");
  return std::make_shared<ZipPackage>(path, std::move(zip));
}

// The name check must come first, since FolderPackage joins the entry to its root without looking
// at it again.
bool Package::Exists(std::string_view entry) const { return IsValidEntryName(entry) && ExistsImpl(std::string(entry)); }

std::optional<std::string> Package::Read(std::string_view entry, std::string* error) const {
  if (!IsValidEntryName(entry)) {
    if (error)
      *error = "Package " + Quoted(path_) + ": entry name " + Quoted(entry) +
               " is refused (it must be relative, without '..' segments)";
    return std::nullopt;
  }
  std::string why;
  auto bytes = ReadImpl(std::string(entry), &why);
  if (!bytes && error) {
    *error = why == "no such entry" ? "Package " + Quoted(path_) + ": no entry " + Quoted(entry)
                                    : "Package " + Quoted(path_) + ": cannot read entry " + Quoted(entry) + ": " + why;
  }
  return bytes;
}

std::vector<std::string> Package::List(std::string_view folderPrefix) const {
  auto prefix = NormalizeFolder(folderPrefix);
  if (!prefix) return {};
  std::vector<std::string> out;
  for (auto& name : AllFiles())
    if (name.compare(0, prefix->size(), *prefix) == 0 && IsValidEntryName(name)) out.push_back(name);
  // Directory order is unspecified, so sorting makes folder and zip listings agree.
  std::sort(out.begin(), out.end());
  return out;
}

void Package::SetCurrent(std::shared_ptr<Package> package) {
  std::lock_guard lock(g_currentMutex);
  // The previous package may be destroyed here with the lock held, so its destructor must not call
  // Current().
  g_current = std::move(package);
}

// The raw pointer does not keep the package alive across a later SetCurrent; CurrentShared does.
Package* Package::Current() {
  std::lock_guard lock(g_currentMutex);
  return g_current.get();
}

std::shared_ptr<Package> Package::CurrentShared() {
  std::lock_guard lock(g_currentMutex);
  return g_current;
}

}  // namespace engine
