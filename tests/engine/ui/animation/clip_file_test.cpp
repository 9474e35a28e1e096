// The ".anim" clip file: what a full file gives, the defaults, and one
// clear line for each kind of fault.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_types.h"
#include "engine/ui/animation/animation_clip.h"
#include "engine/ui/ui_components.h"

namespace {

using engine::AnimationClip;
using engine::CurveProperty;

// Parses clips from JSON text and checks the resulting curves, events, length and groups, or the
// exact error text when parsing is refused. FromJson returns a clip or an empty pointer and writes
// the reason to an optional string. Later tests look at what is built on the curves: groups gather
// the components of one value on one object, whether curves come from a file or from SetCurve. The
// last test reaches the same parser through the asset registry, which adds the asset's type and
// name to the error.
TEST(ClipFileTest, ReadsLengthWrapModeCurvesAndEvents) {
  std::string error;
  auto clip = AnimationClip::FromJson("Boss-idle", R"({
      "length": 2, "wrapMode": "PingPong",
      "events": [{"time": 1, "function": "labels", "text": "hit"}, {"time": 0.5, "function": "Play"}],
      "curves": [{"path": "Arm/Hand", "property": "rotation.z", "interpolation": "Linear", "keys": [[0, 0], [1, 90]]},
                 {"property": "alpha", "keys": [[0, 1, 0, 0], [2, 0, -1, -1]]}]})",
                                      &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name, "Boss-idle");
  EXPECT_EQ(clip->length(), 2);
  EXPECT_EQ(clip->wrapMode, AnimationClip::WrapMode::PingPong);
  ASSERT_EQ(clip->events().size(), 2u);  // in time order
  // The file lists this event second; it comes first because 0.5 is before 1, and its missing text
  // reads as empty.
  EXPECT_EQ(clip->events()[0], (engine::AnimationEvent{0.5f, "Play", ""}));
  EXPECT_EQ(clip->events()[1], (engine::AnimationEvent{1, "labels", "hit"}));
  ASSERT_EQ(clip->curves().size(), 2u);
  EXPECT_EQ(clip->curves()[0].path, "Arm/Hand");
  // The component is an index, x 0, y 1 and z 2, so "rotation.z" becomes 2.
  EXPECT_EQ(clip->curves()[0].property, (CurveProperty{CurveProperty::Target::Rotation, 2}));
  // Halfway between the keys 0 and 90 on a linear curve.
  EXPECT_FLOAT_EQ(clip->curves()[0].curve.Evaluate(0.5f), 45);
  EXPECT_EQ(clip->curves()[1].path, "");
  // A key of four numbers is time, value, in-tangent, out-tangent, the order of Keyframe's own
  // fields.
  EXPECT_EQ(clip->curves()[1].curve.keys()[1], (engine::Keyframe{2, 0, -1, -1}));
}

TEST(ClipFileTest, LengthDefaultsToTheLatestKeyOrEvent) {
  // The event at 2.5 is later than the only key at 1.5, so it sets the length. The null error
  // pointer is allowed.
  auto clip = AnimationClip::FromJson(
      "c", R"({"events": [{"time": 2.5, "function": "f"}], "curves": [{"property": "scale.x", "keys": [[1.5, 1]]}]})",
      nullptr);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->length(), 2.5f);
  EXPECT_EQ(clip->wrapMode, AnimationClip::WrapMode::Once);
  // With no keys or events there is no latest time, and the length falls back to 0 rather than
  // being an error.
  auto empty = AnimationClip::FromJson("e", "{}", nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->length(), 0);
}

