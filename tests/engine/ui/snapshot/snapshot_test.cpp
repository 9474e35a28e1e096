// Snapshots draw the canvases as the screen would show them: in drawing
// order, textures sampled, alpha blended, clipped by masks, render textures
// filled by their cameras; compared with expected PNGs beside the tests.
#include "engine/ui/snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphics/drawing_features.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/mask.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/render_texture.h"
#include "engine/ui_rect.h"
#include "support/expect_png.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

constexpr const char* kExpected = "tests/engine/ui/snapshot/expected";

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

// Draws like a text: quads sampling an atlas of white texels whose alpha is
// the glyph's coverage, tinted by the vertex colour.
class AtlasGraphic : public Graphic {
 public:
  std::shared_ptr<Texture> atlas;
  TextureBase* mainTexture() const override { return atlas.get(); }

 protected:
  void BuildMesh(MeshBuilder& builder) override {
    const Rgba8 c = Rgba8::From(color());
    for (int glyph = 0; glyph < 2; ++glyph) {  // two glyphs side by side, each the atlas's half
      const float x = -8.f + 8.f * static_cast<float>(glyph), u = 0.5f * static_cast<float>(glyph);
      builder.AddQuad({MeshVertex::At({x, 4, 0}, c, {u, 1}), MeshVertex::At({x + 8, 4, 0}, c, {u + 0.5f, 1}),
                       MeshVertex::At({x + 8, -4, 0}, c, {u + 0.5f, 0}), MeshVertex::At({x, -4, 0}, c, {u, 0})});
    }
  }
};

class SnapshotTest : public testsupport::PlatformTest {
 protected:
  SnapshotTest() : PlatformTest({"device.screen=[48,32]"}) {}

  static Canvas* MakeCanvas(const char* name, int sortingOrder = 0) {
    auto* canvas = SceneObject::Create(name, true)->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
  }
  // An image centred at `position` (from the parent's centre).
  template <class T = Image>
  static T* Add(Component* parent, const char* name, Vector2 position, Vector2 size, Color color) {
    auto* go = SceneObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    auto* graphic = go->AddComponent<T>();
    graphic->uiRect()->SetAnchoredPosition(position);
    graphic->uiRect()->SetSizeDelta(size);
    graphic->SetColor(color);
    return graphic;
  }
  // A 4x4 texture: red, green, blue and white quarters (bottom-left first, clockwise... by rows).
  static std::shared_ptr<Texture> Quarters() {
    auto t = std::make_shared<Texture>(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        t->SetPixel(x, y, y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : Rgba8{255, 255, 255, 255}));
    return t;
  }
  std::shared_ptr<Texture> Picture() {
    auto picture = Snapshot::Render();
    EXPECT_TRUE(picture);
    return picture;
  }
};

}  // namespace

TEST_F(SnapshotTest, ImagesTexturesFillsAndBlending) {
  auto* canvas = MakeCanvas("canvas");
  Add(canvas, "background", {0, 0}, {48, 32}, {0.1f, 0.1f, 0.3f, 1});
  auto* textured = Add(canvas, "textured", {-12, 0}, {16, 16}, Color::white());
  textured->SetSprite(Sprite::Create(Quarters(), Rect{0, 0, 4, 4}));
  Add(canvas, "veil", {-6, 4}, {10, 10}, {1, 1, 1, 0.5f});
  auto* timer = Add(canvas, "timer", {12, 0}, {16, 16}, {1, 0.8f, 0, 1});
  timer->SetSprite(Sprite::Create(std::make_shared<Texture>(1, 1), Rect{0, 0, 1, 1}));
  timer->sprite()->texture()->SetPixel(0, 0, {255, 255, 255, 255});
  timer->SetType(Image::Type::Filled);
  timer->SetFillMethod(Image::FillMethod::Radial360);
  timer->SetFillOrigin(2);
  timer->SetFillAmount(0.6f);
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  // The textured image's quarters where the veil does not reach.
  EXPECT_EQ(picture->GetPixel(5, 9), kRed);
  EXPECT_EQ(picture->GetPixel(17, 9), kGreen);
  EXPECT_EQ(picture->GetPixel(5, 22), kBlue);
  testsupport::ExpectMatchesPng(*picture, kExpected, "images.png");
}

