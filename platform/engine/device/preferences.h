#pragma once
// The preference store: typed key -> value pairs kept in one JSON file of the
// persistent data folder ("playerprefs.json"), so ints, floats and strings
// read back as what they were.
//
// Until Configure names a folder the store lives in memory only. Save writes
// atomically (a temporary file in the same folder, flushed, then renamed over
// the old one), so a crash leaves either the old or the new file. A file that
// cannot be read as a store is logged once, moved aside as "<file>.corrupt"
// (never deleted) and the store starts empty.
//
// A getter for a key that holds another type returns the default, as the
// engine's store does. Thread-safe.
#include <string>
#include <string_view>

namespace engine {

class Preferences {
 public:
  static constexpr const char* kFileName = "playerprefs.json";

  static void SetInt(std::string_view key, int value);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes the store if it changed since it was loaded or last saved; false
  // (and an error logged) when the file could not be written.
  static bool Save();

  // Saves the store of the previous folder (if any), then loads the store of
  // `folder` (created on the first save when missing).
  static void Configure(const std::string& folder);
  // Saves, then forgets every value and the folder (back to memory only).
  static void Shutdown();
  // The store's file ("" while memory only).
  static std::string filePath();
};

}  // namespace engine
