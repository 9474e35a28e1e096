// The chat service's answers as the pub/sub client reads them: the
// subscribe answer, the leave answer and the text a failed answer explains
// itself with. Every reason is one short line.
#include "sdk/pubsub/pubsub_protocol.h"
#include "support/fuzz_support.h"

namespace {
void ExpectOneLine(const std::string& text, const char* what) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) fuzz::Fail(std::string(what) + " holds a control character: " + text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace protocol = sdk::pubsub_protocol;
  const std::string_view body = fuzz::Text(data, size);

  std::string error;
  if (auto answer = protocol::ParseSubscribeAnswer(body, &error)) {
    if (answer->timetoken.empty() || answer->timetoken.find_first_not_of("0123456789") != std::string::npos)
      fuzz::Fail("an accepted time token is not decimal digits: " + answer->timetoken);
  } else if (error.empty()) {
    fuzz::Fail("a refused subscribe answer has no reason");
  }
  ExpectOneLine(error, "the subscribe reason");

  error.clear();
  int status = 0;
  if (!protocol::ParseLeaveAnswer(body, &status, &error) && error.empty())
    fuzz::Fail("a refused leave answer has no reason");
  ExpectOneLine(error, "the leave reason");

  const std::string explained = protocol::ErrorText(body, "no answer");
  ExpectOneLine(explained, "ErrorText");
  if (explained.size() > 200) fuzz::Fail("ErrorText is not clipped");
  ExpectOneLine(protocol::OneLine(body, 64), "OneLine");
  fuzz::CheckLogLines();
  return 0;
}
