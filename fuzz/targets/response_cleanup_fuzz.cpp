// A response body as the scripts get it: the clean-up of escapes, plus
// signs and colour tags the server sends.
#include "shell/net/web_request/web_request_manager.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using shell::WebRequestManager;
  const std::string_view body = fuzz::Text(data, size);
  const std::string cleaned = WebRequestManager::CleanResponseText(body);
  // Decoding only ever shortens: every escape stands for fewer bytes.
  if (cleaned.size() > body.size()) fuzz::Fail("the clean-up made the body longer");
  if (WebRequestManager::FormDecode(body).size() > body.size()) fuzz::Fail("FormDecode made the text longer");
  fuzz::CheckLogLines();
  return 0;
}
