// The content file list ("files.txt") as the update downloads it: the whole
// list check, every line read as an entry, and the error line for a bad one.
#include "shell/boot/file_list.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shell;
  const std::string_view text = fuzz::Text(data, size);
  (void)FileList::ListProblem(text);
  (void)FileList::IsText(text);
  size_t number = 0;
  for (const std::string& line : FileList::Lines(text)) {
    ++number;
    if (line.find('\n') != std::string::npos) fuzz::Fail("a line holds a line feed");
    for (bool trimName : {false, true}) {
      std::string why;
      auto entry = FileList::ParseLine(line, trimName, &why);
      if (!entry) {
        const std::string error = FileList::LineError("files.txt", number, why, line);
        if (error.find_first_of("\r\n") != std::string::npos) fuzz::Fail("an error line spans lines");
        continue;
      }
      if (entry->md5.size() != 32 || entry->name.empty()) fuzz::Fail("an accepted entry is not whole");
      const std::string refusal = FileList::Refusal(entry->name);
      if (refusal.empty() && !FileList::IsSafeName(entry->name)) fuzz::Fail("an unsafe name may be written");
      const std::string url = FileList::EscapeUrlPath(entry->name);
      if (url.find_first_of(" ?#\\") != std::string::npos) fuzz::Fail("an escaped URL path keeps a delimiter");
    }
  }
  fuzz::CheckLogLines();
  return 0;
}
