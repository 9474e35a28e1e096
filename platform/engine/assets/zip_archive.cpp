/*
 * Reads entries out of zip archives through libzip, and packs a map of names and bytes into a new
 * archive in memory. A reader is opened from a path or from bytes and lists its file names once;
 * later lookups use that index, and only unpacking goes back to libzip, under a mutex. Size and
 * ratio caps are settled before an entry is unpacked, and the unpacked length must match the
 * recorded one. Opening, reading and writing report failure as null or nullopt, with a reason if
 * the caller passed an error string.
 */
#include "engine/assets/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>

#include "engine/assets/asset_limits.h"

namespace engine::zipio {

// Owns the libzip archive. zip_discard closes it without writing anything back, and this also runs
// when Init fails and the half-built reader is dropped.
struct ZipReader::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    if (archive) zip_discard(archive);
  }
};

namespace {
std::string ErrorText(zip_error_t* e) { return zip_error_strerror(e); }
std::string ErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // The text belongs to the error object, so it is copied into a string before zip_error_fini
  // releases it.
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}
}  // namespace

// Defined here because destroying handle_ needs the full Handle, which the header only declares.
ZipReader::~ZipReader() = default;

std::unique_ptr<ZipReader> ZipReader::OpenFile(const std::string& path, std::string* error) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) {
    if (error) *error = ErrorText(code);
    return nullptr;
  }
  std::unique_ptr<ZipReader> reader(new ZipReader());
  reader->handle_ = std::make_unique<Handle>();
  reader->handle_->archive = archive;
  if (!reader->Init(error)) return nullptr;
  return reader;
}

