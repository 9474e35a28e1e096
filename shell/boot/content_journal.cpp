#include "shell/boot/content_journal.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "engine/log.h"
#include "shell/boot/content_files.h"
#include "shell/common/util.h"

namespace shell::ContentJournal {

namespace fs = std::filesystem;

namespace {

struct Journal {
  std::vector<FileListEntry> staged;
  std::string list;
};

std::string JournalPath() { return Util::DataPath() + kJournalName; }
std::string StagingFolder() { return Util::DataPath() + kStagingName; }

// "<count>\n", the staged entries as "name|md5" lines, then the list.
std::string Encode(const Journal& journal) {
  std::string text = std::to_string(journal.staged.size()) + "\n";
  for (const FileListEntry& entry : journal.staged) text += entry.name + "|" + entry.md5 + "\n";
  return text + journal.list;
}

std::optional<Journal> Decode(const std::string& text, std::string* why) {
  Journal journal;
  size_t at = text.find('\n');
  size_t count = 0;
  if (at == std::string::npos || std::sscanf(text.substr(0, at).c_str(), "%zu", &count) != 1) {
    *why = "no entry count";
    return std::nullopt;
  }
  ++at;
  for (size_t i = 0; i < count; ++i) {
    const size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      *why = "cut short";
      return std::nullopt;
    }
    auto entry = FileList::ParseLine(std::string_view(text).substr(at, lf - at), false, why);
    if (!entry) return std::nullopt;
    if (const std::string refusal = FileList::Refusal(entry->name); !refusal.empty()) {
      *why = refusal + ": " + entry->name;
      return std::nullopt;
    }
    journal.staged.push_back(std::move(*entry));
    at = lf + 1;
  }
  journal.list = text.substr(at);
  return journal;
}

std::string Md5OrEmpty(const std::string& path) {
  try {
    return Util::md5file(path);
  } catch (const std::exception&) {
    return {};
  }
}

// Moves one staged file over its target. False and a reason when the file
// is neither moved now nor already in place.
bool Place(const FileListEntry& entry, std::string* why) {
  const std::string dataPath = Util::DataPath();
  const std::string staged = StagedPath(entry.name);
  const std::string target = dataPath + entry.name;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(staged, ec))) {
    // Moved before a kill: it is in place when it holds its bytes.
    if (Md5OrEmpty(target) == entry.md5) return true;
    *why = "the staged file for " + entry.name + " is missing";
    return false;
  }
  if (!ContentFiles::MakeFolders(dataPath, ContentFiles::FolderOf(entry.name), why)) return false;
  const auto status = fs::symlink_status(target, ec);
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::remove(target, ec)) {
    *why = "cannot replace " + target + ": " + ec.message();
    return false;
  }
  fs::rename(staged, target, ec);
  if (ec) {
    *why = "cannot replace " + target + ": " + ec.message();
    return false;
  }
  return true;
}

// Places every staged file, then writes the list (without the lines of
// files that could not be placed) and drops the journal and the staging
// folder. A kill at any point leaves a journal that this completes again.
void Apply(const Journal& journal) {
  std::set<std::string> missing;
  for (const FileListEntry& entry : journal.staged) {
    std::string why;
    if (!Place(entry, &why)) {
      engine::Log::Error("Content update: " + why);
      missing.insert(entry.name);
    }
  }
  std::string list = journal.list;
  if (!missing.empty()) {
    list.clear();
    for (const std::string& line : FileList::Lines(journal.list)) {
      auto entry = FileList::ParseLine(line, true, nullptr);
      if (!entry || !missing.count(entry->name)) list += line + "\n";
    }
  }
  const std::string listPath = Util::DataPath() + "files.txt";
  std::string why;
  if (Util::GetFileText(listPath) != list && !WriteFileAtomically(listPath, list, &why)) {
    // The journal stays, so the next start tries again.
    engine::Log::Error("Content update: " + why);
    return;
  }
  std::error_code ec;
  fs::remove(JournalPath(), ec);
  fs::remove_all(StagingFolder(), ec);
}

}  // namespace

std::string StagedPath(std::string_view name) { return StagingFolder() + "/" + Util::md5(name); }

bool Write(const std::vector<FileListEntry>& staged, const std::string& list, std::string* why) {
  return WriteFileAtomically(JournalPath(), Encode(Journal{staged, list}), why);
}

bool Commit(const std::vector<FileListEntry>& staged, const std::string& list, std::string* why) {
  if (!Write(staged, list, why)) return false;
  Apply(Journal{staged, list});
  return true;
}

bool CompleteInterrupted() {
  const std::string path = JournalPath();
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  std::string why;
  auto journal = Decode(Util::GetFileText(path), &why);
  if (!journal) {
    // Written whole or not at all, so this is no journal of ours: nothing
    // was replaced after it.
    engine::Log::Error("Content update: ignoring the unreadable " + path + " (" + why + ")");
    fs::remove(path, ec);
    return true;
  }
  engine::Log::Warning("Content update: completing the replacement of " + std::to_string(journal->staged.size()) +
                       " file(s) an interrupted run began");
  Apply(*journal);
  return true;
}

bool PrepareStaging(std::string* why) {
  std::error_code ec;
  const auto status = fs::symlink_status(StagingFolder(), ec);
  if (fs::exists(status) && !fs::is_directory(status) && !fs::remove(StagingFolder(), ec)) {
    *why = "cannot replace " + StagingFolder() + ": " + ec.message();
    return false;
  }
  return ContentFiles::MakeFolders(Util::DataPath(), kStagingName, why);
}

void RemoveStagedExcept(const std::vector<FileListEntry>& keep) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(StagingFolder(), ec))) return;
  std::set<std::string> wanted;
  for (const FileListEntry& entry : keep) wanted.insert(fs::path(StagedPath(entry.name)).filename().string());
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(StagingFolder(), ec), end; !ec && it != end; it.increment(ec))
    if (!wanted.count(it->path().filename().string())) stale.push_back(it->path());
  ec.clear();
  for (const fs::path& path : stale) fs::remove_all(path, ec);
}

}  // namespace shell::ContentJournal
