#pragma once
// The packing tool: "files.txt" for a content folder, asset bundles from
// source folders, and the "StreamingAssets" manifest bundle. A library, so
// tests drive it without a process; appcradle-pack is RunPack around it.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace packtool {

struct ListedFile {
  std::string name;  // relative, "/"-separated
  std::string md5;   // 32 lower-case hex digits
};

// MD5 of a file's bytes; nullopt and an error naming the file on failure.
std::optional<std::string> Md5File(const std::string& path, std::string* error);

// Every file below `dir` by relative name, byte-wise sorted, with its MD5;
// `dir`/files.txt itself is left out. A name that the list cannot carry
// ("|", a line break, a backslash) is an error naming it.
std::optional<std::vector<ListedFile>> ListFiles(const std::string& dir, std::string* error);
// "name|md5" lines, each ended by LF.
std::string FilesListText(const std::vector<ListedFile>& files);
// Writes `dir`/files.txt atomically; the number of files listed, or nullopt.
std::optional<size_t> WriteFilesList(const std::string& dir, std::string* error);

struct BuiltBundle {
  size_t files = 0;
  std::string hash;  // the writer's content hash
};
// Bundle `name` from every file below `srcDir` (each an asset by its
// relative name), written atomically to `out`.
std::optional<BuiltBundle> BuildBundle(const std::string& name, const std::string& srcDir, const std::string& out,
                                       const std::vector<std::string>& dependencies, std::string* error);

struct BundleFacts {
  std::string name;
  std::vector<std::string> dependencies;
  std::string hash;  // equal to the writer's content hash of the same bundle
};
// Reads a bundle file's name, dependencies and content hash.
std::optional<BundleFacts> ReadBundle(const std::string& path, std::string* error);

// Writes `outDir`/StreamingAssets listing the bundles (keyed by their own
// names). Every dependency must be among them; names must not repeat.
bool WriteManifest(const std::string& outDir, const std::vector<std::string>& bundlePaths, std::string* error);

const char* PackUsage();
// The whole program (arguments without the program name): 0 on success, 1 on
// a failure, 2 on bad arguments; one line on `err` for either.
int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace packtool