TEST_F(SnapshotTest, MasksClipTheirDescendantsToTheirRectangle) {
  auto* canvas = MakeCanvas("canvas");
  auto* viewport = Add(canvas, "viewport", {-12, 0}, {16, 12}, {0.2f, 0.2f, 0.2f, 1});
  viewport->sceneObject()->AddComponent<RectMask>();
  Add(viewport, "content", {0, 0}, {40, 6}, {1, 0, 0, 1});
  auto* window = Add(canvas, "window", {12, 0}, {16, 12}, {0, 1, 0, 1});
  window->sceneObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
  Add(window, "inside", {4, 4}, {16, 12}, {0, 0, 1, 1});
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(1, 16), kBlack);  // the content's part left of the viewport
  EXPECT_EQ(picture->GetPixel(5, 16), kRed);
  EXPECT_EQ(picture->GetPixel(29, 11), kBlack);  // the hidden mask graphic
  EXPECT_EQ(picture->GetPixel(40, 20), kBlue);
  EXPECT_EQ(picture->GetPixel(45, 25), kBlack);  // the part beyond the window
  testsupport::ExpectMatchesPng(*picture, kExpected, "masks.png");
}

TEST_F(SnapshotTest, CanvasesBySortingOrderThenHierarchyOrder) {
  auto* top = MakeCanvas("top", 1);
  Add(top, "red", {-12, 0}, {8, 8}, {1, 0, 0, 1});
  auto* bottom = MakeCanvas("bottom", 0);
  Add(bottom, "green", {-12, 0}, {16, 16}, {0, 1, 0, 1});
  auto* parent = Add(bottom, "parent", {12, 0}, {16, 16}, {0, 0, 1, 1});
  Add(parent, "child", {0, 0}, {8, 8}, {1, 0, 0, 1});
  Add(bottom, "later sibling", {18, 0}, {8, 8}, {0, 1, 0, 1});
  Add(bottom, "off", {0, 0}, {48, 32}, {1, 1, 1, 1})->SetEnabled(false);
  Add(bottom, "inactive", {0, 0}, {48, 32}, {1, 1, 1, 1})->sceneObject()->SetActive(false);
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(12, 16), kRed);  // the higher sorting order, made first
  EXPECT_EQ(picture->GetPixel(6, 16), kGreen);
  EXPECT_EQ(picture->GetPixel(36, 16), kRed);    // a child over its parent
  EXPECT_EQ(picture->GetPixel(41, 16), kGreen);  // a later sibling over both
  EXPECT_EQ(picture->GetPixel(30, 23), kBlue);
  EXPECT_EQ(picture->GetPixel(24, 2), kBlack);
}

TEST_F(SnapshotTest, ARawImageShowsWhatARenderTexturesCameraDraws) {
  auto target = RenderTexture::Create(4, 4, "boss");
  auto* eye = SceneObject::Create("eye", true)->AddComponent<Camera>();
  eye->transform()->SetPosition({-1000, 0, 0});
  eye->SetTargetTexture(target);
  auto* stage = MakeCanvas("stage");
  stage->renderMode = Canvas::RenderMode::OnCamera;
  stage->worldCamera = eye;
  Add(stage, "boss", {0, 0}, {4, 4}, {1, 0, 0, 1});
  Add(stage, "left half", {-1, 0}, {2, 4}, {0, 0, 1, 1});
  auto* screen = MakeCanvas("screen");
  auto* shown = Add<RawImage>(screen, "shown", {0, 0}, {48, 32}, Color::white());
  shown->SetTexture(target);
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(2, 2), kBlue);  // the stage's canvas is not on the screen itself
  EXPECT_EQ(picture->GetPixel(40, 30), kRed);
}

