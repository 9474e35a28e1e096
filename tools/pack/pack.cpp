/*
 * Turns folders into checksum lists and asset bundles, and finished bundles into a manifest,
 * driven by one command line. RunPack reads the arguments and calls one writer per command.
 * Failures travel back as an empty optional or false with a one-line reason in `error`, which
 * RunPack prints. Bundles must be built before their manifest, because WriteManifest opens the
 * archives and takes names, dependencies and hashes from them. The folder walk is shared by lists
 * and bundles and returns sorted names, so the same files come in the same order.
 */
#include "tools/pack/pack.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/zip_archive.h"
#include "engine/atomic_file.h"
#include "engine/codec.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/ui_components.h"

namespace packtool {
namespace fs = std::filesystem;

namespace {

// ListFiles leaves this name out of the walk, so the list never contains itself and a second run
// over unchanged files gives the same text.
constexpr const char* kFilesList = "files.txt";

// The result is false in every case, so a bool function can report and return in one statement.
// `error` may be null.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Holds one running MD5 and frees it when it goes out of scope. Final closes the digest, so an
// object serves for one hash: any number of Update calls, then Final once.
struct MdCtx {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  MdCtx() { EVP_DigestInit_ex(ctx, EVP_md5(), nullptr); }
  ~MdCtx() { EVP_MD_CTX_free(ctx); }
  void Update(const void* data, size_t size) { EVP_DigestUpdate(ctx, data, size); }
  std::string Final() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    return engine::codec::HexEncode(digest, length);
  }
};

std::optional<std::string> ReadWhole(const fs::path& path, std::string* error) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  std::string bytes(ec ? 0 : size, '\0');
  // An empty file passes, as reading 0 bytes succeeds. A file that shrank after its size was taken
  // fails, because read then meets the end too early.
  if (ec || !in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    Fail(error, "cannot read " + path.string() + (ec ? ": " + ec.message() : std::string()));
    return std::nullopt;
  }
  return bytes;
}

// Relative names of the files below `dir`, sorted; `skip` (relative) left out.
std::optional<std::vector<std::string>> FilesBelow(const std::string& dir, const std::string& skip,
                                                   std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    Fail(error, dir + " is not a folder");
    return std::nullopt;
  }
  std::vector<std::string> names;
  fs::recursive_directory_iterator it(dir, ec), end;
  // An error while advancing ends the loop and is reported after it, so a half-read folder never
  // passes for a complete list.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code typeEc;
    // A link could bring in any file of the machine: only what is in the folder is packed.
    if (entry.is_symlink(typeEc)) {
      Fail(error, entry.path().string() + " is a symbolic link (only files inside the folder are packed)");
      return std::nullopt;
    }
    // The iterator goes into subfolders by itself; only the files in them are wanted.
    if (entry.is_directory(typeEc)) continue;
    std::string name = entry.path().lexically_relative(dir).generic_string();
    // Compares the name relative to `dir`, so with "files.txt" only the top one is left out and
    // "sub/files.txt" stays in. An empty `skip` matches nothing.
    if (name == skip) continue;
    if (!entry.is_regular_file(typeEc)) {
      Fail(error, entry.path().string() + " is not a regular file");
      return std::nullopt;
    }
    // '|' separates name and hash in the list and a line break ends an entry, so a name holding
    // either could not be read back.
    if (name.find_first_of("|\\\r\n") != std::string::npos) {
      Fail(error, "cannot list '" + name + "' in " + dir + ": names must not hold '|', '\\' or line breaks");
      return std::nullopt;
    }
    names.push_back(std::move(name));
  }
  if (ec) {
    Fail(error, "cannot read the folder " + dir + ": " + ec.message());
    return std::nullopt;
  }
  // Directory order depends on the file system; sorting makes the result independent of it.
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteAtomically(const fs::path& path, const std::string& content, std::string* error) {
  engine::FileWriteError failure;
  if (engine::WriteFileAtomically(path.string(), content, &failure)) return true;
  return Fail(error, "cannot write " + path.string() + ": " + failure.reason);
}

