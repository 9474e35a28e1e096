// The ".anim" clip file (format in animation_clip.h).
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/ui/animation/animation_clip.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Carries a format fault from any depth of the reader up to FromJson, which catches this type
// alone and turns it into the error text.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An empty where stands for the root of the file, so the message then has no "place: " in front.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw Fault(where.empty() ? what : where + ": " + what);
}

// Checked as a double before narrowing, so the result comes only from a JSON number, not from a
// string or a bool.
float Number(const Json& j, const std::string& where) {
  if (!j.is_number()) Fail(where, "a number expected");
  const double v = j.get<double>();
  if (!std::isfinite(v)) Fail(where, "a finite number expected");
  return static_cast<float>(v);
}

// The pointer leads into the parsed document and is good only while that lives. Null means the key
// is absent; a key written with the value null is present and goes on to the caller's type check.
const Json* Member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Refuses keys outside the list, so a misspelt optional key is reported instead of quietly falling
// back to its default. The callers check first that the value is an object.
void CheckKeys(const Json& object, std::initializer_list<const char*> known, const std::string& where) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (std::find_if(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }) == known.end())
      Fail(where, "unknown key \"" + it.key() + "\"");
}

// One of the named values, or a fault listing them.
template <class E, size_t N>
E ReadName(const Json& j, const std::string& where, const std::pair<const char*, E> (&names)[N]) {
  if (j.is_string())
    for (const auto& [name, value] : names)
      if (j.get<std::string>() == name) return value;
  std::string expected;
  // Builds the list for the message: with four names it reads "Once, Loop, PingPong or HoldLast
  // expected".
  for (size_t i = 0; i < N; ++i) expected += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + names[i].first;
  Fail(where, expected + " expected");
}

constexpr std::pair<const char*, AnimationClip::WrapMode> kWrapModes[] = {
    {"Once", AnimationClip::WrapMode::Once},
    {"Loop", AnimationClip::WrapMode::Loop},
    {"PingPong", AnimationClip::WrapMode::PingPong},
    {"HoldLast", AnimationClip::WrapMode::HoldLast}};
constexpr std::pair<const char*, AnimationCurve::Interpolation> kInterpolations[] = {
    {"Constant", AnimationCurve::Interpolation::Constant},
    {"Linear", AnimationCurve::Interpolation::Linear},
    {"Hermite", AnimationCurve::Interpolation::Hermite}};

// Tangents come as a pair or not at all: three numbers are refused, and two leave both tangents at
// 0.
Keyframe ReadKey(const Json& j, const std::string& where) {
  if (!j.is_array() || (j.size() != 2 && j.size() != 4))
    Fail(where, "a key is [time, value] or [time, value, inTangent, outTangent]");
  Keyframe k;
  k.time = Number(j[0], where + "[0]");
  k.value = Number(j[1], where + "[1]");
  if (j.size() == 4) {
    k.inTangent = Number(j[2], where + "[2]");
    k.outTangent = Number(j[3], where + "[3]");
  }
  return k;
}

// Adds one curve to the clip, and only after all its parts have been read, so a fault in a key
// leaves no half-read curve behind.
void ReadCurve(AnimationClip& clip, const Json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "a curve is an object");
  CheckKeys(j, {"path", "property", "interpolation", "keys"}, where);
  std::string path;
  if (const Json* p = Member(j, "path")) {
    if (!p->is_string()) Fail(where + ".path", "a string expected");
    path = p->get<std::string>();
  }
  const Json* name = Member(j, "property");
  if (!name || !name->is_string()) Fail(where + ".property", "a property name expected");
  auto property = CurveProperty::Parse(name->get<std::string>());
  if (!property) Fail(where + ".property", "unknown property \"" + name->get<std::string>() + "\"");
  auto interpolation = AnimationCurve::Interpolation::Hermite;
  if (const Json* i = Member(j, "interpolation"))
    interpolation = ReadName(*i, where + ".interpolation", kInterpolations);
  const Json* keys = Member(j, "keys");
  // A curve needs at least one key here, although AnimationCurve itself accepts none and then
  // reads as 0.
  if (!keys || !keys->is_array() || keys->empty()) Fail(where + ".keys", "a list of keys expected");
  std::vector<Keyframe> frames;
  for (size_t i = 0; i < keys->size(); ++i)
    frames.push_back(ReadKey((*keys)[i], where + ".keys[" + std::to_string(i) + "]"));
  // Checked before SetCurve, which would replace the earlier curve without a word.
  if (clip.HasCurve(path, *property))
    Fail(where, "a second curve for \"" + property->Name() + "\" of \"" + path + "\"");
  clip.SetCurve(std::move(path), *property, AnimationCurve(std::move(frames), interpolation));
}

