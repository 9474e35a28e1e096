/*
 * Answers a small set of Java calls from tables in C++, without a Java runtime. An object carries
 * a class name and a validity flag; each call looks the class up by name, checks the arguments
 * against the declared types and runs a lambda over one shared BridgeState. Unknown names and bad
 * arguments are logged and give a null value. Configure has to supply the package name before the
 * clipboard helper can be found.
 */
#include "engine/device/android_java.h"

#include <functional>
#include <map>
#include <type_traits>

#include "engine/log.h"

namespace engine {

namespace {

constexpr const char* kString = "java.lang.String";

struct BridgeState {
  std::string androidId;
  std::string packageName;
  std::string clipboard;
};

// One state for the whole process, made on first use so that it does not depend on the order of
// static initialisation.
BridgeState& State() {
  static BridgeState state;
  return state;
}

struct Method {
  // Compared as text with JavaValue::TypeName, so they must be spelled exactly as it returns them.
  std::vector<std::string> params;  // Java type names
  // Runs only after Fits has accepted the arguments, so it may index them without checking.
  std::function<JavaValue(const std::vector<JavaValue>&)> fn;
};

// Maps hold one method per name, so overloads cannot be described. std::less<> lets find take a
// string_view without building a string.
struct ClassDef {
  bool constructible = false;  // with no arguments
  std::map<std::string, Method, std::less<>> methods;
  std::map<std::string, Method, std::less<>> statics;
  std::map<std::string, std::function<JavaValue()>, std::less<>> staticFields;
};

// Declared ahead because the tables below use it; its body needs JavaBridgeAccess, which comes
// later.
JavaValue NewInstance(const char* className);

const ClassDef& PlayerClass() {
  static const ClassDef def = [] {
    ClassDef d;
    // Each read makes a new object, which is enough since it carries nothing but its class.
    d.staticFields["currentActivity"] = [] { return NewInstance(AndroidBridge::kActivityClass); };
    return d;
  }();
  return def;
}

const ClassDef& ActivityClass() {
  static const ClassDef def = [] {
    ClassDef d;
    d.methods["getContentResolver"] = {{}, [](auto&) { return NewInstance(AndroidBridge::kContentResolverClass); }};
    // State is read at the call, not when the table is built, so a later Configure takes effect.
    d.methods["getPackageName"] = {{}, [](auto&) { return JavaValue(State().packageName); }};
    return d;
  }();
  return def;
}

// Has no members: a resolver serves only as an argument that getString matches by class name.
const ClassDef& ContentResolverClass() {
  static const ClassDef def;
  return def;
}

const ClassDef& SecureSettingsClass() {
  static const ClassDef def = [] {
    ClassDef d;
    // The resolver in a[0] matters only for the type check. With the id configured as "abc",
    // asking for "android_id" gives "abc"; other names, or an empty id, give null.
    d.statics["getString"] = {{AndroidBridge::kContentResolverClass, kString}, [](const std::vector<JavaValue>& a) {
                                // Android answers null for a name it does not keep.
                                if (a[1].As<std::string>() != "android_id" || State().androidId.empty())
                                  return JavaValue();
                                return JavaValue(State().androidId);
                              }};
    return d;
  }();
  return def;
}

const ClassDef& ClipboardHelperClass() {
  static const ClassDef def = [] {
    ClassDef d;
    d.constructible = true;
    // The activity argument is required by the signature but not read; the text is a[1].
    d.methods["copyTextToClipboard"] = {{AndroidBridge::kActivityClass, kString}, [](const std::vector<JavaValue>& a) {
                                          State().clipboard = a[1].As<std::string>();
                                          return JavaValue();
                                        }};
    d.methods["getTextFromClipboard"] = {{AndroidBridge::kActivityClass},
                                         [](auto&) { return JavaValue(State().clipboard); }};
    return d;
  }();
  return def;
}

const ClassDef* FindClass(std::string_view name) {
  if (name == AndroidBridge::kPlayerClass) return &PlayerClass();
  if (name == AndroidBridge::kActivityClass) return &ActivityClass();
  if (name == AndroidBridge::kContentResolverClass) return &ContentResolverClass();
  if (name == AndroidBridge::kSecureSettingsClass) return &SecureSettingsClass();
  const auto& pkg = State().packageName;
  // The helper's name follows the configured package, so with "com.example.app" it is that text
  // plus the suffix. Without a package the bare suffix does not match. Objects look their class up
  // again on each call, so changing the package makes calls on an older helper object unknown.
  if (!pkg.empty() && name == pkg + AndroidBridge::kClipboardHelperSuffix) return &ClipboardHelperClass();
  return nullptr;
}

std::string Signature(std::string_view className, std::string_view method, const Method& m) {
  std::string s = std::string(className) + "." + std::string(method) + "(";
  for (size_t i = 0; i < m.params.size(); ++i) s += (i ? ", " : "") + m.params[i];
  return s + ")";
}

// Types must match exactly: nothing is converted, and null does not fit even an object parameter.
bool Fits(const Method& m, const std::vector<JavaValue>& args) {
  if (args.size() != m.params.size()) return false;
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i].isNull() || args[i].TypeName() != m.params[i]) return false;
  return true;
}

