#pragma once
// The client identifier and device text sent with every request, and the
// Android calls the shell makes.
//
// The client identifier ("dvId") is 32 lower-case hex digits, made once per
// installation and kept enciphered (AES-256-ECB, PKCS7, key
// VHConst::KEYCHAIN_KEY) as one Base64 line in Util::DataPath() +
// "test-test.plist". It is read back, never cached, on every request. A file
// that no longer deciphers is left as it is: AndroidDvID() then gives
// nothing, and only an explicit NewAndroidDvID() replaces it (keeping the
// old file aside as "test-test.plist.corrupt"), since a new identifier is a
// new player for the server. Neither the identifier nor the file's content
// is ever logged.
#include <optional>
#include <string>

namespace shell {

class BridgeProject {
 public:
  static constexpr const char* kIdentifierFileName = "test-test.plist";

  static std::optional<std::string> GetDvId() { return AndroidDvID(); }
  // Read from the identifier file, or made (and stored) when the file holds
  // nothing. nullopt when the file's content does not decipher.
  static std::optional<std::string> AndroidDvID();
  // Makes a new identifier from the device's unique identifier and the
  // clock, stores it and returns it.
  static std::string NewAndroidDvID();
  // The same pair for desktop runs, with the file in the application's own
  // install data path.
  static std::optional<std::string> DebugDvID();
  static std::string NewDebugDvID();

  static std::string AndroidDvIDPath();  // Util::DataPath() + "test-test.plist"
  static std::string DebugDvIDPath();    // Application::dataPath() + "/test-test.plist"

  static std::optional<std::string> GetAdId() { return AndroidAdID(); }
  // 36 characters shaped like a GUID (8-4-4-4-12 upper-case hex digits),
  // derived from the Android ID and the package name; nullopt when the
  // device reports no Android ID.
  static std::optional<std::string> AndroidAdID();
  static bool GetAdEnabled() { return false; }
  // "" when the bridge has no activity or no Android ID.
  static std::string GetAndroidID();

  // The file's last line; "" when it has no lines or cannot be read (logged).
  static std::string fileToString(const std::string& filePath);
  // Puts the text on the Android clipboard through the application's helper class.
  static void Copy(const std::string& text);
};

}  // namespace shell
