/*
 * Runs the shell's start-up against a local HTTPS server and folders of its own, so that tests can
 * drive a content update frame by frame. A test first sets up the package, the data folder and the
 * served files, then starts the scene and steps frames until a condition holds. The server answers
 * on its own threads, so its tables are read and changed under one mutex. A recorder in the scene
 * collects the update notices and lets the frame loop wait briefly for worker threads. Settings
 * that belong to the whole process are put back at the end, so one test does not affect the next.
 */
#include "content_update_fixture.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "engine/device/preferences.h"
#include "engine/net/web_request.h"
#include "engine/scene_object.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "framework/thread_manager.h"
#include "shell/boot/content_update.h"
#include "shell/boot/names.h"
#include "shell/boot/start_up.h"
#include "shell/install.h"
#include "shell/net/vh_const.h"

namespace boottest {

namespace fs = std::filesystem;

namespace {
// The route pattern in the server's constructor spells out the same prefix, so the two have to
// change together.
constexpr const char* kContentRoot = "/graphics/unityasset/android/";

// The tag repeats the name because prompt() and loadingPanel() look the roots up by tag. Anchors
// from 0 to 1 with no size delta make the root fill its parent.
engine::SceneObject* UiRoot(const char* name, engine::Transform* parent) {
  engine::SceneObject* go = engine::SceneObject::Create(name, true);
  go->tag = name;
  go->transform()->SetParent(parent, false);
  auto* rt = go->uiRect();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});
  return go;
}
}  // namespace

// Two lower-case digits per byte, high half first, so 0x0f becomes "0f" and the 16 bytes give the
// 32 digits a list line needs.
std::string Md5(const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < len; ++i) {
    text += hex[out[i] >> 4];
    text += hex[out[i] & 15];
  }
  return text;
}

std::string ListOf(const Files& files, const std::string& eol) {
  std::string list;
  for (auto& [name, content] : files) list += name + "|" + Md5(content) + eol;
  return list;
}

// ---- ContentServer --------------------------------------------------------

ContentServer::ContentServer() {
  auto server = nettest::NewTlsServer();
  // Serves what the tables say for the path after the prefix. A redirect wins over the status and
  // body, and a shape counts only for a 200. A path nobody has put answers 404.
  server->Get(R"(/graphics/unityasset/android/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.matches[1];
    std::string body, redirect;
    int status = 404;
    bool hold = false;
    std::optional<std::pair<Shape, size_t>> shape;
    {
      // The lock covers only the copying. A handler that waited at the gate while holding it would
      // block the test's own calls to Put or requests().
      std::lock_guard lock(mutex_);
      // Recorded before any waiting, so a test can see a request that is still held. The path and
      // its stamp are added under the same lock, which keeps the two lists matched by index.
      requests_.push_back(path);
      stamps_.push_back(req.has_param("v") ? req.get_param_value("v") : "");
      if (auto it = bodies_.find(path); it != bodies_.end()) {
        body = it->second;
        status = 200;
      }
      // A set status overrides the 200 of a stored body, so SetStatus(path, 500) makes an existing
      // file fail without removing it.
      if (auto it = statuses_.find(path); it != statuses_.end()) status = it->second;
      if (auto it = shapes_.find(path); it != shapes_.end()) shape = it->second;
      if (auto it = redirects_.find(path); it != redirects_.end()) redirect = it->second;
      hold = !held_.empty() && held_ == path;
    }
    if (hold) gate_.Pass();
    if (!redirect.empty()) {
      res.status = 302;
      res.set_header("Location", base() + kContentRoot + redirect);
      return;
    }
    res.status = status;
    if (status != 200) return;
    if (!shape) return res.set_content(body, "application/octet-stream");
    // The providers below run after this handler has returned, so they share ownership of the body
    // instead of pointing at a local.
    auto shared = std::make_shared<std::string>(std::move(body));
    switch (shape->first) {
      case Shape::Cut:
        res.set_content_provider(shared->size(), "application/octet-stream",
                                 [shared](size_t, size_t, httplib::DataSink& sink) {
                                   // The header announces the full size but half is sent: a body
                                   // of 10 bytes promises 10 and delivers 5, so the client sees
                                   // the transfer break off.
                                   sink.write(shared->data(), shared->size() / 2);
                                   return false;  // closes the connection
                                 });
        break;
      case Shape::Trickle:
        res.set_content_provider(shared->size(), "application/octet-stream",
                                 [this, shared, bytes = shape->second](size_t, size_t, httplib::DataSink& sink) {
                                   // Sends the first bytes, then stalls at the gate. The rest is
                                   // not sent even after the release, because returning false ends
                                   // the transfer. The minimum keeps the read inside a body
                                   // shorter than the count.
                                   sink.write(shared->data(), std::min(bytes, shared->size()));
                                   gate_.Pass();
                                   return false;
                                 });
        break;
      case Shape::Chunked:
        // A chunked answer carries no length, so the client cannot know the size beforehand;
        // done() marks the proper end.
        res.set_chunked_content_provider("application/octet-stream", [shared](size_t, httplib::DataSink& sink) {
          sink.write(shared->data(), shared->size());
          sink.done();
          return true;
        });
        break;
    }
  });
  server_ = std::make_unique<nettest::TestServer>(std::move(server), "https");
}