// A world canvas is seen by every camera that sees its layer, whoever its
// event camera is; a camera's culling mask hides the others.
TEST_F(SnapshotTest, ARenderTextureShowsTheWorldCanvasesItsCameraSees) {
  auto target = RenderTexture::Create(4, 4, "boss");
  target->format = RenderTexture::Format::RGB24;
  auto* eye = SceneObject::Create("eye", true)->AddComponent<Camera>();
  eye->orthographicSize = 2;
  eye->cullingMask = 1 << 0;
  eye->transform()->SetPosition({-1000, 0, 0});
  eye->SetTargetTexture(target);
  auto* boss = MakeCanvas("boss");
  boss->renderMode = Canvas::RenderMode::InWorld;
  boss->transform()->SetPosition({-1000, 0, 1});
  boss->sceneObject()->uiRect()->SetSizeDelta({4, 4});
  Add(boss, "right half", {1, 0}, {2, 4}, {1, 0, 0, 1});
  auto* hidden = MakeCanvas("hidden");
  hidden->renderMode = Canvas::RenderMode::InWorld;
  hidden->sceneObject()->layer = 3;
  hidden->transform()->SetPosition({-1000, 0, 1});
  Add(hidden, "cover", {0, 0}, {4, 4}, {0, 1, 0, 1});
  auto* screen = MakeCanvas("screen");
  Add(screen, "backdrop", {0, 0}, {48, 32}, {0, 0, 1, 1});
  auto* shown = Add<RawImage>(screen, "shown", {0, 0}, {48, 32}, Color::white());
  shown->SetTexture(target);
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(40, 16), kRed);
  EXPECT_EQ(picture->GetPixel(8, 16), kBlack);  // nothing drawn there: black, as RGB24 has no alpha
  target->format = RenderTexture::Format::ARGB32;
  auto clear = Picture();
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->GetPixel(40, 16), kRed);
  EXPECT_EQ(clear->GetPixel(8, 16), kBlue);  // transparent: the backdrop shows through
}

TEST_F(SnapshotTest, ChangesSinceTheLastFrameShowAndOtherSizesScale) {
  auto* canvas = MakeCanvas("canvas");
  auto* image = Add(canvas, "image", {0, 0}, {24, 16}, {1, 0, 0, 1});
  Step();
  image->SetColor({0, 1, 0, 1});  // no frame since
  auto picture = Snapshot::Render(96, 64);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 96);
  EXPECT_EQ(picture->GetPixel(24, 16), kGreen);
  EXPECT_EQ(picture->GetPixel(71, 47), kGreen);
  EXPECT_EQ(picture->GetPixel(23, 16), kBlack);
  EXPECT_EQ(picture->GetPixel(72, 47), kBlack);
  EXPECT_FALSE(Snapshot::Render(0, 10));
}