// Both paths are made absolute with links and ".." resolved, which weakly_canonical also does when
// the last parts do not exist yet. The '/' test keeps "/a/src2/x" from counting as inside
// "/a/src", and a path equal to `dir` is not inside it.
bool IsInside(const fs::path& path, const fs::path& dir) {
  std::error_code ec;
  const std::string p = fs::weakly_canonical(fs::absolute(path), ec).string();
  const std::string d = fs::weakly_canonical(fs::absolute(dir), ec).string();
  return p.size() > d.size() && p.compare(0, d.size(), d) == 0 && p[d.size()] == '/';
}

}  // namespace

// Reads in 64 KiB pieces, so a large file is never held in memory as a whole.
std::optional<std::string> Md5File(const std::string& path, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, "cannot read " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  MdCtx md;
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  for (;;) {
    ssize_t n = read(fd, buffer.get(), 1 << 16);
    // A signal interrupted the read before any data came; the read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is made before close, which may change errno.
      Fail(error, "cannot read " + path + ": " + std::strerror(errno));
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    md.Update(buffer.get(), static_cast<size_t>(n));
  }
  close(fd);
  return md.Final();
}

// One unreadable file fails the whole list, so no caller gets a list with gaps.
std::optional<std::vector<ListedFile>> ListFiles(const std::string& dir, std::string* error) {
  auto names = FilesBelow(dir, kFilesList, error);
  if (!names) return std::nullopt;
  std::vector<ListedFile> out;
  for (auto& name : *names) {
    auto md5 = Md5File((fs::path(dir) / name).string(), error);
    if (!md5) return std::nullopt;
    out.push_back({name, *md5});
  }
  return out;
}

// Every line ends in a line break, the last one too; no files give an empty text.
std::string FilesListText(const std::vector<ListedFile>& files) {
  std::string text;
  for (auto& f : files) text += f.name + "|" + f.md5 + "\n";
  return text;
}

std::optional<size_t> WriteFilesList(const std::string& dir, std::string* error) {
  auto files = ListFiles(dir, error);
  if (!files) return std::nullopt;
  // Written only once all files are hashed, so a failed run leaves an existing list as it was.
  if (!WriteAtomically(fs::path(dir) / kFilesList, FilesListText(*files), error)) return std::nullopt;
  return files->size();
}

std::optional<BuiltBundle> BuildBundle(const std::string& name, const std::string& srcDir, const std::string& out,
                                       const std::vector<std::string>& dependencies, std::string* error) {
  auto fail = [&](std::string text) -> std::optional<BuiltBundle> {
    Fail(error, std::move(text));
    return std::nullopt;
  };
  if (name.empty()) return fail("the bundle needs a name");
  for (auto& d : dependencies) {
    if (d.empty()) return fail("bundle '" + name + "': an empty dependency name");
    if (d == name) return fail("bundle '" + name + "' must not depend on itself");
  }
  // A bundle inside its own source folder would be packed as a source file by the next build.
  if (IsInside(out, srcDir))
    return fail("the bundle " + out + " must not be written inside its source folder " + srcDir);
  // Nothing is skipped here: a "files.txt" in the source folder is packed like any other file.
  auto names = FilesBelow(srcDir, "", error);
  if (!names) return std::nullopt;
  if (names->empty()) return fail("the source folder " + srcDir + " holds no files");

  // Prefab templates, clips and render textures are assets once the engine
  // and its UI layer have registered their types.
  engine::RegisterEngineComponents();
  // Both registrations must come before the first AddFile, since they decide which files count as
  // assets.
  engine::RegisterUiComponents();
  engine::AssetBundleWriter writer(name);
  writer.SetDependencies(dependencies);
  for (auto& file : *names) {
    // The file's name relative to the source folder becomes its name in the bundle. The first file
    // that cannot be read or added ends the build before anything is written to `out`.
    auto bytes = ReadWhole(fs::path(srcDir) / file, error);
    if (!bytes || !writer.AddFile(file, std::move(*bytes), error)) return std::nullopt;
  }
  if (!writer.WriteTo(out, error)) return std::nullopt;
  return BuiltBundle{names->size(), writer.ContentHash()};
}

