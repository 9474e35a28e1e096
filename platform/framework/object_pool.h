#pragma once
// A stack of reusable elements with optional actions on take and return.
#include <functional>
#include <stack>

#include "engine/log.h"

namespace framework {

template <class T>
class ObjectPool {
 public:
  using Action = std::function<void(T&)>;

  ObjectPool(Action onGet = {}, Action onRelease = {}, std::function<T()> create = {})
      : onGet_(std::move(onGet)), onRelease_(std::move(onRelease)), create_(std::move(create)) {}

  int countAll = 0;  // kept by the pool's owner; a Get on an empty pool adds one
  int countInactive() const { return static_cast<int>(stack_.size()); }
  int countActive() const { return countAll - countInactive(); }

  // An empty pool makes a fresh element rather than failing.
  T Get() {
    T element;
    if (stack_.empty()) {
      element = create_ ? create_() : T{};
      ++countAll;
    } else {
      element = std::move(stack_.top());
      stack_.pop();
    }
    if (onGet_) onGet_(element);
    return element;
  }

  void Release(T element) {
    if (!stack_.empty() && stack_.top() == element)
      engine::Log::Error("Internal error. Trying to destroy object that is already released to pool.");
    if (onRelease_) onRelease_(element);
    stack_.push(std::move(element));
  }

 private:
  std::stack<T> stack_;
  Action onGet_;
  Action onRelease_;
  std::function<T()> create_;
};

}  // namespace framework
