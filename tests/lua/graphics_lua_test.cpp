// Graphics as scripts see them: colour, sprite, material and fill settings
// are properties whose changes show in the next canvas update; raw images
// take any texture, masks their graphic's switch.
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/mask.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/render_texture.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/engine_view.h"
#include "lua/engine_view/ui_lua.h"
#include "lua_test.h"

using namespace engine;

namespace {

// Icon has a sprite and a mask, Badge is an Image with nothing set, and Photo is a RawImage
// without a texture. The tests change Badge and Photo from Lua and then read the result through
// these C++ pointers.
class GraphicsLuaTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    lua::BindUi(lua);
    auto* icon = SceneObject::Create("Icon", true);
    icon->AddComponent<Image>()->SetSprite(Sprite::Create(std::make_shared<Texture>(4, 4), Rect{0, 0, 4, 4}));
    icon->AddComponent<Mask>();
    badge = SceneObject::Create("Badge", true)->AddComponent<Image>();
    photo = SceneObject::Create("Photo", true)->AddComponent<RawImage>();
    target = RenderTexture::Create(16, 16, "boss");
    // Runs a first frame with the untouched graphics, so the Step inside a test is a later update
    // that has to pick up the changed properties.
    Step();
  }
  Image* badge = nullptr;
  RawImage* photo = nullptr;
  std::shared_ptr<RenderTexture> target;
};

}  // namespace

// Badge borrows Icon's sprite and is filled to half its width. With no material set, `material`
// reads nil and rendering falls back to the default material.
TEST_F(GraphicsLuaTest, PropertiesChangeTheMeshOfTheNextUpdate) {
  Run(R"lua(
    local icon = SceneObject.Find("Icon"):GetComponent("Image")
    local badge = SceneObject.Find("Badge"):GetComponent("Image")
    assert(badge.sprite == nil and icon.sprite ~= nil)
    badge.sprite = icon.sprite
    badge.color = {r = 1, g = 0, b = 0, a = 0.5}
    assert(badge.color.r == 1 and badge.color.a == 0.5)
    badge.type = Image.Type.Filled
    badge.fillMethod = Image.FillMethod.Horizontal
    badge.fillAmount = 0.5
    assert(badge.material == nil and badge.defaultMaterial ~= nil)
    assert(badge.materialForRendering == badge.defaultMaterial)

    local mask = SceneObject.Find("Icon"):GetComponent("Mask")
    assert(mask.showMaskGraphic)
    mask.showMaskGraphic = false
  )lua");
  Step();
  // A half-filled horizontal image is still a single quad. This is an ASSERT because the next
  // lines index into the vertices.
  ASSERT_EQ(badge->mesh().vertices.size(), 4u);
  // The alpha of 0.5 becomes 0.5 * 255 = 127.5, rounded up to 128.
  EXPECT_EQ(badge->mesh().vertices[0].color, (Rgba8{255, 0, 0, 128}));
  EXPECT_EQ(badge->mesh().vertices[2].position.x, 0);  // half of the 100 wide rect, from -50
  EXPECT_EQ(badge->sprite(), SceneObject::Find("Icon")->GetComponent<Image>()->sprite());
  EXPECT_FALSE(SceneObject::Find("Icon")->GetComponent<Mask>()->showMaskGraphic());
}

TEST_F(GraphicsLuaTest, ARawImageTakesARenderTextureAndAUvRectangle) {
  // The script receives the shared render texture itself, so reading `photo.texture` back compares
  // equal to the global.
  lua.SetGlobal("target", target);
  Run(R"lua(
    local photo = SceneObject.Find("Photo"):GetComponent("RawImage")
    assert(photo.texture == nil)
    photo.texture = target
    assert(photo.texture == target)
    photo:SetNativeSize()
    local uv = photo.uvRect
    assert(uv.x == 0 and uv.y == 0 and uv.z == 1 and uv.w == 1)
    photo.uvRect = {x = 0.25, y = 0.5, z = 0.5, w = 0.25}
    expect_error(function() photo.uvRect = {x = 1, y = 2} end, "{x=,y=,z=,w=} table")
  )lua");
  EXPECT_EQ(photo->mainTexture(), target.get());
  // SetNativeSize took the size from the 16 by 16 render texture.
  EXPECT_EQ(photo->uiRect()->sizeDelta(), (Vector2{16, 16}));
  // In the Lua table z and w stand for width and height. The later assignment without z and w
  // raised an error and left this rectangle as it was.
  EXPECT_EQ(photo->uvRect(), (Rect{0.25f, 0.5f, 0.5f, 0.25f}));
}
