#include "shell/common/util.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/codec.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"

namespace shell {
namespace {

using engine::codec::HexEncode;

struct MdDeleter {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string Digest(const EVP_MD* md, std::string_view data, bool upper) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
  return HexEncode(out, len, upper);
}

// Converts a loose value to a double; nullopt for text that is no number.
std::optional<double> ToNumber(const Loose& o) {
  if (std::holds_alternative<std::monostate>(o)) return 0.0;
  if (auto* b = std::get_if<bool>(&o)) return *b ? 1.0 : 0.0;
  if (auto* i = std::get_if<int64_t>(&o)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&o)) return *d;
  const std::string& s = std::get<std::string>(o);
  const char* begin = s.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return v;
}

template <class Int>
Int RoundToInteger(const Loose& o) {
  if (auto* i = std::get_if<int64_t>(&o)) {
    if (*i < std::numeric_limits<Int>::min() || *i > std::numeric_limits<Int>::max()) return 0;
    return static_cast<Int>(*i);
  }
  const auto v = ToNumber(o);
  if (!v || !std::isfinite(*v)) return 0;
  const double r = std::nearbyint(*v);  // default rounding mode: ties to even
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max()))
    return 0;
  return static_cast<Int>(r);
}

// A text with a NUL byte names no file: the system call would see only the
// part before it.
bool HasNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }
}  // namespace

std::optional<std::string> Util::GetParentDir(const std::string& dir, int lv) {
  std::error_code ec;
  if (lv < 0 || dir.empty() || HasNul(dir) || !std::filesystem::is_directory(dir, ec)) return std::nullopt;
  std::filesystem::path p = std::filesystem::absolute(dir, ec);
  if (ec) return std::nullopt;
  p = p.lexically_normal();
  if (!p.has_filename()) p = p.parent_path();  // "a/b/" reads as "a/b"
  // Each level drops one name; at the root the remaining ".." change
  // nothing, so a huge `lv` stops there.
  for (int i = 0; i < lv && p.has_relative_path(); ++i) p = p.parent_path();
  std::string out = p.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string Util::GetFileText(const std::string& path) {
  if (HasNul(path)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Util::md5(std::string_view source) { return Digest(EVP_md5(), source, false); }

std::string Util::md5file(const std::string& path) {
  if (HasNul(path)) throw std::runtime_error("md5file() fail, error:the path contains a NUL byte");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("md5file() fail, error:" + std::string(std::strerror(errno)) + ": " + path);
  auto fail = [&](const char* why) -> std::runtime_error {
    const std::string text = "md5file() fail, error:" + std::string(why) + ": " + path;
    ::close(fd);
    return std::runtime_error(text);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fail(std::strerror(errno));
  // One fetched MD5 and one context per thread: a refresh hashes thousands
  // of small files, and fetching and allocating per file is a good part of
  // the cost of a small one.
  static const std::unique_ptr<EVP_MD, MdDeleter> md5(EVP_MD_fetch(nullptr, "MD5", nullptr));
  thread_local const std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!md5 || !ctx || !EVP_DigestInit_ex2(ctx.get(), md5.get(), nullptr)) throw fail("MD5 is not available");
  // Large files are hashed through fixed windows of the mapped file (no copy,
  // never more than one window mapped); small ones are read, which costs less
  // than mapping, faulting in and unmapping a few pages.
  constexpr off_t kWindow = off_t{16} << 20;
  constexpr off_t kReadBelow = off_t{1} << 20;
  const off_t size = st.st_size;
  bool mapped = S_ISREG(st.st_mode) && size >= kReadBelow;
  for (off_t at = 0; mapped && at < size; at += kWindow) {
    const size_t len = static_cast<size_t>(std::min(kWindow, size - at));
    void* view = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, at);
    if (view == MAP_FAILED) {
      if (at != 0) throw fail(std::strerror(errno));
      mapped = false;  // not mappable: read it instead
      break;
    }
    EVP_DigestUpdate(ctx.get(), view, len);
    ::munmap(view, len);
  }
  if (!mapped) {
    constexpr size_t kChunk = 1 << 16;  // stays in the cache between the copy and the hash
    thread_local std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk]);
    for (;;) {
      const ssize_t n = ::read(fd, buf.get(), kChunk);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        throw fail(std::strerror(errno));
      }
      EVP_DigestUpdate(ctx.get(), buf.get(), static_cast<size_t>(n));
    }
  }
  ::close(fd);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), out, &len);
  return HexEncode(out, len);
}