ContentServer::~ContentServer() {
  // Handlers waiting at the gate must be let go before the server is destroyed, or shutting it
  // down could wait for them.
  gate_.Open();
  server_.reset();
}

void ContentServer::Put(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  bodies_[path] = std::move(body);
}

// Without a list the correct one is made from the files; a test passes its own to serve a wrong or
// damaged one. The list is put last, after the files it names.
void ContentServer::PutVersion(const std::string& version, const Files& files, const std::string* list) {
  for (auto& [name, content] : files) Put(version + "/" + name, content);
  Put(version + "/files.txt", list ? *list : ListOf(files));
}

void ContentServer::SetStatus(const std::string& path, int status) {
  std::lock_guard lock(mutex_);
  statuses_[path] = status;
}

void ContentServer::Cut(const std::string& path) {
  std::lock_guard lock(mutex_);
  // A path has one shape, so a later Cut, Trickle or Chunked replaces the earlier one. The number
  // matters only to Trickle.
  shapes_[path] = {Shape::Cut, 0};
}

void ContentServer::Trickle(const std::string& path, size_t bytes) {
  std::lock_guard lock(mutex_);
  shapes_[path] = {Shape::Trickle, bytes};
}

void ContentServer::Chunked(const std::string& path) {
  std::lock_guard lock(mutex_);
  shapes_[path] = {Shape::Chunked, 0};
}

void ContentServer::Redirect(const std::string& path, const std::string& target) {
  std::lock_guard lock(mutex_);
  redirects_[path] = target;
}

// Holds one path at a time. Set it before the request arrives, because the handler decides whether
// to wait when it records the request.
void ContentServer::Hold(const std::string& path) {
  std::lock_guard lock(mutex_);
  held_ = path;
}

void ContentServer::Release() { gate_.Open(); }

std::string ContentServer::base() const { return "https://127.0.0.1:" + std::to_string(server_->port()); }

std::vector<std::string> ContentServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> ContentServer::stamps() const {
  std::lock_guard lock(mutex_);
  return stamps_;
}

// ---- NoticeRecorder ---------------------------------------------------------

void NoticeRecorder::Awake() {
  facade().RegisterViewCommand(
      this, {shell::NotiConst::UPDATE_MESSAGE, shell::NotiConst::UPDATE_DOWNLOAD, shell::NotiConst::UPDATE_PROGRESS});
}

void NoticeRecorder::OnMessage(const framework::Message& message) {
  {
    std::lock_guard lock(mutex_);
    if (message.Name == shell::NotiConst::UPDATE_MESSAGE) {
      // The pointer form of any_cast gives null for a body of another type, so such a message is
      // skipped instead of throwing.
      if (auto* text = std::any_cast<std::string>(&message.Body)) messages_.push_back(*text);
      return;
    }
    // Reached by download and progress notices only, since text messages return above without
    // waking the waiter.
    ++workerNotices_;
    if (message.Name == shell::NotiConst::UPDATE_PROGRESS) ++progress_;
  }
  cv_.notify_all();
}

size_t NoticeRecorder::progressNotices() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

std::vector<std::string> NoticeRecorder::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void NoticeRecorder::WaitForWorker(int ms) {
  std::unique_lock lock(mutex_);
  // Compares the count with the last one seen, so a notice that came between two calls ends the
  // wait at once. Several notices count as one wake-up, and on a timeout the caller simply goes
  // on.
  cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return workerNotices_ != seen_; });
  seen_ = workerNotices_;
}

// ---- BootTest ---------------------------------------------------------------

