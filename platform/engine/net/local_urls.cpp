// "file://PATH" and "jar:file://PACKAGE!/ENTRY": read in the pump after the
// send, like a transfer would complete.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/ascii.h"
#include "engine/assets/package.h"
#include "engine/net/web_transfers.h"

namespace engine {

using web::kFile;
using web::kJar;

// Returns the cached package while it is still current, otherwise opens it anew. A regular file is
// current while its modification time and size are unchanged; anything else, such as a folder,
// just has to exist. A failed open is not cached, so the next request tries again.
std::shared_ptr<Package> WebTransfers::OpenPackage(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  const bool isFile = std::filesystem::is_regular_file(status);
  std::filesystem::file_time_type mtime{};
  uintmax_t size = 0;
  if (isFile) {
    mtime = std::filesystem::last_write_time(path, ec);
    size = std::filesystem::file_size(path, ec);
  }
  auto it = packages_.find(path);
  if (it != packages_.end()) {
    if (std::filesystem::exists(status) && (!isFile || (it->second.mtime == mtime && it->second.size == size)))
      return it->second.package;
    packages_.erase(it);
  }
  auto package = Package::Open(path, error);
  if (package) packages_[path] = {package, mtime, size};
  return package;
}

// Gathers the whole content first, then hands it to the handler as a single chunk, even when it is
// empty. Each path ends in Complete, which frees the transfer, so t must not be used after that
// call.
void WebRequest::CompleteLocal() {
  Transfer& t = *transfer_;
  std::string content;
  std::string failure;
  bool ok = false;
  if (t.kind == Transfer::Kind::Failed) {
    failure = t.failure;
  } else if (t.kind == Transfer::Kind::File) {
    std::string path = url.substr(kFile.size());
    // "localhost/tmp/a" becomes "/tmp/a": the nine letters go and the slash stays as the root.
    if (StartsWithIgnoreCase(path, "localhost/")) path.erase(0, 9);
    std::error_code ec;
    // Checked first because fopen can succeed on a folder, and only the read would then fail.
    if (std::filesystem::is_directory(path, ec)) {
      failure = "Cannot read file '" + path + "': it is a folder";
    } else if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[64 * 1024];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
      // fread returns 0 both at the end and on an error; ferror tells them apart.
      ok = !std::ferror(f);
      if (!ok) failure = "Cannot read file '" + path + "': read error";
      std::fclose(f);
    } else {
      failure = "Cannot read file '" + path + "': " + std::strerror(errno);
    }
  } else {
    const std::string rest = url.substr(kJar.size());
    // The first "!/" splits the two parts: "/data/app.zip!/img/a.png" has it at 13, so the package
    // is "/data/app.zip" and the entry, from 15, "img/a.png".
    const size_t bang = rest.find("!/");
    if (bang == std::string::npos) {
      failure = "Malformed jar URL (no \"!/\" after the package): " + url;
    } else {
      std::string why;
      const std::string packagePath = rest.substr(0, bang);
      if (auto package = WebTransfers::Get().OpenPackage(packagePath, &why)) {
        if (auto bytes = package->Read(rest.substr(bang + 2), &why)) {
          content = std::move(*bytes);
          ok = true;
        }
      }
      if (!ok) failure = why.empty() ? "Cannot read " + url : why;
    }
  }
  if (!ok) {
    Complete(Result::ConnectionError, std::move(failure));
    return;
  }
  downloadTotal_ = content.size();
  downloadedBytes_ = content.size();
  if (t.handler) {
    t.handler->ReceiveContentLength(content.size());
    if (!t.handler->ReceiveData(content)) {
      // Copied before Complete runs, since that call drops the transfer's hold on the handler.
      std::string why = t.handler->error();
      Complete(Result::DataProcessingError, why.empty() ? "Cannot process the downloaded data" : why);
      return;
    }
  }
  Complete(Result::Success, {});
}

}  // namespace engine
