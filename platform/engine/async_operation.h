#pragma once
// Something that finishes in a later frame (scene load, web request); a
// routine can co_await it, which keeps a shared-owned operation alive for as
// long as the routine waits.
#include <functional>
#include <memory>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const { return done_; }
  virtual float progress() const { return done_ ? 1.f : progress_; }
  // Called once when the operation finishes (at once if it already has).
  void OnCompleted(std::function<void(AsyncOperation&)> fn) {
    if (done_) fn(*this);
    else completed_ = std::move(fn);
  }

 protected:
  void SetProgress(float p) { progress_ = p; }
  void Finish() {
    if (done_) return;
    done_ = true;
    progress_ = 1;
    if (auto fn = std::move(completed_)) fn(*this);
  }

 private:
  bool done_ = false;
  float progress_ = 0;
  std::function<void(AsyncOperation&)> completed_;
};

}  // namespace engine
