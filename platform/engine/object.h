#pragma once
// Base of everything in the scene and of every asset. Objects are always made
// with std::make_shared; whoever does not own one keeps a Ref<T>, which reads
// as null once the object is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Declares the type name used by templates, scripts and GetComponent(name).
#define APPCRADLE_OBJECT(Type, Base)                                                                          \
 public:                                                                                                      \
  static constexpr const char* kTypeName = #Type;                                                             \
  const char* GetTypeName() const override { return kTypeName; }                                              \
  bool IsA(std::string_view typeName) const override { return typeName == kTypeName || Base::IsA(typeName); } \
                                                                                                              \
 private:

class Object : public std::enable_shared_from_this<Object> {
 public:
  static constexpr const char* kTypeName = "Object";

  explicit Object(std::string name = {});
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;

  int32_t GetInstanceID() const { return instanceId_; }
  virtual const char* GetTypeName() const { return kTypeName; }
  virtual bool IsA(std::string_view typeName) const { return typeName == kTypeName; }
  // True once the object has been destroyed (deferred destruction has run).
  bool IsDestroyed() const { return destroyed_; }
  // True once Destroy (without a delay) asked for it at the end of the frame.
  bool IsDestroyPending() const { return destroyPending_; }

  // Destroyed at the end of the current frame (or after `delay` seconds).
  static void Destroy(Object* object, float delay = 0);
  // Destroyed at once. Prefer Destroy while the scene is being walked.
  static void DestroyImmediate(Object* object);
  // Keeps a root object (or the root of the given one) across scene loads.
  static void KeepAcrossScenes(Object* object);

 protected:
  // Subclasses run their destroy hooks and release what they hold; called
  // once by DestroyImmediate. Returning false refuses the destruction.
  virtual bool OnDestroyObject() { return true; }
  void MarkDestroyed() { destroyed_ = true; }

 private:
  friend class Player;
  friend class SceneObject;
  int32_t instanceId_;
  bool destroyed_ = false;
  bool destroyPending_ = false;
};

// Null-reading weak reference to an Object of type T.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}                                          // NOLINT
  Ref(T* object) { Reset(object); }                               // NOLINT: converts like a pointer
  Ref(const std::shared_ptr<T>& object) { Reset(object.get()); }  // NOLINT

  void Reset(T* object = nullptr) {
    ptr_ = object;
    weak_.reset();
    if (object) weak_ = static_cast<const Object*>(object)->weak_from_this();
  }

  T* Get() const {
    if (!ptr_) return nullptr;
    auto alive = weak_.lock();
    return alive && !alive->IsDestroyed() ? ptr_ : nullptr;
  }
  // Strong reference for as long as the caller needs it (null when gone).
  std::shared_ptr<T> Lock() const {
    auto alive = weak_.lock();
    if (!alive || alive->IsDestroyed()) return nullptr;
    return std::shared_ptr<T>(alive, ptr_);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* o) const { return Get() == o; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const Object> weak_;
};

// True when the pointer is null or its object has been destroyed.
inline bool IsNull(const Object* object) { return object == nullptr || object->IsDestroyed(); }

}  // namespace engine
