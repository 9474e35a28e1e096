/*
 * Builds the URLs of the subscribe and leave calls and checks and unpacks their JSON answers.
 * Parsing goes from the outer object inwards and stops at the first thing that does not fit,
 * handing back no value and a short reason that the client puts into its statuses. Text taken from
 * the service for display is first reduced to a single clipped line. Nothing here keeps state
 * between calls, so the functions can be used in any order.
 */
#include "sdk/pubsub/pubsub_protocol.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/utf8.h"
#include "sdk/pubsub/json_access.h"

namespace sdk::pubsub_protocol {
namespace {

std::string Base(const PubSubConfiguration& config) {
  return std::string(config.secure ? "https://" : "http://") + config.origin;
}

// Names are escaped before joining, so a comma inside a name is not taken for a separator: "a,b"
// and "c" give "a%2Cb,c".
std::string JoinEscaped(const std::vector<std::string>& channels) {
  std::string out;
  for (const auto& c : channels) {
    if (!out.empty()) out += ',';
    out += Escape(c);
  }
  return out;
}

// Time tokens stay text and are not converted; 20 digits is the most an unsigned 64-bit number
// needs.
bool IsDigits(const std::string& s) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsInt(const OrderedJson& v) { return v.is_number_integer() || v.is_number_unsigned(); }

// An integer that fits an int; false otherwise.
bool ToInt(const OrderedJson& v, int* out) {
  // Tested first because nlohmann/json counts unsigned numbers as integers too, and a large one
  // read as int64_t would wrap. 3000000000 is refused here.
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT32_MAX)) return false;
    *out = static_cast<int>(u);
    return true;
  }
  if (!v.is_number_integer()) return false;
  const auto i = v.get<int64_t>();
  if (i < INT32_MIN || i > INT32_MAX) return false;
  *out = static_cast<int>(i);
  return true;
}

// Returns false in every case, so a check can set its reason and leave in one statement; error may
// be null.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

std::nullopt_t Refuse(std::string* error, std::string why) {
  Fail(error, std::move(why));
  return std::nullopt;
}

// One entry of "m"; false and a reason when it is not a message envelope.
bool ReadMessage(const OrderedJson& m, size_t index, MessageResult* out, std::string* error) {
  const std::string which = "message " + std::to_string(index + 1);
  if (!m.is_object()) return Fail(error, which + " is not an object");
  auto c = m.find("c");
  if (c == m.end() || !c->is_string() || c->get<std::string>().empty()) return Fail(error, which + " has no channel");
  auto d = m.find("d");
  // Only a missing "d" is refused; a payload of JSON null is a valid message.
  if (d == m.end()) return Fail(error, which + " has no payload");
  out->channel = c->get<std::string>();
  out->payload = JsonAccess::Wrap(*d);
  if (auto b = m.find("b"); b != m.end()) {
    if (!b->is_string()) return Fail(error, which + " has a channel group that is not text");
    out->subscription = b->get<std::string>();
  }
  if (auto i = m.find("i"); i != m.end()) {
    if (!i->is_string()) return Fail(error, which + " has a publisher that is not text");
    out->publisher = i->get<std::string>();
  }
  // Null counts as absent here, whereas a null "b" or "i" is refused as not being text.
  if (auto e = m.find("e"); e != m.end() && !e->is_null()) {
    if (!ToInt(*e, &out->messageType)) return Fail(error, which + " has a type that is not a number");
  }
  if (auto p = m.find("p"); p != m.end()) {
    // For a non-object, t is only a placeholder; the condition below tests is_object() first and
    // so does not dereference it.
    auto t = p->is_object() ? p->find("t") : p->end();
    if (!p->is_object() || t == p->end() || !t->is_string() || !IsDigits(t->get<std::string>()))
      return Fail(error, which + " has a publish time token that is not digits");
    out->timetoken = t->get<std::string>();
  }
  return true;
}

}  // namespace

// Works on bytes, so each byte of a UTF-8 character is escaped by itself: "é" becomes "%C3%A9".
// The loop variable is unsigned to keep the shift and the table index from going negative.
std::string Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

