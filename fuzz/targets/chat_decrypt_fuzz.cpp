// Chat texts from the service: the chat server's cipher (PubnubUtil.Decrypt)
// and the SDK's standard one, with fixed and random IVs. Refusals are the
// documented exceptions; the standard cipher reads back what it wrote.
#include <stdexcept>

#include "engine/utf8.h"
#include "sdk/pubsub/message_crypto.h"
#include "shell/net/pubnub_util.h"
#include "support/fuzz_support.h"

namespace {
constexpr const char* kKey = "fuzz-chat-key-0123456789abcdefgh";  // 32 ASCII characters

bool IsValidUtf8(std::string_view s) { return engine::utf8::IsValid(s); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keySet = (shell::PubnubUtil::SetCHAT_ENCRYPTION_KEY(kKey), true);
  (void)keySet;
  const std::string_view text = fuzz::Text(data, size);

  try {
    if (!IsValidUtf8(shell::PubnubUtil::Decrypt(text))) fuzz::Fail("Decrypt gave text that is not UTF-8");
  } catch (const std::invalid_argument&) {
  } catch (const shell::DecryptError&) {
  }

  static const sdk::MessageCrypto fixedIv(kKey, false);
  static const sdk::MessageCrypto randomIv(kKey, true);
  for (const auto* crypto : {&fixedIv, &randomIv}) {
    try {
      (void)crypto->Decrypt(text);
    } catch (const sdk::CryptoError&) {
    }
  }

  if (!IsValidUtf8(engine::utf8::ToValid(text))) fuzz::Fail("ToValid gave text that is not UTF-8");
  const std::string escaped = sdk::MessageCrypto::EscapeNonAscii(text);
  for (unsigned char c : escaped)
    if (c > 127) fuzz::Fail("EscapeNonAscii left a byte above 127");
  if (!text.empty() && fixedIv.Decrypt(fixedIv.Encrypt(text)) != escaped)
    fuzz::Fail("the standard cipher does not read back what it wrote");
  fuzz::CheckLogLines();
  return 0;
}
