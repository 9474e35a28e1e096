#pragma once
// Writing content into the data folder so that a file is replaced whole or
// not at all, and never through a symbolic link planted inside the folder.
#include <string>
#include <string_view>

#include "engine/atomic_file.h"

namespace shell {

// The engine's writers, under the names the content code has always used.
using engine::WriteFileAtomically;

namespace ContentFiles {

using engine::IsTemporaryName;
using engine::MakeFolders;

// The folder part of a relative name ("lua/64/Main.lua" -> "lua/64").
std::string_view FolderOf(std::string_view name);

// Removes everything in the folder `root` except the top-level entry named
// `keep`; links are removed, never followed. False and a reason when
// something could not be removed.
bool EmptyFolderExcept(const std::string& root, const std::string& keep, std::string* why);

// Removes the temporary files a killed run left below `root` (links are not
// followed). Returns how many went; what cannot be removed is named in
// `why` and skipped.
size_t RemoveTemporaryFiles(const std::string& root, std::string* why);

}  // namespace ContentFiles
}  // namespace shell
