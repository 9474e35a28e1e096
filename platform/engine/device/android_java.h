#pragma once
// A stand-in for the engine's bridge to Android Java classes. It answers the
// few calls the shell makes, from the device profile:
//
//   JavaClass(kPlayerClass).GetStatic("currentActivity")  -> android.app.Activity
//   activity.Call("getContentResolver")                           -> android.content.ContentResolver
//   activity.Call("getPackageName")                               -> app.package_name
//   JavaClass("android.provider.Settings$Secure")
//       .CallStatic("getString", {resolver, "android_id"})        -> device.android_id
//   JavaObject(app.package_name + ".ClipboardHelper")
//       .Call("copyTextToClipboard", {activity, text})            -> clipboard = text
//       .Call("getTextFromClipboard", {activity})                 -> clipboard
//
// An unknown class, method or field, or arguments that do not fit, log an
// error naming it and give a null result. The clipboard lives in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class JavaObject;
using JavaObjectRef = std::shared_ptr<JavaObject>;

// A Java value: null, boolean, integer, floating-point, string or object.
class JavaValue {
 public:
  JavaValue() = default;
  JavaValue(std::nullptr_t) {}                           // NOLINT: converts like Java's null
  JavaValue(bool v) : v_(v) {}                           // NOLINT
  JavaValue(int v) : v_(int64_t{v}) {}                   // NOLINT
  JavaValue(int64_t v) : v_(v) {}                        // NOLINT
  JavaValue(double v) : v_(v) {}                         // NOLINT
  JavaValue(const char* v) : v_(std::string(v)) {}       // NOLINT
  JavaValue(std::string v) : v_(std::move(v)) {}         // NOLINT
  JavaValue(std::string_view v) : v_(std::string(v)) {}  // NOLINT
  JavaValue(JavaObjectRef v) {                           // NOLINT: a null pointer is Java's null
    if (v) v_ = std::move(v);
  }

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  // The value as R, or R's empty value when it holds something else.
  // R: JavaValue, bool, int, int64_t, double, std::string, JavaObjectRef
  // (instantiated in the .cpp for these only).
  template <class R>
  R As() const;
  // The Java type name for messages ("java.lang.String", an object's class).
  std::string TypeName() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, JavaObjectRef> v_;
};

class JavaObject {
 public:
  // `new className(args...)`; an unknown class or constructor logs an error
  // and gives an object that isNull().
  explicit JavaObject(std::string className, std::vector<JavaValue> args = {});
  virtual ~JavaObject() = default;

  const std::string& className() const { return className_; }
  bool isNull() const { return !valid_; }

  JavaValue Call(std::string_view method, std::vector<JavaValue> args = {});
  template <class R>
  R Call(std::string_view method, std::vector<JavaValue> args = {}) {
    return Call(method, std::move(args)).template As<R>();
  }
  // Statics of the object's class.
  JavaValue CallStatic(std::string_view method, std::vector<JavaValue> args = {});
  template <class R>
  R CallStatic(std::string_view method, std::vector<JavaValue> args = {}) {
    return CallStatic(method, std::move(args)).template As<R>();
  }
  JavaValue GetStatic(std::string_view field);
  template <class R>
  R GetStatic(std::string_view field) {
    return GetStatic(field).template As<R>();
  }

 protected:
  struct ClassOnly {};
  JavaObject(ClassOnly, std::string className, bool valid);

 private:
  friend struct JavaBridgeAccess;
  std::string className_;
  bool valid_ = false;
};

// The class itself, for its statics; an unknown class logs an error.
class JavaClass : public JavaObject {
 public:
  explicit JavaClass(std::string className);
};

namespace AndroidBridge {
// The engine's Java player class, holder of "currentActivity".
inline constexpr const char* kPlayerClass = "com.appcradle.engine.Player";
inline constexpr const char* kActivityClass = "android.app.Activity";
inline constexpr const char* kContentResolverClass = "android.content.ContentResolver";
inline constexpr const char* kSecureSettingsClass = "android.provider.Settings$Secure";
// The application's clipboard helper class: package name + this suffix.
inline constexpr const char* kClipboardHelperSuffix = ".ClipboardHelper";

// Called by Platform::Configure; empties the clipboard.
void Configure(std::string androidId, std::string packageName);
std::string clipboardText();
void SetClipboardText(std::string text);
}  // namespace AndroidBridge

}  // namespace engine