// The upper bound of the time is not checked here, since the clip's length may depend on events
// not read yet; Read does that afterwards.
AnimationEvent ReadEvent(const Json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "an event is an object");
  CheckKeys(j, {"time", "function", "text"}, where);
  AnimationEvent e;
  const Json* time = Member(j, "time");
  if (!time) Fail(where + ".time", "a number expected");
  e.time = Number(*time, where + ".time");
  if (e.time < 0) Fail(where + ".time", "an event time is not negative");
  const Json* function = Member(j, "function");
  if (!function || !function->is_string() || function->get<std::string>().empty())
    Fail(where + ".function", "a function name expected");
  e.functionName = function->get<std::string>();
  if (const Json* text = Member(j, "text")) {
    if (!text->is_string()) Fail(where + ".text", "a string expected");
    e.stringParameter = text->get<std::string>();
  }
  return e;
}

// Curves and events are read before the length, whatever their order in the file, because the
// default length is the latest time among them.
void Read(AnimationClip& clip, const Json& root) {
  if (!root.is_object()) Fail("", "a clip file is a JSON object");
  CheckKeys(root, {"length", "wrapMode", "events", "curves"}, "");
  if (const Json* w = Member(root, "wrapMode")) clip.wrapMode = ReadName(*w, "wrapMode", kWrapModes);
  // Starting at 0 keeps the default length from going negative when a curve's keys all lie before
  // 0.
  float latest = 0;
  if (const Json* curves = Member(root, "curves")) {
    if (!curves->is_array()) Fail("curves", "a list expected");
    for (size_t i = 0; i < curves->size(); ++i) ReadCurve(clip, (*curves)[i], "curves[" + std::to_string(i) + "]");
    for (const auto& c : clip.curves()) latest = std::max(latest, c.curve.endTime());
  }
  // Collected first and added to the clip last, once the length they are checked against is known.
  std::vector<AnimationEvent> events;
  if (const Json* list = Member(root, "events")) {
    if (!list->is_array()) Fail("events", "a list expected");
    for (size_t i = 0; i < list->size(); ++i) {
      events.push_back(ReadEvent((*list)[i], "events[" + std::to_string(i) + "]"));
      latest = std::max(latest, events.back().time);
    }
  }
  float length = latest;
  if (const Json* l = Member(root, "length")) {
    length = Number(*l, "length");
    if (length < 0) Fail("length", "a length is not negative");
  }
  clip.SetLength(length);
  for (size_t i = 0; i < events.size(); ++i) {
    // An event exactly at the end is accepted. With a length of 1, an event at 1 passes and one at
    // 1.5 is a fault; without a "length" key this cannot fail, as the length then covers the
    // latest event.
    if (events[i].time > length)
      Fail("events[" + std::to_string(i) + "].time", "the event at " + Json(events[i].time).dump() +
                                                         " is after the end of the clip (" + Json(length).dump() + ")");
    clip.AddEvent(std::move(events[i]));
  }
}

}  // namespace

// Syntax errors come back as a discarded value because parsing runs with exceptions off; faults of
// content come as Fault from Read. Either way the result is null, and error, which may be null, is
// written only on failure.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string name, std::string_view text, std::string* error) {
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    if (error) *error = "not valid JSON";
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>(std::move(name));
  try {
    Read(*clip, root);
    clip->groups();  // built now, while the clip is still the reader's alone
  } catch (const Fault& f) {
    // The partly filled clip is dropped on return, so a caller never sees one that failed halfway.
    if (error) *error = f.what();
    return nullptr;
  }
  return clip;
}

}  // namespace engine
