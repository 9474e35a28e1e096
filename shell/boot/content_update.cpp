#include "shell/boot/content_update.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/worker_pool.h"
#include "engine/net/download_handler.h"
#include "engine/net/web_request.h"
#include "engine/time.h"
#include "framework/thread_manager.h"
#include "shell/boot/content_files.h"
#include "shell/boot/content_journal.h"
#include "shell/boot/file_list.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/names.h"
#include "shell/common/seconds_text.h"
#include "shell/common/util.h"
#include "shell/net/bridge_project.h"
#include "shell/net/vh_const.h"

namespace shell {

namespace fs = std::filesystem;

namespace {
constexpr const char* kVersionKey = "version";

// symlink_status looks at the entry itself, so a link whose target is gone still counts as
// something in the way.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Turns the exception of md5file into an empty result, which no real digest equals. Callers must
// therefore test for empty before trusting a comparison; `why` is written only on failure.
std::string Md5OrEmpty(const std::string& path, std::string* why) {
  try {
    return Util::md5file(path);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return {};
  }
}

std::string SizeText(uint64_t bytes) {
  // Only whole multiples are shortened, so the text stays exact: 16777216 gives "16 MiB", while
  // 1048577 gives "1048577 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Keeps the body in memory up to a limit; past it the transfer stops.
class BoundedBuffer : public engine::DownloadHandler {
 public:
  BoundedBuffer(uint64_t limit, std::string what) : limit_(limit), what_(std::move(what)) {}

 protected:
  // This callback has no return value to stop the transfer with, so an announced length over the
  // limit is only noted here, and the first chunk is then refused in ReceiveData. The oversized
  // length is not passed on to the base class.
  void ReceiveContentLength(uint64_t length) override {
    if (length > limit_) tooLarge_ = true;
    else DownloadHandler::ReceiveContentLength(length);
  }
  bool ReceiveData(std::string_view chunk) override {
    // The bytes are counted as well, since the announced length may be absent or too small. A body
    // of exactly `limit_` bytes is accepted; the chunk that would pass it is dropped whole.
    if (tooLarge_ || data_.size() + chunk.size() > limit_) {
      SetError(what_ + " is larger than " + SizeText(limit_));
      return false;
    }
    return DownloadHandler::ReceiveData(chunk);
  }

 private:
  uint64_t limit_;
  std::string what_;
  bool tooLarge_ = false;
};

}  // namespace

// What the worker thread reports, shared with its listener so a notice that
// arrives late finds it alive.
struct ContentUpdate::Downloads {
  mutable std::mutex mutex;
  std::vector<std::string> files;
  std::unordered_map<std::string, int> completions;
  // A staged file's local path, which downloadFiles names.
  std::unordered_map<std::string, std::string> localOf;

