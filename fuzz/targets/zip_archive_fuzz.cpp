// A zip archive from outside (a bundle, a zipped package): listed and every
// entry read, from memory and from a file, as the package reader opens it.
#include <fstream>

#include "engine/assets/package.h"
#include "engine/assets/zip_archive.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto reader = engine::zipio::ZipReader::OpenMemory(bytes, &error)) {
    for (const std::string& entry : reader->files()) {
      std::string why;
      if (!reader->Read(entry, &why) && why.empty()) fuzz::Fail("an unread entry has no reason");
    }
  } else if (error.empty()) {
    fuzz::Fail("a refused archive has no reason");
  }

  static const std::string path = fuzz::TempFolder() + "/package.zip";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
  error.clear();
  if (auto package = engine::Package::Open(path, &error)) {
    for (const std::string& entry : package->List(""))
      if (!engine::Package::IsValidEntryName(entry)) fuzz::Fail("the package lists an entry it would refuse: " + entry);
    for (const std::string& entry : package->List("")) (void)package->Read(entry, &error);
  } else if (error.empty() || error.find_first_of("\r\n") != std::string::npos) {
    fuzz::Fail("a refused package does not say why in one line: " + error);
  }
  fuzz::CheckLogLines();
  return 0;
}