// Reads the name and dependencies from the index entry but computes the hash anew from the
// archive's contents. The result must follow the same steps as the writer's ContentHash, so a
// change to the order or framing on one side needs the same change on the other.
std::optional<BundleFacts> ReadBundle(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<BundleFacts> {
    Fail(error, "bundle " + path + ": " + why);
    return std::nullopt;
  };
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return fail("no such file");
  std::string why;
  auto zip = engine::zipio::ZipReader::OpenFile(path, &why);
  if (!zip) return fail("not a bundle archive (" + why + ")");
  auto index = zip->Read(engine::AssetBundle::kIndexEntry, &why);
  if (!index) return fail(std::string("not a bundle (no '") + engine::AssetBundle::kIndexEntry + "' entry)");
  // With exceptions off, a syntax error gives a discarded value, which is not an object and so
  // fails the next check.
  nlohmann::json j = nlohmann::json::parse(*index, nullptr, false);
  if (!j.is_object() || !j.contains("bundle") || !j["bundle"].is_string() || j["bundle"].get<std::string>().empty())
    return fail("the bundle index names no bundle");
  BundleFacts facts;
  facts.name = j["bundle"].get<std::string>();
  // The key may be absent, which means no dependencies; when present it must be a list of strings.
  if (j.contains("dependencies")) {
    if (!j["dependencies"].is_array()) return fail("\"dependencies\" must be a list of bundle names");
    for (auto& d : j["dependencies"]) {
      if (!d.is_string()) return fail("\"dependencies\" must be a list of bundle names");
      facts.dependencies.push_back(d.get<std::string>());
    }
  }
  // The writer's content hash: the index, then every other entry by name,
  // each part preceded by its length.
  MdCtx md;
  // The lengths keep the borders between parts: "ab" and "c" feed "2:ab1:c", while "a" and "bc"
  // feed "1:a2:bc". Without them both would hash as "abc".
  auto feed = [&](const std::string& s) {
    const std::string size = std::to_string(s.size()) + ":";
    md.Update(size.data(), size.size());
    md.Update(s.data(), s.size());
  };
  feed(*index);
  std::vector<std::string> entries = zip->files();
  // Sorting makes the hash independent of the order in which entries are stored.
  std::sort(entries.begin(), entries.end());
  for (auto& entry : entries) {
    if (entry == engine::AssetBundle::kIndexEntry) continue;
    auto bytes = zip->Read(entry, &why);
    if (!bytes) return fail("cannot read entry '" + entry + "': " + why);
    // The name is hashed along with the bytes, so renaming an entry changes the hash.
    feed(entry);
    feed(*bytes);
  }
  facts.hash = md.Final();
  return facts;
}