std::string SubscribeUrl(const PubSubConfiguration& config, const std::vector<std::string>& channels,
                         const std::string& timetoken, std::optional<int> region) {
  std::string url = Base(config) + "/v2/subscribe/" + Escape(config.subscribeKey) + "/" + JoinEscaped(channels) +
                    "/0?tt=" + Escape(timetoken);
  // A region belongs to a time token from an earlier answer, so the handshake with "0" goes
  // without one.
  if (timetoken != "0" && region) url += "&tr=" + std::to_string(*region);
  url += "&uuid=" + Escape(config.userId);
  url += "&heartbeat=" + std::to_string(config.presenceTimeout);
  url += "&pnsdk=" + Escape(kSdkName);
  return url;
}

std::string LeaveUrl(const PubSubConfiguration& config, const std::vector<std::string>& channels) {
  return Base(config) + "/v2/presence/sub-key/" + Escape(config.subscribeKey) + "/channel/" + JoinEscaped(channels) +
         "/leave?uuid=" + Escape(config.userId) + "&pnsdk=" + Escape(kSdkName);
}

std::optional<SubscribeAnswer> ParseSubscribeAnswer(std::string_view body, std::string* error) {
  auto parsed = ParseJson(body, error);
  if (!parsed) return std::nullopt;
  const OrderedJson& root = *parsed;
  if (!root.is_object()) return Refuse(error, "not a JSON object");
  SubscribeAnswer answer;
  auto t = root.find("t");
  if (t == root.end() || !t->is_object()) return Refuse(error, "no time token");
  auto tt = t->find("t");
  if (tt == t->end() || !tt->is_string() || !IsDigits(tt->get<std::string>())) return Refuse(error, "no time token");
  answer.timetoken = tt->get<std::string>();
  if (auto r = t->find("r"); r != t->end() && !r->is_null()) {
    if (!IsInt(*r) || !ToInt(*r, &answer.region)) return Refuse(error, "a region that is not a number");
  }
  auto m = root.find("m");
  if (m == root.end() || !m->is_array()) return Refuse(error, "no message list");
  answer.messages.reserve(m->size());
  for (size_t i = 0; i < m->size(); ++i) {
    MessageResult message;
    // One bad entry refuses the whole answer. The client then keeps its old time token, so a retry
    // asks for the same messages again.
    if (!ReadMessage((*m)[i], i, &message, error)) return std::nullopt;
    answer.messages.push_back(std::move(message));
  }
  return answer;
}

std::optional<std::string> ParseLeaveAnswer(std::string_view body, int* status, std::string* error) {
  auto parsed = ParseJson(body, error);
  if (!parsed) return std::nullopt;
  const OrderedJson& root = *parsed;
  if (!root.is_object()) return Refuse(error, "not a JSON object");
  auto s = root.find("status");
  int code = 0;
  if (s == root.end() || !ToInt(*s, &code)) return Refuse(error, "no status");
  // Stored before the check for 200, so that on failure the caller can tell a refusal by the
  // service from an unreadable body, which leaves status untouched.
  if (status) *status = code;
  auto msg = root.find("message");
  std::string message = msg != root.end() && msg->is_string() ? msg->get<std::string>() : std::string();
  if (code != 200) return Refuse(error, message.empty() ? "status " + std::to_string(code) : OneLine(message));
  return OneLine(message);
}

// Prefers the "message" of a JSON error body. A body that does not parse, such as an HTML page, or
// an empty message gives the fallback.
std::string ErrorText(std::string_view body, std::string_view fallback) {
  std::string ignored;
  if (auto parsed = ParseJson(body, &ignored); parsed && parsed->is_object()) {
    auto msg = parsed->find("message");
    if (msg != parsed->end() && msg->is_string() && !msg->get<std::string>().empty())
      return OneLine(msg->get<std::string>());
  }
  return OneLine(fallback);
}

std::string OneLine(std::string_view text, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  for (size_t i = 0; i < text.size();) {
    const auto u = static_cast<unsigned char>(text[i]);
    // A lead byte counts only with its continuation bytes; otherwise the
    // bytes after it (a line feed, say) are read on their own.
    const size_t n = std::max<size_t>(1, engine::utf8::SequenceLength(text, i));
    // With a limit of 4, "abcé" (5 bytes) is cut to "abc", not in the middle of the last
    // character.
    if (out.size() + n > maxBytes) break;  // clipped at a character boundary
    const bool c1 = n == 2 && u == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;  // U+0080..U+009F
    // Control characters become one space each, so "a\r\nb" ends up with two spaces and the text
    // cannot break a log line.
    if (n == 1) out += u < 0x20 || u == 0x7f ? ' ' : static_cast<char>(u);
    else if (c1) out += ' ';
    else out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace sdk::pubsub_protocol