BootTest::BootTest()
    : stallSeconds_(shell::ContentUpdate::stallSeconds),
      stallBytes_(shell::ContentUpdate::stallBytes),
      listLimitBytes_(shell::ContentUpdate::listLimitBytes) {
  shell::Install();
  // RunUntilStarted watches this static flag, so a true left by an earlier test would end its wait
  // before anything ran.
  shell::GameManager::initialize = false;
  engine::WebRequest::SetPumpWaitMilliseconds(5);
  // Lets the client verify the local server's certificate, which no public authority signed.
  engine::WebRequest::SetExtraCaFile(nettest::Certificates().caCertPath);
  UseContentServer(server.base());
  // The built-in screens of the demo package.
  const fs::path resources = fs::path(APPCRADLE_SOURCE_DIR) / "demo/package/Resources";
  fs::create_directories(package.path() / "Resources");
  for (const char* name : {"VHResourcesLoading.prefab", "VHUpdateAskPopup.prefab"})
    fs::copy_file(resources / name, package.path() / "Resources" / name, fs::copy_options::overwrite_existing);
  // Each script adds to the global table "order", which scriptOrder() reads back. This one creates
  // the table, so the others rely on it having run first.
  packaged["lua/64/Main.lua"] = "order = {} function Main() table.insert(order, 'Main') end";
  packaged["lua/64/Logic/Game.lua"] = R"(
    table.insert(order, 'Game')
    Game = {}
    function Game.OnInitOK() table.insert(order, 'OnInitOK') end
  )";
  packaged["lua/64/Logic/WebRequest.lua"] = R"(
    table.insert(order, 'WebRequest')
    WebRequest = {}
    function WebRequest.Start() table.insert(order, 'Start') end
    function WebRequest.Unload() print('WebRequest.Unload ran') end
  )";
}

BootTest::~BootTest() {
  // The player goes down before the shell is uninstalled, the same order Restart() uses. The
  // limits and web request settings are static, so they are put back for later tests.
  player().Shutdown();
  shell::Uninstall();
  shell::VHConst::Reset();
  shell::ContentUpdate::stallSeconds = stallSeconds_;
  shell::ContentUpdate::stallBytes = stallBytes_;
  shell::ContentUpdate::listLimitBytes = listLimitBytes_;
  engine::WebRequest::SetExtraCaFile("");
  engine::WebRequest::SetPumpWaitMilliseconds(0);
}

// The default list is computed from the packaged files at the time of the call, so change those
// first.
void BootTest::WritePackage(const std::string* list) {
  for (auto& [name, content] : packaged) package.Write("assets/" + name, content);
  package.Write("assets/files.txt", list ? *list : ListOf(packaged));
}

void BootTest::ServeVersion(const Files& files, const std::string* list) { server.PutVersion("1.0.0", files, list); }

// An empty base leaves the address setting out altogether. VHConst is reset after the new settings
// are in place, not before.
void BootTest::UseContentServer(const std::string& base) {
  Reconfigure(base.empty() ? std::vector<std::string>{} : std::vector<std::string>{"servers.content_url=" + base});
  shell::VHConst::Reset();
}

void BootTest::Start() {
  engine::SceneObject* recorder = engine::SceneObject::Create("NoticeRecorder");
  // Added before Main, so that it can already listen when start-up sends its first notices.
  recorder_ = recorder->AddComponent<NoticeRecorder>();
  engine::SceneObject::Create("Main")->AddComponent<shell::Main>();
  engine::SceneObject::Create("GameManager");
  engine::SceneObject* canvas = engine::SceneObject::Create("Canvas", true);
  canvas->uiRect()->SetSizeDelta({1920, 1080});
  UiRoot("ViewContent", canvas->transform());
  UiRoot("LayerContent", canvas->transform());
  UiRoot("PopContent", canvas->transform());
  Step();
}

// Acts like closing and reopening the app: the scene and clock are new, but the package and data
// folders stay as the last run left them.
void BootTest::Restart() {
  player().Shutdown();
  shell::Uninstall();
  shell::VHConst::Reset();
  // The recorder belonged to the player just shut down, so the pointer must not be used until
  // Start() sets it again.
  recorder_ = nullptr;
  auto clock = std::make_unique<engine::ManualClock>();
  // The plain pointer is taken before ownership of the clock moves into the new player. The old
  // player is destroyed first, so two never exist together.
  clock_ = clock.get();
  player_.reset();
  player_ = std::make_unique<engine::Player>(std::move(clock), engine::UiFrameServices());
  shell::Install();
  shell::GameManager::initialize = false;
  Start();
}

