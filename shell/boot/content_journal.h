#pragma once
// Replaces a content update's files all together. Each changed file is
// downloaded and checked into the staging folder ("files.staging/", one
// short name per content name) while the old set stays in use; once every
// file is there, the journal ("files.journal": the staged names with their
// MD5s, then the new "files.txt") is written whole, and only then are the
// staged files renamed over their targets and "files.txt" written. A run
// killed during the renames leaves the journal, and the next start completes
// it before anything reads the content, so the game only ever starts on the
// old set or the new one.
#include <string>
#include <string_view>
#include <vector>

#include "shell/boot/file_list.h"

namespace shell::ContentJournal {

// The names below the data folder the journal uses.
inline constexpr const char* kJournalName = "files.journal";
inline constexpr const char* kStagingName = "files.staging";

// Where the update stages the file that will be `name` (data folder +
// "files.staging/" + the MD5 of the name: short whatever the name's length).
std::string StagedPath(std::string_view name);

// Writes the journal alone, whole or not at all (what Commit does first).
bool Write(const std::vector<FileListEntry>& staged, const std::string& list, std::string* why);

// Writes the journal for `staged` (every file in its staged place, checked)
// and `list` (the new "files.txt"), then applies it. False and a reason
// when the journal cannot be written: nothing was replaced then.
bool Commit(const std::vector<FileListEntry>& staged, const std::string& list, std::string* why);

// Completes the journal a killed run left, if any. True when there was one;
// what could not be done is logged (a file then missing from its place
// loses its line in "files.txt", so the next start offers it again).
bool CompleteInterrupted();

// Makes the staging folder (a link or file in its place goes first). False
// and a reason when it cannot be made.
bool PrepareStaging(std::string* why);

// Removes the staged files no entry of `keep` will use (what a failed or
// superseded update left).
void RemoveStagedExcept(const std::vector<FileListEntry>& keep);

}  // namespace shell::ContentJournal
