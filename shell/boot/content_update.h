#pragma once
// Brings the content of the data folder up to date before the scripts
// start; its routines run on the GameManager that owns it.
//
// Start decides between a full extraction of the packaged content (first
// run, or a data folder without "lua/" or "files.txt"), a refresh of the
// packaged files that changed (the application's version differs from the
// preference "version") and going straight to the server check. The server
// check fetches the server's list into "files2.txt"; when it differs from
// "files.txt" the update prompt decides between downloading the changed
// files and starting on the content there is.
//
// A good file is never lost. Every file is written beside its target and
// renamed over it whole: a packaged copy once it is read. A download run is
// all or nothing: each changed file is fetched into the staging folder and
// kept there once its MD5 equals the list's; only when every one is staged
// does ContentJournal replace them all and write "files.txt". A failed,
// cut, stalled or mismatched download replaces nothing, and the update ends
// in GameManager::OnUpdateFailed (the game starts on the old set; the next
// start finds the lists still differ and fetches only what is not staged).
// A run killed during the replacement is completed at the next start. Writes never go through a symbolic link
// inside the data folder, and no list entry may name the shell's own files
// (FileList::Refusal). A full extraction keeps the client identifier file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "framework/notices.h"

namespace shell {

class GameManager;

class ContentUpdate {
 public:
  // The next Start extracts the packaged content afresh, as on a first run
  // (content is extracted once per version, so edits to a package's files
  // reach a data folder only this way). Start clears it.
  static inline bool reextract = false;
  // A download that receives less than `stallBytes` in `stallSeconds` (real
  // seconds on the engine clock) has stalled and fails.
  static inline float stallSeconds = 30;
  static inline uint64_t stallBytes = 1024;
  // A larger server list is refused.
  static inline uint64_t listLimitBytes = uint64_t{16} << 20;
  // Time-out of the server list request, seconds.
  static constexpr int kListTimeoutSeconds = 20;

  explicit ContentUpdate(GameManager& host);
  ~ContentUpdate();
  ContentUpdate(const ContentUpdate&) = delete;
  ContentUpdate& operator=(const ContentUpdate&) = delete;

  // True when the preference "version" differs from the application's version.
  bool CheckVersion() const;
  // The first routine: full extraction, refresh or the server check.
  engine::Routine Start();
  // Full extraction (refresh = false) or the refresh after an upgrade.
  engine::Routine Extract(bool refresh);
  // The MD5 of every current file the list names, by line (empty: not
  // checked, or the hash failed and `errors` says why).
  engine::Routine HashCurrentFiles(const std::vector<std::string>& lines, std::vector<std::string>* sums,
                                   std::vector<std::string>* errors);
  // Fetches the server's list; prompts when it differs from "files.txt".
  engine::Routine CheckServerList();
  // Downloads the files of the server's list that are missing or differ.
  engine::Routine DownloadChanged();

  // Queues one download on the worker thread; with `md5`, the file replaces
  // its target only when its MD5 is that (a mismatch names `shownName`, or
  // else the file).
  void BeginDownload(const std::string& url, const std::string& file, const std::string& md5,
                     const std::string& shownName = "");
  // The worker's listener (runs on the worker thread).
  void OnThreadCompleted(const framework::NotiData& data);
  bool IsDownOK(const std::string& file) const;
  // Local paths the worker reported complete (staged, not yet in place
  // until the whole run is), in order; only grows.
  std::vector<std::string> downloadFiles() const;

 private:
  struct Downloads;
  struct CopyOutcome;
  engine::Routine CopyPackaged(std::string source, std::string name, CopyOutcome* outcome);

  GameManager& host_;
  std::shared_ptr<Downloads> downloads_;
};

}  // namespace shell
