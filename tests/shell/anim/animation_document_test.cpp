// The animation document: loading the typed tree and the three look-ups.
#include "shell/anim/animation_document.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/test_player.h"

using namespace shell;

namespace {
// Every look-up rule has its own data here: two parts named "body", two animations named "Attack",
// a part without frames, a frame without coordinates and an x of "ten". In "bg" the ay and ax
// elements stand in reverse order with links between and after them, so a loader that relied on
// element order would fail.
constexpr const char* kDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<FLA for="boss" fps="24" stringtable="st1" extra="ignored">
  <Animations>
    <Animation linkname="Idle" frameCount="2">
      <Part name="body"><Frame index="0" x="10" y="-4" scaleX="0.5"/><Frame index="1" x="99"/></Part>
      <Part name="body"><Frame index="0" x="1" y="1"/></Part>
      <Part name="bare"><Frame index="0" label="start" tween="motion" control_points="0,0,1,1" alphaPct="50"/></Part>
      <Part name="empty"/>
      <Part name="broken"><Frame x="ten" y="2"/></Part>
    </Animation>
    <Animation linkname="Attack"><Part name="arm"><Frame x="3" y="4" scaleX="2" scaleY="3"/></Part></Animation>
    <Animation linkname="Attack"><Part name="leg"><Frame x="5" y="6"/></Part></Animation>
  </Animations>
  <Library>
    <LibraryAsset linkname="bg" type="bitmap" src="bg.png" width="100" height="50">
      <ay>-2.5</ay><LibraryLink linkname="star" name="s1" transX="1" transY="2" z="3"/><ax>1.25</ax>
      <LibraryLink linkname="star" name="s2"/>
    </LibraryAsset>
    <LibraryAsset linkname="caption" type="text" value="Hello" size="12" color="#ffffff"/>
  </Library>
</FLA>)";

class AnimationDocumentTest : public ::testing::Test {
 protected:
  // The fatal assertion in SetUp keeps the test body from running when loading fails, so the tests
  // may dereference doc unchecked.
  void SetUp() override { ASSERT_TRUE(XmlTools::TryLoadXml(dir.Write("boss.xml", kDocument), doc)); }
  // Needs a document with an Animations element, since neither step is checked.
  const Animations& anims() const { return *doc->animations; }
  testsupport::TempDir dir;
  std::optional<FLA> doc;
};
}  // namespace

TEST_F(AnimationDocumentTest, LoadsEveryMemberFromAttributesAndElements) {
  EXPECT_EQ(doc->name, "boss");
  EXPECT_EQ(doc->fps, "24");
  EXPECT_EQ(doc->stringTable, "st1");
  const auto& assets = *doc->lib->libraryAssets;
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].srcName, "bg.png");
  EXPECT_FLOAT_EQ(assets[0].ax, 1.25f);
  EXPECT_FLOAT_EQ(assets[0].ay, -2.5f);
  ASSERT_EQ(assets[0].libraryLinks->size(), 2u);
  EXPECT_EQ((*assets[0].libraryLinks)[0].z, "3");
  // A missing attribute loads as nullopt, not as an empty string. The link list of "caption",
  // which has no LibraryLink children, does the same further down.
  EXPECT_EQ((*assets[0].libraryLinks)[1].transX, std::nullopt);
  EXPECT_EQ(assets[1].text, "Hello");
  EXPECT_EQ(assets[1].textSize, "12");
  EXPECT_EQ(assets[1].libraryLinks, std::nullopt);
  const Frame* bare = anims().GetFirstFrame("Idle", "bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->label, "start");
  EXPECT_EQ(bare->controlPoints, "0,0,1,1");
  EXPECT_EQ(bare->alphaPct, "50");
  // The tree keeps the gap as it is. Reading a missing x as 0 is left to GetPosition.
  EXPECT_EQ(bare->x, std::nullopt);
}

