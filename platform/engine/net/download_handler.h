#pragma once
// What a web request does with the bytes it receives. The request calls the
// hooks in this order: Begin, ReceiveContentLength (when the size is known),
// ReceiveData for each chunk, then CompleteContent when the transfer
// succeeded or Abandon when it failed, was aborted or got an HTTP error
// status. A handler serves one request.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/atomic_file.h"

namespace engine {

class AssetBundle;
class AudioClip;
class Texture;

class DownloadHandler {
 public:
  DownloadHandler() = default;
  virtual ~DownloadHandler();
  DownloadHandler(const DownloadHandler&) = delete;
  DownloadHandler& operator=(const DownloadHandler&) = delete;

  // True once CompleteContent or Abandon has run.
  bool isDone() const { return done_; }
  // Why the handler could not make its content ("" when it could).
  const std::string& error() const { return error_; }
  // The bytes received, for handlers that keep them (a file handler does not).
  const std::string& data() const { return data_; }
  const std::string& text() const { return data_; }

 protected:
  friend class WebRequest;
  friend class WebTransfers;
  // `url` names the source, for handlers that name what they make after it.
  virtual void Begin(const std::string& url);
  virtual void ReceiveContentLength(uint64_t length);
  // False stops the transfer; the request then reports DataProcessingError
  // with error().
  virtual bool ReceiveData(std::string_view chunk);
  // Makes the content from what was received; false (with `error` set) gives
  // the request DataProcessingError.
  virtual bool CompleteContent(std::string* error);
  virtual void Abandon();

  void SetError(std::string text) { error_ = std::move(text); }
  std::string data_;
  bool keepData_ = true;

 private:
  void RunBegin(const std::string& url);
  bool RunComplete();
  void RunAbandon();
  bool done_ = false;
  std::string error_;
};

// Keeps the bytes in memory. With a limit, a body larger than `maximumBytes`
// fails the request with DataProcessingError "the answer is larger than N
// bytes" while it arrives: refused on an announced size at its first bytes,
// and otherwise as soon as the bytes kept would pass the limit, so a peer
// cannot make the client hold an unbounded body. 0: no limit.
class BufferDownloadHandler : public DownloadHandler {
 public:
  explicit BufferDownloadHandler(uint64_t maximumBytes = 0) : maximumBytes_(maximumBytes) {}
  uint64_t maximumBytes() const { return maximumBytes_; }

 protected:
  void Begin(const std::string& url) override;
  void ReceiveContentLength(uint64_t length) override;
  bool ReceiveData(std::string_view chunk) override;

 private:
  bool Refuse();
  uint64_t maximumBytes_;
  bool tooLarge_ = false;
};

// Writes the bytes to `path` through a temporary file in the same folder that
// replaces the target only when the transfer succeeded; on any failure the
// temporary file is removed and the target left as it was. Missing parent
// folders are made.
class FileDownloadHandler : public DownloadHandler {
 public:
  explicit FileDownloadHandler(std::string path);
  ~FileDownloadHandler() override;
  const std::string& path() const { return path_; }

 protected:
  void Begin(const std::string& url) override;
  bool ReceiveData(std::string_view chunk) override;
  bool CompleteContent(std::string* error) override;
  void Abandon() override;

 private:
  bool OpenTemporary();
  void CloseAndRemoveTemporary();
  std::string path_;
  AtomicFile file_;
};

// Decodes the bytes as a PNG or JPEG texture.
class TextureDownloadHandler : public DownloadHandler {
 public:
  explicit TextureDownloadHandler(bool readable = true) : readable_(readable) {}
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  bool readable() const { return readable_; }

 protected:
  bool CompleteContent(std::string* error) override;

 private:
  bool readable_;
  std::shared_ptr<Texture> texture_;
};

// Decodes the bytes as a WAV or Ogg Vorbis clip, named `name` or else after the URL's file.
class DownloadHandlerAudioClip : public DownloadHandler {
 public:
  explicit DownloadHandlerAudioClip(std::string name = {}) : name_(std::move(name)) {}
  const std::shared_ptr<AudioClip>& audioClip() const { return clip_; }

 protected:
  void Begin(const std::string& url) override;
  bool CompleteContent(std::string* error) override;

 private:
  std::string name_;
  std::string urlName_;
  std::shared_ptr<AudioClip> clip_;
};

// Loads the bytes as an asset bundle.
class BundleDownloadHandler : public DownloadHandler {
 public:
  BundleDownloadHandler() = default;
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }

 protected:
  bool CompleteContent(std::string* error) override;

 private:
  std::shared_ptr<AssetBundle> bundle_;
};

}  // namespace engine