TEST_F(SnapshotTest, WritePngWritesTheScreenOrSaysWhyNot) {
  auto* canvas = MakeCanvas("canvas");
  Add(canvas, "image", {0, 0}, {48, 32}, {0, 0, 1, 1});
  Step();
  std::string error;
  const std::string file = data.str() + "/shots/screen.png";
  ASSERT_TRUE(Snapshot::WritePng(file, &error)) << error;
  std::ifstream in(file, std::ios::binary);
  Texture written(0, 0);
  ASSERT_TRUE(written.LoadImage(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
  EXPECT_EQ(written.GetPixels32(), Picture()->GetPixels32());

  const std::string blocked = data.Write("plain", "") + "/screen.png";
  EXPECT_FALSE(Snapshot::WritePng(blocked, &error));
  EXPECT_EQ(error.rfind("cannot write the snapshot " + blocked + ": ", 0), 0u) << error;
}

TEST_F(SnapshotTest, BrokenGeometryAndColoursDrawNothingOrClamped) {
  auto* canvas = MakeCanvas("canvas");
  auto* image = Add(canvas, "image", {0, 0}, {48, 32}, {std::nanf(""), 2, -1, 1});
  image->SetSprite(Sprite::Create(Quarters(), Rect{0, 0, 4, 4}));
  auto* lost = Add(canvas, "lost", {0, 0}, {48, 32}, {1, 1, 1, 1});
  lost->uiRect()->SetLocalScale({std::nanf(""), 1, 1});
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  // NaN red reads as 0, green clamps to 1 (the red texel has none), blue to 0.
  EXPECT_EQ(picture->GetPixel(2, 2), (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(picture->GetPixel(30, 2), kGreen);
}

// A fading panel: group alphas multiply down the tree, up to a group that
// ignores the ones above it; a group at 0 hides its subtree.
TEST_F(SnapshotTest, CanvasGroupsFadeTheirSubtrees) {
  auto* canvas = MakeCanvas("canvas");
  auto* panel = Add(canvas, "panel", {-12, 0}, {24, 32}, {1, 0, 0, 1});
  panel->sceneObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto* inner = Add(panel, "inner", {0, 8}, {8, 8}, {0, 1, 0, 1});
  inner->sceneObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto* own = Add(panel, "own", {0, -8}, {8, 8}, {0, 0, 1, 1});
  auto* ownGroup = own->sceneObject()->AddComponent<CanvasGroup>();
  ownGroup->overridesParents = true;
  auto* gone = Add(canvas, "gone", {12, 0}, {24, 32}, {1, 1, 1, 1});
  gone->sceneObject()->AddComponent<CanvasGroup>()->alpha = 0;
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(2, 2), (Rgba8{128, 0, 0, 255}));    // the panel at half
  EXPECT_EQ(picture->GetPixel(12, 24), (Rgba8{96, 64, 0, 255}));  // a quarter green over it
  EXPECT_EQ(picture->GetPixel(12, 8), kBlue);                     // its own group: opaque
  EXPECT_EQ(picture->GetPixel(36, 16), kBlack);                   // alpha 0 draws nothing
}

TEST_F(SnapshotTest, AtlasTexelsGiveCoverageAndVertexColoursTheTint) {
  auto* canvas = MakeCanvas("canvas");
  auto* label = Add<AtlasGraphic>(canvas, "label", {0, 0}, {16, 8}, {1, 0.5f, 0, 1});
  label->atlas = std::make_shared<Texture>(2, 1);
  label->atlas->SetPixel(0, 0, {255, 255, 255, 255});  // a full glyph
  label->atlas->SetPixel(1, 0, {255, 255, 255, 64});   // a faint one
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(20, 16), (Rgba8{255, 128, 0, 255}));
  EXPECT_EQ(picture->GetPixel(28, 16), (Rgba8{64, 32, 0, 255}));  // a quarter over black
  EXPECT_EQ(picture->GetPixel(32, 16), kBlack);
}

TEST_F(SnapshotTest, CameraCanvasesShowInTheirCamerasViewportAndMaterialsTint) {
  auto* eye = SceneObject::Create("eye", true)->AddComponent<Camera>();
  eye->rect = {0, 0, 0.5f, 1};  // the left half of the screen
  auto* stage = MakeCanvas("stage");
  stage->renderMode = Canvas::RenderMode::OnCamera;
  stage->worldCamera = eye;
  auto* wide = Add(stage, "wide", {0, 0}, {200, 200}, {1, 1, 1, 1});  // far beyond the viewport
  auto half = std::make_shared<Material>("UI/Tinted");
  half->SetColor({1, 0.5f, 0, 1});
  wide->SetMaterial(half);
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(0, 0), (Rgba8{255, 128, 0, 255}));
  EXPECT_EQ(picture->GetPixel(23, 31), (Rgba8{255, 128, 0, 255}));
  EXPECT_EQ(picture->GetPixel(24, 0), kBlack);
}

TEST_F(SnapshotTest, WorldCanvasesShowThroughTheMainCameraOnly) {
  auto* world = MakeCanvas("world");
  world->renderMode = Canvas::RenderMode::InWorld;
  world->sceneObject()->uiRect()->SetSizeDelta({10, 10});
  world->transform()->SetPosition({0, 0, 0});  // it was laid out as an overlay when it was made
  auto* board = Add(world, "board", {0, 0}, {10, 10}, {0, 0, 1, 1});
  Step();
  EXPECT_EQ(Picture()->GetPixel(24, 16), kBlack);  // nobody looks at it

  auto* eye = SceneObject::Create("eye", true);
  eye->tag = "MainCamera";
  eye->transform()->SetPosition({0, 0, -10});
  eye->AddComponent<Camera>()->orthographicSize = 16;  // one world unit per pixel on a 32 high screen
  Step();
  auto picture = Picture();
  EXPECT_EQ(picture->GetPixel(19, 11), kBlue);
  EXPECT_EQ(picture->GetPixel(28, 20), kBlue);
  EXPECT_EQ(picture->GetPixel(18, 16), kBlack);
  EXPECT_EQ(picture->GetPixel(29, 16), kBlack);
  (void)board;
}

// Declares a shader's features for one test.
class DeclaredShader {
 public:
  DeclaredShader(const std::string& name, DrawingFeatures features) {
    DrawingFeatureRegistry::Declare(name, std::move(features));
  }
  ~DeclaredShader() { DrawingFeatureRegistry::Clear(); }
};

TEST_F(SnapshotTest, AShaderDeclaredGreyDrawsTheLuminanceOfWhatItDrawsAndKeepsItsAlpha) {
  DrawingFeatures greyFeatures;
  greyFeatures.grey = true;
  DeclaredShader declared("Test/Grey", greyFeatures);
  auto grey = std::make_shared<Material>("Test/Grey", "uigrey");
  auto* canvas = MakeCanvas("canvas");
  Add(canvas, "background", {0, 0}, {48, 32}, {0, 0, 1, 1});
  auto* textured = Add(canvas, "textured", {-12, 0}, {16, 16}, Color::white());
  textured->SetSprite(Sprite::Create(Quarters(), Rect{0, 0, 4, 4}));
  textured->SetMaterial(grey);
  Add(canvas, "veil", {12, 0}, {16, 16}, {1, 0, 0, 0.5f})->SetMaterial(grey);
  Add(canvas, "beside", {12, 12}, {8, 8}, {1, 0, 0, 1});
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  // Y = 0.299 R + 0.587 G + 0.114 B, rounded: red 76, green 150, blue 29, white 255.
  EXPECT_EQ(picture->GetPixel(5, 9), (Rgba8{76, 76, 76, 255}));
  EXPECT_EQ(picture->GetPixel(17, 9), (Rgba8{150, 150, 150, 255}));
  EXPECT_EQ(picture->GetPixel(5, 22), (Rgba8{29, 29, 29, 255}));
  EXPECT_EQ(picture->GetPixel(17, 22), (Rgba8{255, 255, 255, 255}));
  // Half of a grey 76 over blue: (76 x 128 + 0 x 127) / 255 and (76 x 128 + 255 x 127) / 255.
  EXPECT_EQ(picture->GetPixel(36, 12), (Rgba8{38, 38, 165, 255}));
  EXPECT_EQ(picture->GetPixel(36, 30), kRed);  // another material draws in colour
  EXPECT_EQ(picture->GetPixel(44, 9), kBlue);
}

TEST_F(SnapshotTest, AShaderNobodyDeclaredDrawsPlainlyWhateverItsName) {
  auto* canvas = MakeCanvas("canvas");
  Add(canvas, "background", {0, 0}, {48, 32}, {0, 0, 1, 1});
  Add(canvas, "red", {0, 0}, {16, 16}, {1, 0, 0, 1})->SetMaterial(std::make_shared<Material>("UI/Grey", "uigrey"));
  Step();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(24, 16), kRed);
}
