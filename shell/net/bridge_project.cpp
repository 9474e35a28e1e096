#include "shell/net/bridge_project.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/atomic_file.h"
#include "engine/device/android_java.h"
#include "engine/device/application.h"
#include "engine/device/device_info.h"
#include "engine/log.h"
#include "shell/common/util.h"
#include "shell/net/aes256_tool.h"
#include "shell/net/vh_const.h"

namespace shell {
namespace {

engine::JavaObjectRef CurrentActivity() {
  return engine::JavaClass(engine::AndroidBridge::kPlayerClass).GetStatic<engine::JavaObjectRef>("currentActivity");
}

// The last line as a text file's lines are counted: "\n", "\r\n" and "\r"
// end a line, and a final line ending opens no new line.
std::string LastLine(const std::string& text) {
  // "a\r\nb\n" gives "b", while "a\n\n" gives "" because its second line is empty.
  std::string last;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) end = text.size();
    last = text.substr(i, end - i);
    // Steps over the "\n" of a "\r\n" pair. Otherwise it would count as an empty line of its own,
    // and "a\r\n" would give "" in place of "a".
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    i = end + 1;
  }
  return last;
}

// Reads a whole file; the error text is set when it cannot.
bool ReadText(const std::string& path, std::string* text, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *error = path + ": Is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream ss;
  // With an empty file this sets the fail bit on `ss`, not on `in`, so an empty file still counts
  // as read and gives "".
  ss << in.rdbuf();
  if (in.bad()) {
    *error = path + ": read error";
    return false;
  }
  *text = ss.str();
  return true;
}

// Keeps an identifier file that no longer deciphers, under a name of its own.
void KeepAside(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string aside = path + ".corrupt";
  // Takes the first free name, so earlier copies stay: ".corrupt", then ".corrupt.1", then
  // ".corrupt.2".
  for (int n = 1; fs::exists(aside, ec); ++n) aside = path + ".corrupt." + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    engine::Log::Error("Could not keep the unreadable client identifier file aside: " + path);
    return;
  }
  engine::Log::Warning("The unreadable client identifier file was kept as " + aside);
}

std::string NewDvID(const std::string& path) {
  const std::string seconds = std::to_string(Util::GetTime() / 1000);
  const std::string id = Util::md5(engine::DeviceInfo::deviceUniqueIdentifier() + seconds);
  const std::string key = VHConst::KEYCHAIN_KEY();

  std::string old, error;
  if (ReadText(path, &old, &error)) {
    const std::string line = LastLine(old);
    if (!line.empty() && !AES256Tool::Decrypt(line, key)) KeepAside(path);
  }
  // An empty file makes the next read start over with a new identifier.
  const std::string content = AES256Tool::Encrypt(id, key).value_or("");
  // Readable by the owner only.
  engine::FileWriteOptions ownerOnly;
  ownerOnly.mode = 0600;
  engine::FileWriteError failure;
  if (!engine::WriteFileAtomically(path, content, &failure, ownerOnly))
    engine::Log::Error("Could not write the client identifier file " + path + ": " + failure.reason);
  return id;
}

std::optional<std::string> DvID(const std::string& path) {
  const std::string text = BridgeProject::fileToString(path);
  // A missing file and an empty last line both arrive here as "", so a first run makes its
  // identifier on this path. A line that fails to decipher gives nullopt and leaves the file
  // untouched.
  if (text.empty()) return NewDvID(path);
  auto id = AES256Tool::Decrypt(text, VHConst::KEYCHAIN_KEY());
  if (!id) engine::Log::Error("The client identifier file does not decipher: " + path);
  return id;
}

// Writes the 16 raw digest bytes, not hex text, into the caller's array.
void Md5(std::string_view text, unsigned char out[16]) {
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), out, &len, EVP_md5(), nullptr);
}

}  // namespace

std::string BridgeProject::AndroidDvIDPath() { return Util::DataPath() + kIdentifierFileName; }
std::string BridgeProject::DebugDvIDPath() { return engine::Application::dataPath() + "/" + kIdentifierFileName; }

std::optional<std::string> BridgeProject::AndroidDvID() { return DvID(AndroidDvIDPath()); }
std::string BridgeProject::NewAndroidDvID() { return NewDvID(AndroidDvIDPath()); }
std::optional<std::string> BridgeProject::DebugDvID() { return DvID(DebugDvIDPath()); }
std::string BridgeProject::NewDebugDvID() { return NewDvID(DebugDvIDPath()); }

std::optional<std::string> BridgeProject::AndroidAdID() {
  const std::string androidId = GetAndroidID();
  if (androidId.empty()) return std::nullopt;
  unsigned char a[16], b[16];
  Md5(androidId, a);
  Md5(engine::Application::identifier(), b);
  const unsigned long first = static_cast<unsigned long>(a[0]) | static_cast<unsigned long>(a[1]) << 8 |
                              static_cast<unsigned long>(a[2]) << 16 | static_cast<unsigned long>(a[3]) << 24;
  const unsigned second = static_cast<unsigned>(a[4]) | static_cast<unsigned>(a[5]) << 8;
  const unsigned third = static_cast<unsigned>(a[6]) | static_cast<unsigned>(a[7]) << 8;
  char out[37];
  std::snprintf(out, sizeof out, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", first, second, third, b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7]);
  return std::string(out, 36);
}

std::string BridgeProject::fileToString(const std::string& filePath) {
  std::string text, error;
  if (!ReadText(filePath, &text, &error)) {
    engine::Log::Info("The file could not be read:");
    engine::Log::Info(error);
    return {};
  }
  return LastLine(text);
}

void BridgeProject::Copy(const std::string& text) {
  // The class name starts with the package name, so the helper class must carry the application's
  // own identifier.
  engine::JavaObject helper(engine::Application::identifier() + engine::AndroidBridge::kClipboardHelperSuffix);
  engine::JavaObjectRef activity = CurrentActivity();
  if (!activity) {
    engine::Log::Error("activity is null");
    return;
  }
  helper.Call("copyTextToClipboard", {activity, text});
}

std::string BridgeProject::GetAndroidID() {
  engine::JavaObjectRef activity = CurrentActivity();
  // The empty text makes AndroidAdID return nullopt.
  if (!activity) return {};
  engine::JavaObjectRef resolver = activity->Call<engine::JavaObjectRef>("getContentResolver");
  return engine::JavaClass(engine::AndroidBridge::kSecureSettingsClass)
      .CallStatic<std::string>("getString", {resolver, "android_id"});
}

}  // namespace shell