  void Record(const framework::NotiData& data) {
    if (data.evName != NotiConst::UPDATE_DOWNLOAD) return;
    const auto* path = std::any_cast<std::string>(&data.evParam);
    if (!path) return;
    std::lock_guard lock(mutex);
    auto local = localOf.find(*path);
    files.push_back(local == localOf.end() ? *path : local->second);
    ++completions[*path];
  }
  void Stage(const std::string& staged, const std::string& local) {
    std::lock_guard lock(mutex);
    localOf[staged] = local;
  }
  int Completions(const std::string& path) const {
    std::lock_guard lock(mutex);
    auto it = completions.find(path);
    return it == completions.end() ? 0 : it->second;
  }
};

struct ContentUpdate::CopyOutcome {
  // Extract treats the two failures differently: Unreadable drops that file's line from the list
  // and goes on, while WriteFailed stops the whole extraction.
  enum class Kind { Copied, Unreadable, WriteFailed } kind = Kind::Copied;
  std::string why;
};

ContentUpdate::ContentUpdate(GameManager& host) : host_(host), downloads_(std::make_shared<Downloads>()) {}
ContentUpdate::~ContentUpdate() = default;

bool ContentUpdate::CheckVersion() const {
  return engine::Preferences::GetString(kVersionKey) != engine::Application::version();
}

engine::Routine ContentUpdate::Start() {
  const bool versionChanged = CheckVersion();
  const std::string dataPath = Util::DataPath();
  std::error_code ec;
  if (fs::is_directory(dataPath, ec)) {
    // Before anything reads the content: a set half replaced becomes whole.
    ContentJournal::CompleteInterrupted();
    // A run killed while writing leaves its temporary files (the update's
    // and the download cache's); every kill would add more.
    std::string why;
    const size_t removed = ContentFiles::RemoveTemporaryFiles(dataPath, &why);
    if (removed > 0)
      engine::Log::Info("Removed " + std::to_string(removed) + " temporary file(s) of an interrupted run");
    if (!why.empty()) engine::Log::Warning("Temporary files of an interrupted run stay: " + why);
  }
  const bool extracted = fs::is_directory(dataPath, ec) && fs::is_directory(dataPath + "lua/", ec) &&
                         fs::exists(dataPath + "files.txt", ec);
  const bool again = std::exchange(reextract, false);
  if (extracted && again) engine::Log::Info("Extracting the packaged content again (--reextract)");
  if (!extracted || again) return Extract(false);
  return versionChanged ? Extract(true) : CheckServerList();
}

// ---- extraction -------------------------------------------------------------

// Reads one packaged file and writes it to the data folder under `name`
// (whose folders exist).
engine::Routine ContentUpdate::CopyPackaged(std::string source, std::string name, CopyOutcome* outcome) {
  auto request = engine::WebRequest::Get(source);
  co_await request->Send();
  if (request->result() != engine::WebRequest::Result::Success) {
    outcome->kind = CopyOutcome::Kind::Unreadable;
    outcome->why = request->error();
    co_return;
  }
  const std::string bytes = request->downloadHandler ? request->downloadHandler->data() : std::string();
  const std::string target = Util::DataPath() + name;
  // The write replaces the old file in one step; a file that already holds
  // these bytes is left as it is.
  std::error_code ec;
  const auto status = fs::symlink_status(target, ec);
  const bool isFile = fs::is_regular_file(status);
  const bool same = isFile && fs::file_size(target, ec) == bytes.size() && !ec && Util::GetFileText(target) == bytes;
  if (!isFile && fs::exists(status) && !fs::remove(target, ec)) {
    // Something else in the way (a link or an empty folder goes; a folder with something in it stays).
    outcome->kind = CopyOutcome::Kind::WriteFailed;
    outcome->why = "cannot replace " + target + ": " + ec.message();
    co_return;
  }
  if (!same && !WriteFileAtomically(target, bytes, &outcome->why)) {
    outcome->kind = CopyOutcome::Kind::WriteFailed;
    co_return;
  }
  outcome->kind = CopyOutcome::Kind::Copied;
  co_await engine::NextFrame{};
  co_await engine::EndOfFrame{};
}

engine::Routine ContentUpdate::HashCurrentFiles(const std::vector<std::string>& lines, std::vector<std::string>* sums,
                                                std::vector<std::string>* errors) {
  // Which lines name a file to check; the main pass logs what the others are.
  const std::string dataPath = Util::DataPath();
  std::vector<size_t> items;
  std::vector<std::string> targets;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string why;
    auto entry = lines[k].empty() ? std::nullopt : FileList::ParseLine(lines[k], true, &why);
    if (!entry || !FileList::Refusal(entry->name).empty()) continue;
    items.push_back(k);
    targets.push_back(dataPath + entry->name);
  }
  sums->assign(lines.size(), std::string());
  errors->assign(lines.size(), std::string());
  if (items.empty()) co_return;
  // On the pool's threads, a batch a frame: a batch ends at a fixed number
  // of bytes or files, so a run takes the same frames on any machine, and
  // no frame waits long.
  constexpr uint64_t kBatchBytes = 8u << 20;
  constexpr size_t kBatchFiles = 256;
  engine::WorkerPool pool(engine::WorkerPool::DefaultThreads());
  size_t done = 0;
  while (done < items.size()) {
    size_t end = done;
    uint64_t bytes = 0;
    for (; end < items.size() && end - done < kBatchFiles && bytes < kBatchBytes; ++end) {
      std::error_code ec;
      const auto size = fs::file_size(targets[end], ec);
      bytes += ec ? 0 : size;
    }
    pool.Run(end - done, [&, first = done](size_t i) {
      const size_t item = first + i;
      (*sums)[items[item]] = Md5OrEmpty(targets[item], &(*errors)[items[item]]);
    });
    done = end;
    host_.SetProgress(static_cast<float>(done) / static_cast<float>(items.size()));
    co_await engine::NextFrame{};
  }
}

engine::Routine ContentUpdate::Extract(bool refresh) {
  const std::string dataPath = Util::DataPath();
  const std::string content = Util::AppContentPath();
  engine::Log::Warning(refresh ? "开始更新本地文件" : "开始释放本地文件");

  std::string failure;  // set: extraction stopped, the data folder does not count as extracted
  std::error_code ec;
  if (!refresh && fs::exists(dataPath, ec)) {
    // The client identifier stays: without it the player would become a new one.
    std::string why;
    if (!ContentFiles::EmptyFolderExcept(dataPath, BridgeProject::kIdentifierFileName, &why))
      failure = "cannot empty the data folder " + dataPath + ": " + why;
  }
  if (failure.empty()) {
    fs::create_directories(dataPath, ec);
    if (ec) failure = "cannot create the data folder " + dataPath + ": " + ec.message();
  }

  // The packaged list is kept in memory and written as "files.txt" only
  // after its files are in place: a run killed half-way leaves no list that
  // claims them (the next start extracts again) or, on a refresh, the old
  // list and the old version, so the refresh runs again.
  const std::string infile = content + "files.txt";
  const std::string outfile = dataPath + "files.txt";
  std::string listBytes;
  bool listRead = false;
  if (failure.empty()) {
    engine::Log::Info(infile);
    engine::Log::Info(outfile);
    auto request = engine::WebRequest::Get(infile);
    co_await request->Send();
    if (request->result() != engine::WebRequest::Result::Success) {
      fs::remove(outfile, ec);  // the old list no longer says what this version packaged
      engine::Log::Error("Cannot read the packaged file list " + infile + ": " + request->error());
    } else {
      listBytes = request->downloadHandler ? request->downloadHandler->data() : std::string();
      listRead = true;
      co_await engine::NextFrame{};
      co_await engine::EndOfFrame{};
    }
  }

  std::vector<std::string> lines;
  std::vector<bool> keep;
  if (listRead) {
    lines = FileList::Lines(listBytes);
    keep.assign(lines.size(), true);
    host_.SetCaption("Extracting...");
    // A refresh checks every current file: hashed first, on worker threads.
    std::vector<std::string> sums, hashErrors;
    if (refresh) co_await HashCurrentFiles(lines, &sums, &hashErrors);
    const size_t count = lines.size();
    for (size_t k = 1; k <= count && failure.empty(); ++k) {
      if (!refresh) host_.SetProgress(static_cast<float>(k) / static_cast<float>(count));
      const std::string& line = lines[k - 1];
      if (line.empty()) continue;
      std::string why;
      auto entry = FileList::ParseLine(line, refresh, &why);
      if (entry) why = FileList::Refusal(entry->name);
      if (!entry || !why.empty()) {
        engine::Log::Error(FileList::LineError(infile, k, why, line));
        keep[k - 1] = false;
        continue;
      }
      const std::string source = content + entry->name;
      const std::string target = dataPath + entry->name;
      if (refresh) {
        // Looked for only when the hash failed: most files are there and
        // current, and a second path look-up per file shows.
        const std::string& md5 = sums[k - 1];
        if (!md5.empty() && md5 == entry->md5) continue;
        if (md5.empty() && Exists(target))
          engine::Log::Warning("Cannot check " + target + " (" + hashErrors[k - 1] + "): replacing it");
      }
      host_.SendUpdateMessage("正在解包文件:>" + entry->name);
      engine::Log::Info("正在解包文件:>" + source);
      if (!ContentFiles::MakeFolders(dataPath, ContentFiles::FolderOf(entry->name), &why)) {
        failure = "cannot write " + target + ": " + why;
        break;
      }
      CopyOutcome outcome;
      co_await CopyPackaged(source, entry->name, &outcome);
      if (outcome.kind == CopyOutcome::Kind::Unreadable) {
        engine::Log::Error("不存在的文件:>" + source);
        keep[k - 1] = false;
      } else if (outcome.kind == CopyOutcome::Kind::WriteFailed) {
        failure = outcome.why;
      }
    }
  }

  if (failure.empty() && listRead) {
    // List only what is in place, so the server check sees the difference.
    std::string list = listBytes;
    if (std::find(keep.begin(), keep.end(), false) != keep.end()) {
      list.clear();
      for (size_t i = 0; i < lines.size(); ++i)
        if (keep[i]) list += lines[i] + "\n";
    }
    std::string why;
    if (Util::GetFileText(outfile) != list && !WriteFileAtomically(outfile, list, &why)) failure = why;
  }
  if (!failure.empty()) {
    // The next start extracts again: without "files.txt" the folder does not count as extracted.
    fs::remove(outfile, ec);
    engine::Log::Error("Extraction stopped: " + failure);
  } else if (listRead) {
    engine::Log::Warning(refresh ? "完成更新本地文件" : "完成释放本地文件");
    host_.SendUpdateMessage("解包完成!!!");
  }
  co_await engine::WaitSeconds{0.1f};
  host_.StartRoutine(CheckServerList());
}

// ---- the server list ------------------------------------------------------------

engine::Routine ContentUpdate::CheckServerList() {
  const std::string version = engine::Application::version();
  if (CheckVersion()) {
    engine::Preferences::SetString(kVersionKey, version);
    engine::Preferences::Save();
  }
  std::string base;
  try {
    base = VHConst::SERVER_ASSET_URL();
  } catch (const std::exception& e) {
    host_.OnUpdateFailed(e.what());
    co_return;
  }
  if (!VHConst::IsHttpsUrl(base)) {
    host_.OnUpdateFailed("the content address is not https: " + base);
    co_return;
  }
  const std::string url = base + FileList::EscapeUrlPath(version) + "/" + "files.txt?v=" + ContentTimeStampNow();
  engine::Log::Warning("LoadUpdate---->>>" + url);

  auto www = engine::WebRequest::Get(url);
  www->timeout = kListTimeoutSeconds;
  www->downloadHandler = std::make_shared<BoundedBuffer>(listLimitBytes, "the server's file list");
  co_await www->Send();
  if (www->result() != engine::WebRequest::Result::Success) {
    // The TLS error alone does not say which trust was missing.
    if (www->error() == "Unable to complete SSL connection") {
      const std::string& ca = engine::WebRequest::extraCaFile();
      engine::Log::Warning("The content server's certificate was not accepted; trusted besides the system's: " +
                           (ca.empty() ? std::string("no CA file (tls.ca_file, --ca)") : "tls.ca_file " + ca));
    }
    host_.OnUpdateFailed(www->error().empty() ? "cannot fetch " + url : www->error());
    co_return;
  }
  if (www->responseCode() < 200 || www->responseCode() > 299) {
    host_.OnUpdateFailed("HTTP/1.1 " + std::to_string(www->responseCode()) + " for " + url);
    co_return;
  }
  const std::string text = www->downloadHandler->text();
  // Nothing on disk changes for a list that cannot be whole.
  if (const std::string problem = FileList::ListProblem(text); !problem.empty()) {
    host_.OnUpdateFailed("the server's file list is " + problem + ": " + url);
    co_return;
  }
  const std::string dataPath = Util::DataPath();
  std::error_code ec;
  fs::create_directories(dataPath, ec);
  host_.updateWWW = www;
  std::string why;
  if (!WriteFileAtomically(dataPath + "files2.txt", text, &why)) {
    host_.OnUpdateFailed(why);
    co_return;
  }
  engine::Log::Warning("LoadUpdate---->>>after down");

  std::string localError;
  const std::string local = Md5OrEmpty(dataPath + "files.txt", &localError);
  const std::string server = Md5OrEmpty(dataPath + "files2.txt", &why);
  if (local.empty()) engine::Log::Warning("Cannot check files.txt (" + localError + "): the update is offered");
  if (local.empty() || local != server) {
    host_.CreateUpdatePop();
    co_return;
  }
  host_.OnResourceInited();
}

// ---- downloads ------------------------------------------------------------------

engine::Routine ContentUpdate::DownloadChanged() {
  std::shared_ptr<engine::WebRequest> list = host_.updateWWW;
  if (!list || !list->downloadHandler) {
    host_.OnUpdateFailed("no server file list to update from");
    co_return;
  }
  std::string base;
  try {
    base = VHConst::SERVER_ASSET_URL() + FileList::EscapeUrlPath(engine::Application::version()) + "/";
  } catch (const std::exception& e) {
    host_.OnUpdateFailed(e.what());
    co_return;
  }
  const std::string stamp = ContentTimeStampNow();
  const std::string dataPath = Util::DataPath();
  const std::string text = list->downloadHandler->text();
  const std::string listName = "The server's files.txt";

  // Every piece between LFs, a trailing empty one included.
  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    const size_t lf = text.find('\n', start);
    pieces.push_back(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  const size_t count = pieces.size();
  std::vector<bool> refused(count, false);
  std::vector<FileListEntry> staged;  // checked and waiting to replace their targets
  std::string failure;
  host_.SetCaption("Updating...");

  // What an earlier run staged for this list is used again; the rest goes.
  {
    std::vector<FileListEntry> listed;
    for (const std::string& piece : pieces)
      if (auto entry = FileList::ParseLine(piece, true, nullptr)) listed.push_back(std::move(*entry));
    ContentJournal::RemoveStagedExcept(listed);
    std::string why;
    if (!ContentJournal::PrepareStaging(&why)) failure = why;
  }

  for (size_t i = 0; i < count && failure.empty(); ++i) {
    host_.SetProgress(static_cast<float>(i) / static_cast<float>(count));
    const std::string& line = pieces[i];
    if (FileList::Trim(line).empty()) continue;
    std::string why;
    auto entry = FileList::ParseLine(line, true, &why);
    if (entry) why = FileList::Refusal(entry->name);
    if (!entry || !why.empty()) {
      engine::Log::Error(FileList::LineError(listName, i + 1, why, line));
      refused[i] = true;
      continue;
    }
    const std::string local = dataPath + entry->name;
    const std::string url = base + FileList::EscapeUrlPath(entry->name) + "?v=" + stamp;
    if (Exists(local)) {
      std::string hashError;
      const std::string md5 = Md5OrEmpty(local, &hashError);
      if (!md5.empty() && md5 == entry->md5) continue;
      if (md5.empty()) engine::Log::Warning("Cannot check " + local + " (" + hashError + "): replacing it");
    }
    if (!ContentFiles::MakeFolders(dataPath, ContentFiles::FolderOf(entry->name), &why)) {
      failure = "cannot write " + local + ": " + why;
      break;
    }
    const std::string stagedPath = ContentJournal::StagedPath(entry->name);
    std::error_code stagedError;
    if (fs::is_regular_file(fs::symlink_status(stagedPath, stagedError)) &&
        Md5OrEmpty(stagedPath, nullptr) == entry->md5) {
      staged.push_back(*entry);  // an earlier run fetched it
      continue;
    }
    engine::Log::Info("downloading>>" + url);
    host_.SendUpdateMessage("downloading>>" + url);

    engine::Ref<framework::ThreadManager> threads = host_.GetThreadManager();
    if (!threads) {
      failure = "no worker thread to download " + url;
      break;
    }
    const int before = downloads_->Completions(stagedPath);
    downloads_->Stage(stagedPath, local);
    BeginDownload(url, stagedPath, entry->md5, entry->name);
    const std::string stalled =
        "the download of " + url + " made no progress for " + SecondsText(stallSeconds) + " seconds";
    double windowStart = engine::Time::realSecondsSinceStartup();
    uint64_t windowBytes = 0;
    bool cancelled = false;
    for (;;) {
      // Idleness first: a completion recorded after this read still counts below.
      const bool idle = !threads || threads->pending() == 0;
      if (downloads_->Completions(stagedPath) > before) {
        staged.push_back(*entry);
        break;
      }
      if (idle) {
        const std::string why2 = threads ? threads->Failure(stagedPath) : std::string();
        failure = cancelled ? stalled : "the download of " + url + " failed" + (why2.empty() ? "" : ": " + why2);
        break;
      }
      const double now = engine::Time::realSecondsSinceStartup();
      if (!cancelled && now - windowStart >= stallSeconds) {
        const uint64_t received = threads->Received(stagedPath);
        if (received < windowBytes + stallBytes) {
          // Stopped before it is staged; the worker reports back at once.
          threads->Cancel(stagedPath, stalled);
          cancelled = true;
        } else {
          windowStart = now;
          windowBytes = received;
        }
      }
      co_await engine::NextFrame{};
    }
  }

  co_await engine::EndOfFrame{};
  if (!failure.empty()) {
    // Nothing was replaced: the old set and its list stay whole. What was
    // staged is kept for the next attempt.
    host_.OnUpdateFailed(failure);
    co_return;
  }
  std::string newList = text;
  const size_t left = static_cast<size_t>(std::count(refused.begin(), refused.end(), true));
  if (left > 0) {
    newList.clear();
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
      if (refused[i]) continue;
      if (!first) newList += '\n';
      newList += pieces[i];
      first = false;
    }
    engine::Log::Warning(std::to_string(left) + " file(s) of the server's list are not in place; " +
                         "the update is offered again at the next start");
  }
  std::string why;
  if (!ContentJournal::Commit(staged, newList, &why)) {
    host_.OnUpdateFailed(why);
    co_return;
  }
  engine::Log::Warning("更新完成！！");
  host_.SendUpdateMessage("更新完成!!");
  host_.OnResourceInited();
}

void ContentUpdate::BeginDownload(const std::string& url, const std::string& file, const std::string& md5,
                                  const std::string& shownName) {
  framework::ThreadEvent ev;
  ev.Key = NotiConst::UPDATE_DOWNLOAD;
  ev.evParams.emplace_back(url);
  ev.evParams.emplace_back(file);
  if (!md5.empty()) {
    const std::string name = !shownName.empty()                     ? shownName
                             : file.rfind(Util::DataPath(), 0) == 0 ? file.substr(Util::DataPath().size())
                                                                    : file;
    // Runs on the worker thread, on the whole body, before it replaces the file.
    framework::DownloadCheck check = [md5, name](const std::string& temporary, std::string* why) {
      std::string hashError;
      const std::string got = Md5OrEmpty(temporary, &hashError);
      if (got == md5) return true;
      *why =
          name + " does not match its list entry (md5 " + (got.empty() ? hashError : got) + ", expected " + md5 + ")";
      return false;
    };
    ev.evParams.emplace_back(std::move(check));
  }
  auto* threads = host_.GetThreadManager();
  if (!threads) {
    engine::Log::Error("No worker thread to download " + url);
    return;
  }
  threads->AddEvent(std::move(ev),
                    [downloads = downloads_](const framework::NotiData& data) { downloads->Record(data); });
}

void ContentUpdate::OnThreadCompleted(const framework::NotiData& data) { downloads_->Record(data); }

bool ContentUpdate::IsDownOK(const std::string& file) const {
  std::lock_guard lock(downloads_->mutex);
  return std::find(downloads_->files.begin(), downloads_->files.end(), file) != downloads_->files.end();
}

std::vector<std::string> ContentUpdate::downloadFiles() const {
  // The copy is made under the lock, so the caller can walk through it while the worker's listener
  // goes on adding paths.
  std::lock_guard lock(downloads_->mutex);
  return downloads_->files;
}

}  // namespace shell