TEST_F(AnimationDocumentTest, LookUpsScaleTheFirstKeyFrame) {
  struct Case {
    const char* animation;
    const char* part;
    engine::Vector2 position, scale;
  };
  // Expected values are twice those in the document: "body" has x 10 and y -4, giving 20 and -8,
  // while scaleX 0.5 gives 1 and the missing scaleY counts as 1 and gives 2. So a scale of 0, 0
  // means not found, and 2, 2 means found with default scales.
  const Case cases[] = {
      {"Idle", "body", {20, -8}, {1, 2}},   // the first of two parts of that name
      {"Idle", "bare", {0, 0}, {2, 2}},     // no attributes: x, y 0 and scales 1
      {"Idle", "empty", {0, 0}, {0, 0}},    // no frames: as not found
      {"Attack", "leg", {10, 12}, {2, 2}},  // found in the second animation of that name
      {"Attack", "arm", {6, 8}, {4, 6}},   {"Idle", "missing", {0, 0}, {0, 0}}, {"Nowhere", "body", {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(anims().GetPosition(c.animation, c.part), c.position) << c.animation << "/" << c.part;
    EXPECT_EQ(anims().GetScale(c.animation, c.part), c.scale) << c.animation << "/" << c.part;
  }
  EXPECT_EQ(anims().GetFirstFrame("Idle", "empty"), nullptr);
  EXPECT_EQ(anims().GetFirstFrame("Nowhere", "body"), nullptr);
  const Part* part = nullptr;
  EXPECT_FALSE((*anims().animations)[0].TryGetPart("BODY", part));  // ordinal comparison
  EXPECT_EQ(part, nullptr);
}

TEST_F(AnimationDocumentTest, TextThatIsNoNumberCountsAsMissing) {
  engine::LogCapture log;
  // The bad text costs only its own coordinate: x becomes 0, while y "2" still doubles to 4.
  EXPECT_EQ(anims().GetPosition("Idle", "broken"), (engine::Vector2{0, 4}));
  EXPECT_TRUE(log.ContainsSubstring("x 'ten' is not a number"));
}

TEST(AnimationDocumentNumbers, ALineBreakInANumberIsShownEscaped) {
  testsupport::TempDir dir;
  std::optional<FLA> doc;
  // The line break is written as a character reference because an XML parser turns a literal one
  // inside an attribute value into a space.
  ASSERT_TRUE(XmlTools::TryLoadXml(
      dir.Write("odd.xml",
                "<FLA><Animations><Animation linkname=\"A\"><Part name=\"p\"><Frame x=\"1&#10;2\" y=\"3\"/>"
                "</Part></Animation></Animations></FLA>"),
      doc));
  // Capture starts after loading and still gets the message, because the text is turned into a
  // number by the look-up and not by the loader.
  engine::LogCapture log;
  EXPECT_EQ(doc->animations->GetPosition("A", "p"), (engine::Vector2{0, 6}));
  // The whole list is compared, so the look-up may log this one line and nothing else.
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Animation document: x '1\\x0a2' is not a number"});
}

TEST(AnimationDocumentLoad, WrongRootFailsAndLogs) {
  testsupport::TempDir dir;
  engine::LogCapture log;
  std::optional<FLA> doc;
  EXPECT_FALSE(XmlTools::TryLoadXml(dir.Write("x.xml", "<SWF/>"), doc));
  EXPECT_FALSE(doc);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
  // Absent sections read as not found.
  EXPECT_TRUE(XmlTools::TryLoadXml(dir.Write("y.xml", "<FLA/>"), doc));
  // The optional that stayed empty after the failed load is filled now, but its animations are
  // absent, so callers must check them before dereferencing.
  EXPECT_FALSE(doc->animations);
  // A default-made Animations has no list at all, and the look-up must cope with that too.
  EXPECT_EQ(Animations{}.GetScale("a", "b"), (engine::Vector2{0, 0}));
}
