#pragma once
// Writing content into the data folder so that a file is replaced whole or
// not at all, and never through a symbolic link planted inside the folder.
#include <string>
#include <string_view>

namespace shell {

// Writes `bytes` to a new temporary file beside `path` (".part-XXXXXX" in
// its folder, made exclusively, so it neither follows a link nor clobbers a
// file),
// flushes it to disk and renames it over `path`: readers see the old file or
// the new one, never a part. The parent folder must exist. False and a
// reason on failure (the temporary file is removed, `path` left as it was).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why);

namespace ContentFiles {

// Makes the folders of `relativeFolder` ("/"-separated, may be empty) below
// `root`, which must exist. Refuses a symbolic link or a non-folder on the
// way, so writes below them stay inside `root`. False and a reason
// ("<path> is a symbolic link") when refused or a folder cannot be made.
bool MakeFolders(const std::string& root, std::string_view relativeFolder, std::string* why);

// The folder part of a relative name ("lua/64/Main.lua" -> "lua/64").
std::string_view FolderOf(std::string_view name);

// Removes everything in the folder `root` except the top-level entry named
// `keep`; links are removed, never followed. False and a reason when
// something could not be removed.
bool EmptyFolderExcept(const std::string& root, const std::string& keep, std::string* why);

// True for a name WriteFileAtomically or a download makes beside its
// target: ".part-" and six letters or digits. The content lists and the
// download cache refuse such names, so no stored file has one.
bool IsTemporaryName(std::string_view fileName);

// Removes the temporary files a killed run left below `root` (links are not
// followed). Returns how many went; what cannot be removed is named in
// `why` and skipped.
size_t RemoveTemporaryFiles(const std::string& root, std::string* why);

}  // namespace ContentFiles
}  // namespace shell