// Runs all checks on the whole set before it touches the output folder: unique names, known
// dependencies, no cycle. `pathOf` remembers where each name came from, only for the messages.
bool WriteManifest(const std::string& outDir, const std::vector<std::string>& bundlePaths, std::string* error) {
  if (bundlePaths.empty()) return Fail(error, "the manifest needs at least one bundle");
  engine::AssetBundleManifest::Bundles bundles;
  std::map<std::string, std::string> pathOf;
  for (auto& path : bundlePaths) {
    auto facts = ReadBundle(path, error);
    if (!facts) return false;
    // The manifest is keyed by name, so a second bundle of the same name would replace the first
    // one's entry.
    if (pathOf.count(facts->name))
      return Fail(error, "bundle name '" + facts->name + "' is used by both " + pathOf[facts->name] + " and " + path);
    pathOf[facts->name] = path;
    bundles[facts->name] = {facts->dependencies, facts->hash};
  }
  // A separate pass after all bundles are read, so they may be given in any order.
  for (auto& [bundle, info] : bundles)
    for (auto& dependency : info.dependencies)
      if (!bundles.count(dependency))
        return Fail(error, "bundle '" + bundle + "' (" + pathOf[bundle] + ") depends on '" + dependency +
                               "', which is not among the bundles given");
  if (auto cycle = engine::AssetBundleManifest::FindCycle(bundles); !cycle.empty()) {
    std::string chain;
    // The separator goes before every name but the first: "a" and "b" become "a -> b".
    for (auto& bundle : cycle) chain += (chain.empty() ? "" : " -> ") + bundle;
    return Fail(error, "bundles depend on each other in a cycle: " + chain);
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  // The error code is tested, not the return value, which is also false when the folder already
  // exists.
  if (ec) return Fail(error, "cannot create the folder " + outDir + ": " + ec.message());
  const auto out = (fs::path(outDir) / engine::AssetBundleManifest::kBundleName).string();
  return engine::AssetBundleWriter::ForManifest(bundles).WriteTo(out, error);
}

const char* PackUsage() {
  return "usage: appcradle-pack COMMAND ARGUMENTS\n"
         "\n"
         "  files DIR                         write DIR/files.txt: every file below DIR as\n"
         "                                    \"name|md5\", sorted by name\n"
         "  bundle NAME SRC_DIR OUT [--depends a,b]\n"
         "                                    build the asset bundle NAME from every file\n"
         "                                    below SRC_DIR (each an asset by its relative name)\n"
         "  manifest OUT_DIR BUNDLE...        write OUT_DIR/StreamingAssets, the manifest of\n"
         "                                    the bundles (their dependencies and hashes)\n"
         "  --help                            this text\n";
}

// Returns the process exit code: 0 for success and help, 1 when the work itself failed, 2 for a
// wrong command line. Results go to `out` and complaints to `err`.
int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "appcradle-pack: " << why << " (see --help)\n";
    return 2;
  };
  auto failed = [&](const std::string& why) {
    err << "appcradle-pack: " << why << "\n";
    return 1;
  };
  if (args.empty()) return usage("no command given (files, bundle or manifest)");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    out << PackUsage();
    return 0;
  }

  std::vector<std::string> positional;
  std::vector<std::string> depends;
  bool dependsGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only a leading "--" marks an option, so "-x" is a positional argument. Options may stand
    // before, between or after the positional ones.
    if (a.rfind("--", 0) != 0) {
      positional.push_back(a);
      continue;
    }
    std::string value;
    if (a == "--depends") {
      if (i + 1 >= args.size()) return usage("--depends needs a list of bundle names");
      // Takes the next argument whatever it looks like and moves `i` past it, so it is not read
      // again as a positional one.
      value = args[++i];
    } else if (a.rfind("--depends=", 0) == 0) {
      // 10 is the length of "--depends=".
      value = a.substr(10);
    } else {
      return usage("unknown option " + a + " for " + command);
    }
    if (command != "bundle") return usage("--depends belongs to the bundle command");
    if (dependsGiven) return usage("--depends is given twice");
    dependsGiven = true;
    size_t start = 0;
    // For "a,b" the first round takes "a" and moves start to 2, and the second finds no comma,
    // takes "b" and stops. "a,", ",b" and an empty value each yield an empty item and are refused.
    for (;;) {
      size_t comma = value.find(',', start);
      std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (item.empty()) return usage("--depends '" + value + "' has an empty bundle name");
      depends.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  std::string error;
  if (command == "files") {
    // A count other than one is refused, so a second folder is never silently ignored.
    if (positional.size() != 1) return usage("files takes one folder, got " + std::to_string(positional.size()));
    auto count = WriteFilesList(positional[0], &error);
    if (!count) return failed(error);
    out << "wrote " << (fs::path(positional[0]) / kFilesList).string() << " (" << *count << " files)\n";
    return 0;
  }
  if (command == "bundle") {
    if (positional.size() != 3)
      return usage("bundle takes NAME SRC_DIR OUT, got " + std::to_string(positional.size()) + " arguments");
    auto built = BuildBundle(positional[0], positional[1], positional[2], depends, &error);
    if (!built) return failed(error);
    out << "wrote " << positional[2] << " (bundle " << positional[0] << ", " << built->files << " files, hash "
        << built->hash << ")\n";
    return 0;
  }
  if (command == "manifest") {
    if (positional.size() < 2) return usage("manifest takes OUT_DIR and at least one bundle");
    // The first positional argument is the output folder; all the others are bundle archives.
    std::vector<std::string> bundles(positional.begin() + 1, positional.end());
    if (!WriteManifest(positional[0], bundles, &error)) return failed(error);
    out << "wrote " << (fs::path(positional[0]) / engine::AssetBundleManifest::kBundleName).string() << " ("
        << bundles.size() << " bundles)\n";
    return 0;
  }
  // Reached only after the options were read, so an unknown command with a bad option is reported
  // for the option.
  return usage("unknown command '" + command + "' (files, bundle or manifest)");
}

}  // namespace packtool
