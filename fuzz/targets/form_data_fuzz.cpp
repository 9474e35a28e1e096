// A request body as the pipeline splits it into form fields (GetFormData)
// and encodes them for the wire.
#include <stdexcept>

#include "shell/net/web_request/web_request_manager.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using shell::WebRequestManager;
  const std::string_view text = fuzz::Text(data, size);

  try {
    const auto fields = WebRequestManager::GetFormData(text);
    // What the wire carries is read back as the same values.
    const auto again = WebRequestManager::GetFormData(WebRequestManager::EncodeForm(fields));
    if (again.size() != fields.size()) fuzz::Fail("the encoded form has another number of fields");
    for (size_t i = 0; i < fields.size(); ++i)
      if (again[i].second != fields[i].second) fuzz::Fail("an encoded value reads back changed");
  } catch (const std::invalid_argument&) {
    // a piece without "=": refused with its one line
  }
  // Any value survives escaping.
  const auto one = WebRequestManager::GetFormData("v=" + WebRequestManager::StringEscapeURL(text));
  if (one.size() != 1 || one[0].second != text) fuzz::Fail("an escaped value reads back changed");
  fuzz::CheckLogLines();
  return 0;
}
