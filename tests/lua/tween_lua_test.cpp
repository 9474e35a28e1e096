// The scripts' tweens: a rectangle's anchored position, a graphic's colour
// and a plain number, with their completions, kills and errors.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"

using namespace engine;

namespace {

// The rectangle is fetched after the Image is added, and no UiRect is added by hand. Tests drive
// the tweens from Lua with StepFrames and read the results through these two pointers.
class TweenLuaTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    SceneObject* panel = SceneObject::Create("Panel", true);
    image = panel->AddComponent<Image>();
    rect = panel->uiRect();
  }
  Image* image = nullptr;
  UiRect* rect = nullptr;
};

TEST_F(TweenLuaTest, RectColourAndNumberReachTheirEndsAndCallBack) {
  // `move`, `done` and `seen` are globals because the later Run is a separate chunk and could not
  // see locals of this one.
  Run(R"lua(
    local panel = SceneObject.Find("Panel")
    done, seen = {}, {}
    move = Tween.AnchoredPosition(panel.transform, {x = 40, y = -20}, 0.5, "Linear", function() done[#done + 1] = "move" end)
    Tween.Color(panel:GetComponent("Image"), {r = 1, g = 0, b = 0, a = 0.5}, 0.25, nil,
                function() done[#done + 1] = "color" end)
    Tween.Number(0, 3, 0.5, function(v) seen[#seen + 1] = v end, function() done[#done + 1] = "number" end, "Linear")
    assert(move:IsActive())
  )lua");
  // Two frames of 0.125 s make 0.25 s: half of the move, so x is 40 / 2 = 20, and the full length
  // of the colour tween.
  StepFrames(2, 0.125f);
  EXPECT_NEAR(rect->anchoredPosition().x, 20, 1e-4);
  StepFrames(2, 0.125f);
  // Four frames add up to exactly 0.5 s, and the last step has to land on the end value itself,
  // hence the exact comparison.
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{40, -20}));
  EXPECT_EQ(image->color(), (Color{1, 0, 0, 0.5f}));
  // The colour ends first; the other two end in the same frame and call back in the order they
  // were started. The number is reported once per frame: 0.75, 1.5, 2.25, 3.
  Run(R"lua(
    assert(table.concat(done, " ") == "color move number", table.concat(done, " "))
    assert(#seen == 4 and math.abs(seen[2] - 1.5) < 1e-5 and seen[4] == 3)
    assert(not move:IsActive())
  )lua");
}

TEST_F(TweenLuaTest, KillStopsOrCompletesAndBadArgumentsAreErrors) {
  Run(R"lua(
    local panel = SceneObject.Find("Panel")
    finished = 0
    local t = Tween.AnchoredPosition(panel.transform, {x = 100, y = 0}, 1, "InOutQuart", function() finished = finished + 1 end)
    t:Kill(true)
    assert(finished == 1 and not t:IsActive())
    local n = Tween.Number(0, 1, 1, function() error("never") end)
    n:Kill()
    expect_error(function() Tween.AnchoredPosition(panel.transform, {x = 0, y = 0}, 1, "Wobbly") end, 'unknown ease "Wobbly"')
    expect_error(function() Tween.Color(nil, {r = 1, g = 1, b = 1, a = 1}, 1) end, "no graphic")
  )lua");
  // No frame has run yet, so Kill(true) itself moved the rectangle to its end and called the
  // completion.
  EXPECT_EQ(rect->anchoredPosition().x, 100.f);
  // The killed number tween lasted 1 s, which 70 frames cover if a frame is at least 1/70 s. One
  // step of it would raise "never".
  StepFrames(70);
  EXPECT_FALSE(log.ContainsSubstring("never"));
}

TEST_F(TweenLuaTest, ADestroyedGraphicEndsItsTweenQuietly) {
  // `t` is global so that the second chunk can ask about the tween after its target is gone. The
  // tween has to end without calling its completion.
  Run(R"lua(
    local image = SceneObject.Find("Panel"):GetComponent("Image")
    called = false
    t = Tween.Color(image, {r = 0, g = 0, b = 0, a = 0}, 1, "Linear", function() called = true end)
    Object.Destroy(SceneObject.Find("Panel"))
  )lua");
  StepFrames(70);
  Run(R"lua(assert(not called and not t:IsActive()))lua");
}

}  // namespace