void BootTest::Pump(float dt) {
  auto* threads = framework::Facade::Instance().GetManager<framework::ThreadManager>(shell::ManagerName::Thread);
  // Workers run in real time while the frames use a manual clock. Without this short wait, many
  // frames could pass before a worker got anything done, and RunUntil would use up its limit.
  if (recorder_ && threads && threads->pending() > 0) recorder_->WaitForWorker(5);
  Step(dt);
}

// The condition is tested before each frame and once more after the last, so success in the final
// frame still counts, and a limit of 0 only tests it.
bool BootTest::RunUntil(const std::function<bool()>& done, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Pump(dt);
  }
  return done();
}

bool BootTest::RunUntilStarted(int maxFrames, float dt) {
  return RunUntil([] { return shell::GameManager::initialize; }, maxFrames, dt);
}

framework::ThreadManager* BootTest::threads() const {
  return framework::Facade::Instance().GetManager<framework::ThreadManager>(shell::ManagerName::Thread);
}

shell::GameManager* BootTest::game() const {
  return framework::Facade::Instance().GetManager<shell::GameManager>(shell::ManagerName::Game);
}

engine::SceneObject* BootTest::prompt() const {
  engine::SceneObject* root = engine::SceneObject::FindWithTag("PopContent");
  engine::Transform* t = root ? root->transform()->Find("UpdateAskPopup") : nullptr;
  // Find can still return an object already marked destroyed, so a closed prompt is reported as
  // null.
  return t && !t->sceneObject()->IsDestroyed() ? t->sceneObject() : nullptr;
}

engine::SceneObject* BootTest::loadingPanel() const {
  engine::SceneObject* root = engine::SceneObject::FindWithTag("ViewContent");
  engine::Transform* t = root ? root->transform()->Find("ResourcesLoading") : nullptr;
  return t && !t->sceneObject()->IsDestroyed() ? t->sceneObject() : nullptr;
}

// A failed ASSERT leaves only this function, and the calling test carries on after it.
void BootTest::Press(const std::string& buttonPath) {
  engine::SceneObject* p = prompt();
  ASSERT_NE(p, nullptr) << "no update prompt";
  engine::Transform* t = p->transform()->Find(buttonPath);
  ASSERT_NE(t, nullptr) << buttonPath;
  auto* button = t->sceneObject()->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr) << buttonPath;
  EXPECT_TRUE(button->Press());
}

std::vector<std::string> BootTest::scriptOrder() const {
  auto* lua = framework::Facade::Instance().GetManager<framework::LuaManager>(shell::ManagerName::Lua);
  std::vector<std::string> names;
  if (!lua || !lua->state()) return names;
  for (auto& v : lua->state()->GetTable("order").SequencePart()) names.push_back(v.string());
  return names;
}

bool BootTest::DataExists(const std::string& name) const {
  std::error_code ec;
  // The error code form does not throw; a failed lookup counts as not there.
  return fs::exists(data.path() / "appcradle" / name, ec);
}

// ---- ContentUpdateTest -------------------------------------------------------

void ContentUpdateTest::SeedDataFolder(const Files& files, const std::string& version) {
  // Makes the data folder look like a finished install of the given version, with files, a
  // matching list and the stored version. Call it before Start().
  for (auto& [name, content] : files) data.Write("appcradle/" + name, content);
  data.Write("appcradle/files.txt", ListOf(files));
  engine::Preferences::SetString("version", version);
}

fs::file_time_type ContentUpdateTest::MTime(const std::string& name) const {
  return fs::last_write_time(data.path() / "appcradle" / name);
}

void ContentUpdateTest::Age(const std::string& name) {
  // A full day back makes any rewrite show in MTime(), even where file times are coarse.
  fs::last_write_time(data.path() / "appcradle" / name, fs::file_time_type::clock::now() - std::chrono::hours(24));
}

void ContentUpdateTest::StartUntilPrompt() {
  Start();
  ASSERT_TRUE(RunUntil([&] { return prompt() != nullptr; })) << "no update prompt";
}

void ContentUpdateTest::ExpectNoTemporaryFiles() const {
  for (auto& entry : fs::recursive_directory_iterator(data.path()))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
        << "temporary file left: " << entry.path();
}

std::vector<std::string> ContentUpdateTest::Downloads() const {
  std::vector<std::string> files;
  for (auto& r : server.requests())
    if (r != "1.0.0/files.txt") files.push_back(r.substr(r.find('/') + 1));
  return files;
}

}  // namespace boottest