std::string Util::sha256(std::string_view data) { return Digest(EVP_sha256(), data, true); }

std::string Util::userIdHash(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr);
  std::string text = "<";
  for (unsigned int i = 0; i < len; ++i) {
    text += HexEncode(out + i, 1);
    if (i != 0 && i + 1 != len && (i + 1) % 4 == 0) text += ' ';
  }
  return text + ">";
}

std::string Util::base64Encode(std::string_view str) { return engine::codec::Base64UrlEncode(str); }

// Laxer than the codec: any number of "=" may end the text, and a last group
// of one character (no whole byte in it) is checked and dropped.
std::optional<std::string> Util::base64Decode(std::string_view str, int inputLength) {
  if (str.empty() || inputLength < 0 || inputLength % 4 != 0 || static_cast<size_t>(inputLength) > str.size())
    return std::nullopt;
  std::string_view in = str.substr(0, inputLength);
  while (!in.empty() && in.back() == '=') in.remove_suffix(1);
  std::string text(in);
  const bool loneLast = text.size() % 4 == 1;
  if (loneLast) text += 'A';
  text.append((4 - text.size() % 4) % 4, '=');
  auto out = engine::codec::Base64Decode(text);
  if (out && loneLast) out->pop_back();
  return out;
}

int64_t Util::GetTime() { return engine::Time::UtcMillis(); }

int64_t Util::GetTimeZoneOffset() {
  const std::time_t now = static_cast<std::time_t>(engine::Time::UtcMillis() / 1000);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff / 3600;  // truncates: +05:30 gives 5, -03:30 gives -3
}

std::string Util::FormatTimestampYMDHMSLosAngeles(int64_t timestamp) {
  const std::time_t shifted = static_cast<std::time_t>(timestamp - 8 * 3600);
  std::tm t{};
  gmtime_r(&shifted, &t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d     %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

int32_t Util::Int(const Loose& o) { return RoundToInteger<int32_t>(o); }
int64_t Util::Long(const Loose& o) { return RoundToInteger<int64_t>(o); }

float Util::Float(const Loose& o) {
  const auto v = ToNumber(o);
  if (!v || !std::isfinite(static_cast<float>(*v))) return 0.f;
  const double single = static_cast<float>(*v);  // through single precision first, as a float field would
  return static_cast<float>(std::nearbyint(single * 100.0) / 100.0);
}

int Util::Random(int min, int max) { return engine::Random::Range(min, max); }

float Util::Random(float min, float max) { return engine::Random::Range(min, max); }

std::string Util::Uid(std::string_view uid) {
  const size_t at = uid.rfind('_');
  return std::string(at == std::string_view::npos ? uid : uid.substr(at + 1));
}

std::string Util::GetSubscriptsStar(std::string_view ori) { return std::string(ori) + "\v*"; }

engine::SceneObject* Util::Child(engine::SceneObject* node, std::string_view path) {
  return engine::IsNull(node) ? nullptr : Child(node->transform(), path);
}

engine::SceneObject* Util::Child(engine::Transform* node, std::string_view path) {
  if (engine::IsNull(node)) return nullptr;
  engine::Transform* t = node->Find(path);
  return t ? t->sceneObject() : nullptr;
}

engine::SceneObject* Util::Peer(engine::SceneObject* node, std::string_view path) {
  return engine::IsNull(node) ? nullptr : Peer(node->transform(), path);
}

engine::SceneObject* Util::Peer(engine::Transform* node, std::string_view path) {
  if (engine::IsNull(node) || !node->parent()) return nullptr;
  return Child(node->parent(), path);
}

void Util::ClearChild(engine::Transform* transform) {
  if (engine::IsNull(transform)) return;
  for (int i = transform->childCount() - 1; i >= 0; --i) engine::Object::Destroy(transform->GetChild(i)->sceneObject());
}

void Util::Log(std::string_view str) { engine::Log::Info(str); }
void Util::LogWarning(std::string_view str) { engine::Log::Warning(str); }
void Util::LogError(std::string_view str) { engine::Log::Error(str); }

}  // namespace shell