std::unique_ptr<ZipReader> ZipReader::OpenMemory(std::string bytes, std::string* error) {
  std::unique_ptr<ZipReader> reader(new ZipReader());
  // The source below points into this string without copying it, and its 0 argument tells libzip
  // not to free the buffer, so memory_ must stay unchanged while the archive is open.
  reader->memory_ = std::make_shared<std::string>(std::move(bytes));
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* source = zip_source_buffer_create(reader->memory_->data(), reader->memory_->size(), 0, &e);
  if (!source) {
    if (error) *error = ErrorText(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
  if (!archive) {
    if (error) *error = ErrorText(&e);
    // A failed open leaves the source with the caller. After a successful one the archive owns it,
    // and zip_discard releases it.
    zip_source_free(source);
    zip_error_fini(&e);
    return nullptr;
  }
  zip_error_fini(&e);
  reader->handle_ = std::make_unique<Handle>();
  reader->handle_->archive = archive;
  if (!reader->Init(error)) return nullptr;
  return reader;
}

bool ZipReader::Init(std::string* error) {
  zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
  if (count < 0) {
    if (error) *error = "cannot list the archive";
    return false;
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(handle_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) continue;
    std::string n = name;
    if (n.empty() || n.back() == '/') continue;
    // The first entry of a name wins: with a.txt at positions 0 and 3, index_ keeps 0 and files_
    // lists the name once.
    if (index_.emplace(n, i).second) files_.push_back(std::move(n));
  }
  return true;
}

bool ZipReader::Exists(const std::string& entry) const { return index_.count(entry) > 0; }

std::optional<std::string> ZipReader::Read(const std::string& entry, std::string* error) const {
  auto it = index_.find(entry);
  if (it == index_.end()) {
    if (error) *error = "no such entry";
    return std::nullopt;
  }
  // index_ does not change after Init, so the lookup above needs no lock. The archive handle is
  // shared and has state of its own, so a read holds the lock from the stat to the last byte.
  std::lock_guard lock(mutex_);
  zip_t* archive = handle_->archive;
  auto index = static_cast<zip_uint64_t>(it->second);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    if (error) *error = ErrorText(zip_get_error(archive));
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) {
    if (error) *error = ErrorText(zip_get_error(archive));
    return std::nullopt;
  }
  // The size is the archive's word: memory grows with what is really read,
  // so a header that claims gigabytes costs nothing until the bytes exist.
  // What the archive says is also what it must hold (checked below), so the
  // caps are decided before anything is unpacked.
  const AssetLimits limits = AssetLimits::Current();
  const uint64_t maxBytes = std::min<uint64_t>(limits.maxZipEntryBytes, kMaxEntryBytes);
  if (st.size > maxBytes) {
    zip_fclose(file);
    if (error) *error = "entry is larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  // Dividing avoids the overflow that multiplying comp_size could bring. The quotient drops its
  // fraction: at a ratio of 100, 10 packed bytes may claim 1,099 (quotient 10) but not 1,100
  // (quotient 11), if sizes that small were not exempt through kRatioFreeBytes.
  if (st.size > AssetLimits::kRatioFreeBytes && (st.valid & ZIP_STAT_COMP_SIZE) &&
      st.size / limits.maxZipRatio > st.comp_size) {
    zip_fclose(file);
    if (error)
      *error = "entry unpacks from " + std::to_string(st.comp_size) + " to " + std::to_string(st.size) +
               " bytes, more than " + std::to_string(limits.maxZipRatio) + " times its packed size";
    return std::nullopt;
  }
  const auto expected = static_cast<size_t>(st.size);
  std::string out;
  out.reserve(std::min<size_t>(expected, kFirstReadBytes));
  bool failed = false;
  char chunk[64 * 1024];
  // One byte past the size is asked for, so that a longer entry is noticed
  // and reading to the end lets libzip check the CRC.
  while (out.size() <= expected) {
    // For a size of 100,000 the requests can be 65,536, then 34,465, which yields 34,464, then 1,
    // which meets the end and returns 0. The + 1 cannot overflow, because the size was capped at 1
    // GiB above.
    const size_t want = std::min(sizeof chunk, expected + 1 - out.size());
    const zip_int64_t n = zip_fread(file, chunk, want);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  if (failed) {
    // The error is held by the open file, so its text is taken before zip_fclose.
    if (error) *error = ErrorText(zip_file_get_error(file));
    zip_fclose(file);
    return std::nullopt;
  }
  zip_fclose(file);
  if (out.size() != expected) {
    if (error)
      *error =
          out.size() < expected ? "entry is shorter than the archive says" : "entry is longer than the archive says";
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> WriteZip(const std::map<std::string, std::string>& entries, std::string* error) {
  zip_error_t e;
  zip_error_init(&e);
  auto fail = [&](const std::string& what) -> std::optional<std::string> {
    if (error) *error = what;
    zip_error_fini(&e);
    return std::nullopt;
  };
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &e);
  if (!target) return fail(ErrorText(&e));
  // The archive takes over one reference to the target and drops it on closing. This second one
  // keeps the buffer alive, so that the finished bytes can be read back.
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &e);
  if (!archive) {
    zip_source_free(target);
    return fail(ErrorText(&e));
  }
  for (const auto& [name, bytes] : entries) {
    // The source refers to the caller's bytes without copying them. They are read when zip_close
    // writes the archive, so entries must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_int64_t index = s ? zip_file_add(archive, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      // zip_file_add takes the source over only when it succeeds.
      if (s) zip_source_free(s);
      std::string why = "cannot add '" + name + "': " + ErrorText(zip_get_error(archive));
      zip_discard(archive);
      zip_source_free(target);
      return fail(why);
    }
    // A fixed time keeps the same content byte-identical between builds.
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 315532800, 0);
  }
  if (zip_close(archive) != 0) {
    std::string why = ErrorText(zip_get_error(archive));
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    zip_source_free(target);
    return fail(why);
  }
  std::string out;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(target) == 0) {
    out.resize(static_cast<size_t>(st.size));
    zip_int64_t n = out.empty() ? 0 : zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    if (n < 0 || static_cast<size_t>(n) != out.size()) {
      zip_source_free(target);
      return fail("cannot read the written archive back");
    }
  } else {
    zip_source_free(target);
    return fail("cannot read the written archive back");
  }
  zip_source_free(target);
  zip_error_fini(&e);
  return out;
}

}  // namespace engine::zipio
