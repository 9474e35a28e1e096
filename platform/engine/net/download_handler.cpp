/*
 * Turns the bytes of a transfer into a string, a file or a decoded asset. The request drives a
 * handler through RunBegin, RunComplete and RunAbandon, which wrap the overridable hooks and keep
 * done_ and error_ consistent around them. The base class collects chunks in data_, which the
 * texture, audio and bundle handlers decode in one go at the end; the file handler turns that off
 * and streams to disk. Failures travel as text, either through SetError while receiving or through
 * the `error` argument on completion.
 */
#include "engine/net/download_handler.h"

#include <algorithm>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/atomic_file.h"
#include "engine/assets/audio_decoder.h"

namespace engine {

DownloadHandler::~DownloadHandler() = default;

void DownloadHandler::Begin(const std::string&) {}

void DownloadHandler::ReceiveContentLength(uint64_t length) {
  // The announced size is the server's word: reserve only a bounded amount.
  if (keepData_) data_.reserve(static_cast<size_t>(std::min<uint64_t>(length, 16u << 20)));
}

bool DownloadHandler::ReceiveData(std::string_view chunk) {
  if (keepData_) data_.append(chunk);
  return true;
}

bool DownloadHandler::CompleteContent(std::string*) { return true; }

void DownloadHandler::Abandon() {}

// The state is reset before the hook runs, so an error set in Begin would survive.
void DownloadHandler::RunBegin(const std::string& url) {
  done_ = false;
  error_.clear();
  data_.clear();
  Begin(url);
}

bool DownloadHandler::RunComplete() {
  std::string why;
  const bool ok = CompleteContent(&why);
  // The reason given by the hook replaces whatever error was stored before, and a hook that gives
  // none still leaves a text to report.
  if (!ok) error_ = why.empty() ? "Cannot process the downloaded data" : why;
  done_ = true;
  return ok;
}

// Leaves error_ alone, so the reason a ReceiveData call stored before the failure can still be
// read.
void DownloadHandler::RunAbandon() {
  Abandon();
  done_ = true;
}

// --- buffer -------------------------------------------------------------------

void BufferDownloadHandler::Begin(const std::string&) { tooLarge_ = false; }

void BufferDownloadHandler::ReceiveContentLength(uint64_t length) {
  if (maximumBytes_ > 0 && length > maximumBytes_) {
    tooLarge_ = true;  // refused at the first bytes, before anything is reserved
    return;
  }
  DownloadHandler::ReceiveContentLength(length);
}

bool BufferDownloadHandler::ReceiveData(std::string_view chunk) {
  if (maximumBytes_ == 0) return DownloadHandler::ReceiveData(chunk);
  // Subtracting keeps the check free of overflow: with a limit of 100 and 90 bytes kept, room is
  // 10 and a chunk of 11 is refused. The min keeps the unsigned result from wrapping.
  const uint64_t room = maximumBytes_ - std::min<uint64_t>(maximumBytes_, data_.size());
  if (tooLarge_ || chunk.size() > room) return Refuse();
  return DownloadHandler::ReceiveData(chunk);
}

bool BufferDownloadHandler::Refuse() {
  data_.clear();
  // clear() alone would normally keep the capacity, so the memory is asked back as well.
  data_.shrink_to_fit();
  SetError("the answer is larger than " + std::to_string(maximumBytes_) + " bytes");
  return false;
}

// --- file -------------------------------------------------------------------

FileDownloadHandler::FileDownloadHandler(std::string path) : path_(std::move(path)) { keepData_ = false; }

// Covers a handler dropped in mid-transfer, which would otherwise leave its temporary file behind.
FileDownloadHandler::~FileDownloadHandler() { CloseAndRemoveTemporary(); }

void FileDownloadHandler::Begin(const std::string&) { CloseAndRemoveTemporary(); }

bool FileDownloadHandler::OpenTemporary() {
  if (path_.empty()) {
    SetError("FileDownloadHandler: no target path");
    return false;
  }
  FileWriteError failure;
  if (file_.Open(path_, &failure)) return true;
  SetError("Cannot create file '" + path_ + "': " + failure.reason);
  return false;
}

void FileDownloadHandler::CloseAndRemoveTemporary() { file_.Discard(); }

bool FileDownloadHandler::ReceiveData(std::string_view chunk) {
  // The file is opened at the first chunk, so a request that fails before any data arrives creates
  // nothing.
  if (!file_.isOpen() && !OpenTemporary()) return false;
  FileWriteError failure;
  if (file_.Write(chunk, &failure)) return true;
  SetError("Cannot write file '" + path_ + "': " + failure.reason);
  return false;
}

bool FileDownloadHandler::CompleteContent(std::string* error) {
  // No chunk came for an empty body; opening here still gives the target an empty file.
  if (!file_.isOpen() && !OpenTemporary()) {
    *error = this->error();
    return false;
  }
  FileWriteError failure;
  if (file_.Commit(&failure)) return true;
  *error = "Cannot write file '" + path_ + "': " + failure.reason;
  CloseAndRemoveTemporary();
  return false;
}

void FileDownloadHandler::Abandon() { CloseAndRemoveTemporary(); }

// --- texture, audio, bundle ---------------------------------------------------

bool TextureDownloadHandler::CompleteContent(std::string* error) {
  std::string why;
  texture_ = Texture::FromImage({}, data_, &why);
  if (texture_) return true;
  *error = "Cannot decode the downloaded texture: " + why;
  return false;
}

void DownloadHandlerAudioClip::Begin(const std::string& url) {
  // The clip is named after the URL's file, without query or fragment.
  std::string_view path = url;
  // find gives npos, the largest value, when a character is missing, so min picks whichever comes
  // first, or the whole text. "a/b.ogg?x=1#t" is cut at 7 and leaves "a/b.ogg".
  path = path.substr(0, std::min(path.find('?'), path.find('#')));
  urlName_ = AssetNameFromFile(path);
}

bool DownloadHandlerAudioClip::CompleteContent(std::string* error) {
  std::string why;
  // A name given by the caller wins over the one taken from the URL.
  clip_ = DecodeAudioClip(data_, name_.empty() ? urlName_ : name_, &why);
  if (clip_) return true;
  *error = "Cannot decode the downloaded audio clip: " + why;
  return false;
}

bool BundleDownloadHandler::CompleteContent(std::string* error) {
  std::string why;
  // On failure bundle_ is null, and the loader's reason goes into the request's error.
  bundle_ = AssetBundle::LoadFromMemory(data_, &why);
  if (bundle_) return true;
  *error = "Cannot load the downloaded asset bundle: " + why;
  return false;
}

}  // namespace engine