// A null table stands for an unknown class or an invalid object, and ends in the unknown-method
// error.
JavaValue Invoke(std::string_view className, const std::map<std::string, Method, std::less<>>* table,
                 std::string_view method, const std::vector<JavaValue>& args) {
  if (table) {
    if (auto it = table->find(method); it != table->end()) {
      if (Fits(it->second, args)) return it->second.fn(args);
      Log::Error("Java bridge: bad arguments for " + Signature(className, method, it->second));
      return {};
    }
  }
  Log::Error("Java bridge: unknown method " + std::string(className) + "." + std::string(method));
  return {};
}

}  // namespace

struct JavaBridgeAccess {
  static JavaObjectRef Make(std::string className) {
    // Marks the object valid without asking whether the class is constructible, since the activity
    // and the resolver have no constructor that callers may use.
    return JavaObjectRef(new JavaObject(JavaObject::ClassOnly{}, std::move(className), true));
  }
};

namespace {
JavaValue NewInstance(const char* className) { return JavaValue(JavaBridgeAccess::Make(className)); }
}  // namespace

// Reads the held value without converting between kinds: a double read as int gives 0, and a
// mismatch gives the default value of R. Integers are held as int64_t, so int is narrowed from
// that.
template <class R>
R JavaValue::As() const {
  if constexpr (std::is_same_v<R, JavaValue>) {
    return *this;
  } else if constexpr (std::is_same_v<R, int>) {
    auto* v = std::get_if<int64_t>(&v_);
    return v ? static_cast<int>(*v) : 0;
  } else {
    if (auto* v = std::get_if<R>(&v_)) return *v;
    return R{};
  }
}

// The template's body is in this source file, so each type that other files read needs an
// instantiation here.
template JavaValue JavaValue::As<JavaValue>() const;
template bool JavaValue::As<bool>() const;
template int JavaValue::As<int>() const;
template int64_t JavaValue::As<int64_t>() const;
template double JavaValue::As<double>() const;
template std::string JavaValue::As<std::string>() const;
template JavaObjectRef JavaValue::As<JavaObjectRef>() const;

std::string JavaValue::TypeName() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool) const { return "boolean"; }
    // Integers have a single name, so a parameter declared as "int" would not match.
    std::string operator()(int64_t) const { return "long"; }
    std::string operator()(double) const { return "double"; }
    std::string operator()(const std::string&) const { return kString; }
    std::string operator()(const JavaObjectRef& o) const { return o->className(); }
  };
  return std::visit(Visitor{}, v_);
}

JavaObject::JavaObject(ClassOnly, std::string className, bool valid)
    : className_(std::move(className)), valid_(valid) {}

JavaObject::JavaObject(std::string className, std::vector<JavaValue> args) : className_(std::move(className)) {
  const ClassDef* def = FindClass(className_);
  if (!def) {
    Log::Error("Java bridge: unknown class " + className_);
    return;
  }
  if (!def->constructible || !args.empty()) {
    Log::Error("Java bridge: no constructor " + className_ + "(" + (args.empty() ? "" : "...") + ")");
    return;
  }
  // Reached only when the class is known, constructible and given no arguments; after an error the
  // object exists but its calls fail.
  valid_ = true;
}

JavaValue JavaObject::Call(std::string_view method, std::vector<JavaValue> args) {
  // An invalid object gets no table even if its class is known, so calls on a failed construction
  // do not run.
  const ClassDef* def = valid_ ? FindClass(className_) : nullptr;
  return Invoke(className_, def ? &def->methods : nullptr, method, args);
}

JavaValue JavaObject::CallStatic(std::string_view method, std::vector<JavaValue> args) {
  // Static calls need only a known class, whatever valid_ says.
  const ClassDef* def = FindClass(className_);
  return Invoke(className_, def ? &def->statics : nullptr, method, args);
}

JavaValue JavaObject::GetStatic(std::string_view field) {
  if (const ClassDef* def = FindClass(className_)) {
    if (auto it = def->staticFields.find(field); it != def->staticFields.end()) return it->second();
  }
  Log::Error("Java bridge: unknown field " + className_ + "." + std::string(field));
  return {};
}

// A class reference is valid as soon as the name is known, constructible or not. The name is
// copied, not moved, because arguments are evaluated in no fixed order and FindClass might
// otherwise see an emptied string.
JavaClass::JavaClass(std::string className) : JavaObject(ClassOnly{}, className, FindClass(className) != nullptr) {
  if (isNull()) Log::Error("Java bridge: unknown class " + this->className());
}

namespace AndroidBridge {
void Configure(std::string androidId, std::string packageName) {
  auto& s = State();
  s.androidId = std::move(androidId);
  s.packageName = std::move(packageName);
  // A new configuration starts with an empty clipboard, so no text carries over from the previous
  // one.
  s.clipboard.clear();
}

std::string clipboardText() { return State().clipboard; }
void SetClipboardText(std::string text) { State().clipboard = std::move(text); }
}  // namespace AndroidBridge

}  // namespace engine