TEST(ClipFileTest, EachFaultIsOneLineSayingWhere) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each row holds one fault, and the message names its place by list index from 0:
  // "curves[0].keys[0][1]" is the value of the first key of the first curve. In the duplicate row
  // one curve leaves out its path and the other gives an empty one; both mean the same object, so
  // they clash. Messages are compared whole, so changed wording needs a changed row.
  const Case cases[] = {
      {"[1, 2", "not valid JSON"},
      {"[]", "a clip file is a JSON object"},
      {R"({"lenght": 1})", "unknown key \"lenght\""},
      {R"({"length": -1})", "length: a length is not negative"},
      {R"({"wrapMode": "Bounce"})", "wrapMode: Once, Loop, PingPong or HoldLast expected"},
      {R"({"curves": [{"property": "position.w", "keys": [[0, 1]]}]})",
       "curves[0].property: unknown property \"position.w\""},
      {R"({"curves": [{"property": "alpha", "keys": []}]})", "curves[0].keys: a list of keys expected"},
      {R"({"curves": [{"property": "alpha", "keys": [[0, 1], [1]]}]})",
       "curves[0].keys[1]: a key is [time, value] or [time, value, inTangent, outTangent]"},
      {R"({"curves": [{"property": "alpha", "keys": [[0, "1"]]}]})", "curves[0].keys[0][1]: a number expected"},
      {R"({"curves": [{"property": "alpha", "interpolation": "Cubic", "keys": [[0, 1]]}]})",
       "curves[0].interpolation: Constant, Linear or Hermite expected"},
      {R"({"curves": [{"property": "alpha", "keys": [[0, 1]]}, {"path": "", "property": "alpha", "keys": [[0, 1]]}]})",
       "curves[1]: a second curve for \"alpha\" of \"\""},
      {R"({"events": [{"time": 1}]})", "events[0].function: a function name expected"},
      {R"({"events": [{"time": -1, "function": "f"}]})", "events[0].time: an event time is not negative"},
      {R"({"length": 1, "events": [{"time": 2, "function": "f"}]})",
       "events[0].time: the event at 2.0 is after the end of the clip (1.0)"},
      {R"({"events": [{"time": 0, "function": "f", "arg": 1}]})", "events[0]: unknown key \"arg\""},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a message left from the row before cannot pass for this one.
    std::string error;
    EXPECT_FALSE(AnimationClip::FromJson("c", c.json, &error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

// A server's clip may hold thousands of curves: each object and value is one
// group (shown objects last), whatever the order of the curves.
TEST(ClipFileTest, ManyCurvesGroupByObjectAndValue) {
  // Enough objects that a search through all earlier curves for each new one would be felt: 30000
  // curves in 20000 groups.
  constexpr int kObjects = 10000;
  std::string json = R"({"curves": [)";
  for (int i = 0; i < kObjects; ++i) {
    const std::string path = "\"o" + std::to_string(i) + "\"";
    // Each object writes active, position.x and position.y in that order, so object i owns curves
    // 3i, 3i + 1 and 3i + 2. The comma goes before each object but the first.
    json += std::string(i ? "," : "") + R"({"path": )" + path + R"(, "property": "active", "keys": [[0, 1]]},)" +
            R"({"path": )" + path + R"(, "property": "position.x", "keys": [[0, 1]]},)" + R"({"path": )" + path +
            R"(, "property": "position.y", "keys": [[0, 2]]})";
  }
  json += "]}";
  std::string error;
  auto clip = AnimationClip::FromJson("many", json, &error);
  ASSERT_TRUE(clip) << error;
  ASSERT_EQ(clip->curves().size(), 3u * kObjects);
  const auto& groups = clip->groups();
  ASSERT_EQ(groups.size(), 2u * kObjects);
  for (int i = 0; i < kObjects; ++i) {
    // Position groups fill the first 10000 places and active groups the rest, each in file order.
    // For object 2 these are groups 2 and 10002, holding curves 7 and 8, and curve 6.
    const auto& position = groups[static_cast<size_t>(i)];
    EXPECT_EQ(position.path, "o" + std::to_string(i));
    EXPECT_EQ(position.target, CurveProperty::Target::Position);
    EXPECT_EQ(position.curve[0], 3 * i + 1);
    EXPECT_EQ(position.curve[1], 3 * i + 2);
    // -1 marks a component without a curve; z was not written.
    EXPECT_EQ(position.curve[2], -1);
    const auto& shown = groups[static_cast<size_t>(kObjects + i)];
    EXPECT_EQ(shown.path, "o" + std::to_string(i));
    EXPECT_EQ(shown.target, CurveProperty::Target::Active);
    EXPECT_EQ(shown.curve[0], 3 * i);
  }
  // The two curves for "a" have one for "b" between them, so comparing neighbours alone would miss
  // the clash. The index in the message is that of the later one.
  EXPECT_FALSE(AnimationClip::FromJson("twice", R"({"curves": [{"path": "a", "property": "alpha", "keys": [[0, 1]]},
      {"path": "b", "property": "alpha", "keys": [[0, 1]]}, {"path": "a", "property": "alpha", "keys": [[0, 0]]}]})",
                                       &error));
  EXPECT_EQ(error, "curves[2]: a second curve for \"alpha\" of \"a\"");
}

TEST(ClipFileTest, SetCurveReplacesTheCurveOfTheSameObjectAndValue) {
  AnimationClip clip("c");
  using T = CurveProperty::Target;
  clip.SetCurve("a", {T::Scale, 0}, engine::AnimationCurve({{0, 1}}));
  clip.SetCurve("a", {T::Scale, 1}, engine::AnimationCurve({{0, 2}}));
  ASSERT_EQ(clip.groups().size(), 1u);
  // Replaces in place: the new curve keeps position 0 and the total grows only through "b" below.
  clip.SetCurve("a", {T::Scale, 0}, engine::AnimationCurve({{0, 3}}));
  clip.SetCurve("b", {T::Scale, 0}, engine::AnimationCurve({{0, 4}}));
  ASSERT_EQ(clip.curves().size(), 3u);
  EXPECT_FLOAT_EQ(clip.curves()[0].curve.Evaluate(0), 3);
  ASSERT_EQ(clip.groups().size(), 2u);
  EXPECT_EQ(clip.groups()[1].path, "b");
  // The copy must carry the groups as well as the curves.
  auto copy = clip.Clone("copy");
  EXPECT_EQ(copy->groups().size(), 2u);
  EXPECT_TRUE(copy->HasCurve("b", {T::Scale, 0}));
  EXPECT_FALSE(copy->HasCurve("b", {T::Scale, 1}));
}

TEST(ClipFileTest, AnimFilesAreAnAssetTypeNamingTheClipInErrors) {
  // Comes before the lookups so that the clip type is registered by then.
  engine::RegisterUiComponents();
  EXPECT_EQ(engine::DefaultAssetTypeForFile("ui/Boss-idle.anim"), "AnimationClip");
  std::string error;
  auto asset = engine::CreateAsset("AnimationClip", "Boss-idle", R"({"length": 1})", &error);
  ASSERT_TRUE(asset) << error;
  EXPECT_TRUE(asset->IsA("AnimationClip"));
  // A number where a name belongs gives the same message as an unknown name, here with the asset
  // named in front.
  EXPECT_FALSE(engine::CreateAsset("AnimationClip", "Boss-idle", R"({"wrapMode": 1})", &error));
  EXPECT_EQ(error, "AnimationClip 'Boss-idle': wrapMode: Once, Loop, PingPong or HoldLast expected");
}

}  // namespace
