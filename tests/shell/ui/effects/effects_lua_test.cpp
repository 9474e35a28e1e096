// What scripts reach of the effects: VHGradient's colours and ModifyMesh
// (with a MeshBuilder made in Lua), VHGreyImageAndText.setGrey.
#include "../script_bound_fixture.h"
#include "effects_fixture.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/text/text.h"
#include "shell/ui/effects/vh_gradient.h"
#include "shell/ui/effects/vh_grey_image_and_text.h"
#include "shell/ui/text/ui_text.h"

using namespace engine;

namespace {

using EffectsLuaTest = scriptbound::ScriptBoundTest;

}  // namespace

// Runs Lua against effects and fitted texts on scene objects, then checks both what the script
// reads back and what the C++ objects hold. Meshes and text layouts are rebuilt when the canvas
// updates, so a Step stands between a script's change and the checks that depend on it. Greying is
// visible in the materials at once and is checked without a step.
TEST_F(EffectsLuaTest, ScriptsSetTheGradientsColoursAndRunItOverTheirOwnMesh) {
  SceneObject* title = MakeBox(canvas, "Title", 100, 100, 200, 50);
  title->AddComponent<shell::VHGradient>();
  // Lets the image go through a canvas update with the default colours first, so the check at the
  // end also shows that colours set later by a script cause a new mesh.
  Step();
  // The blend runs over the mesh's own height, here y from 0 to 10. Vertex 1 at the top gets
  // 255,128,0,255, its alpha being 1 because topColor was set without one; vertex 0 gets the
  // bottom colour. Vertex 2 at y = 5 is halfway: 127.5, 64, 127.5, 127.5, with the fractions
  // dropped. `bytes` turns the 0..1 channels scripts see back into 0..255.
  Run(R"(
    local g = SceneObject.Find("Title"):GetComponent("VHGradient")
    local top, bottom = g.topColor, g.bottomColor
    assert(top.r == 1 and top.g == 1 and top.b == 1 and top.a == 1)
    assert(bottom.r == 0 and bottom.g == 0 and bottom.b == 0 and bottom.a == 1)
    g.topColor = {r = 1, g = 0.5, b = 0}
    g.bottomColor = {r = 0, g = 0, b = 1, a = 0}

    local mesh = MeshBuilder.New()
    mesh:AddVertex({x = 0, y = 0, z = 0}, {r = 1, g = 1, b = 1, a = 1})
    mesh:AddVertex({x = 4, y = 10, z = 0}, {r = 1, g = 1, b = 1, a = 1}, {x = 0.5, y = 1})
    mesh:AddVertex({x = 8, y = 5, z = 0}, {r = 1, g = 1, b = 1, a = 1})
    mesh:AddTriangle(0, 1, 2)
    assert(mesh.vertexCount == 3 and mesh.indexCount == 3)
    g:ModifyMesh(mesh)
    local function bytes(c)
      local b = function(v) return math.floor(v * 255 + 0.5) end
      return table.concat({b(c.r), b(c.g), b(c.b), b(c.a)}, ",")
    end
    assert(bytes(mesh:GetColor(1)) == "255,128,0,255")
    assert(bytes(mesh:GetColor(0)) == "0,0,255,0")
    assert(bytes(mesh:GetColor(2)) == "127,64,127,127", bytes(mesh:GetColor(2)))
    local uv = mesh:GetUv0(1)
    assert(uv.x == 0.5 and uv.y == 1 and mesh:GetPosition(1).x == 4)
    expect_error(function() mesh:GetColor(3) end, "MeshBuilder::GetVertex: vertex index 3 out of 0..2")
    expect_error(function() mesh:AddTriangle(0, 1, 7) end, "MeshBuilder::AddTriangle: vertex index 7 out of 0..2")
  )");
  // The script's colours reach the image's own mesh at the next canvas update.
  Step();
  const auto& vertices = title->GetComponent<Image>()->mesh().vertices;
  ASSERT_EQ(vertices.size(), 4u);
  // 25 is half the box's height. An image's four vertices lie on its top and bottom edges, so each
  // has one of the two colours unmixed.
  for (const MeshVertex& v : vertices)
    EXPECT_EQ(v.color, v.position.y > 25 ? (Rgba8{255, 128, 0, 255}) : (Rgba8{0, 0, 255, 0}));
}

TEST_F(EffectsLuaTest, ScriptsGreyAPanelAndBringItBack) {
  // Done before greying, since the grey material comes from the package.
  effectstest::AddGreyMaterial(package);
  SceneObject* panel = MakeBox(canvas, "Shop", 0, 0, 400, 300);
  SceneObject* buy = MakeBox(panel, "Buy", 10, 10, 100, 40);
  auto* label = SceneObject::Create("Label", true);
  label->transform()->SetParent(buy->transform(), false);
  label->AddComponent<Text>()->SetText("Buy");
  panel->AddComponent<shell::VHGreyImageAndText>();
  Run(R"(SceneObject.Find("Shop"):GetComponent("VHGreyImageAndText"):setGrey(true))");
  // The label sits two levels below the panel, so this also shows that greying goes down through
  // nested children.
  for (SceneObject* go : {panel, buy, label})
    EXPECT_EQ(go->GetComponent<Graphic>()->materialForRendering()->shaderName, "UI/Grey") << go->name;
  Run(R"(SceneObject.Find("Shop"):GetComponent("VHGreyImageAndText"):setGrey(false))");
  // Null means the graphics are back on their default material, not on some other one put in its
  // place.
  for (SceneObject* go : {panel, buy, label})
    EXPECT_EQ(go->GetComponent<Graphic>()->customMaterial(), nullptr) << go->name;
}

TEST_F(EffectsLuaTest, AFittedTextReachesScriptsAsAText) {
  SceneObject* box = MakeBox(canvas, "Notice", 100, 100, 400, 60);
  auto* label = SceneObject::Create("Body", true);
  label->transform()->SetParent(box->transform(), false);
  label->uiRect()->SetAnchorMin({0, 0});  // the box's rectangle
  label->uiRect()->SetAnchorMax({1, 1});
  label->uiRect()->SetSizeDelta({0, 0});
  label->AddComponent<shell::UIText>()->SetBestFit(true);
  // Asking for "Text" must find the UIText too, and as the same object, so scripts written for the
  // base type keep working.
  Run(R"(
    local t = SceneObject.Find("Body"):GetComponent("UIText")
    assert(t and t == SceneObject.Find("Body"):GetComponent("Text"))
    t.text = "Come back tomorrow"
    t.bestFitMaxSize = 24
  )");
  Step();
  // The short text has room to spare in 400 x 60, so the fitted size stops at the limit of 24.
  EXPECT_EQ(label->GetComponent<shell::UIText>()->layouter().layout().fontSizeUsedForBestFit, 24);
  EXPECT_EQ(label->GetComponent<shell::UIText>()->VisibleLines(), 1);

  // Scripts read the size the text is drawn at; templates and copies keep
  // the one set.
  Run(R"(
    local t = SceneObject.Find("Body"):GetComponent("UIText")
    t.fontSize = 30
  )");
  Step();
  // 30 was set but 24 is drawn: the script sees the fitted size, while fontSize() in C++ still
  // gives 30.
  Run("assert(SceneObject.Find('Body'):GetComponent('UIText').fontSize == 24)");
  EXPECT_EQ(label->GetComponent<shell::UIText>()->fontSize(), 30);

  Run("SceneObject.Find('Body'):GetComponent('UIText').text = "
      "'Come back tomorrow for the next round of prizes, the wheel and the reels'");
  Step();
  // The exact size depends on the font's measures, so it is taken from the layout and only
  // required to be below 24.
  const int fitted = label->GetComponent<shell::UIText>()->layouter().layout().fontSizeUsedForBestFit;
  EXPECT_LT(fitted, 24);
  // The fitted number is pasted into the script; the assert's second argument shows the size the
  // script read if they differ.
  Run("local size = SceneObject.Find('Body'):GetComponent('UIText').fontSize; assert(size == " +
      std::to_string(fitted) + ", size)");
  Run("SceneObject.Find('Body'):GetComponent('UIText').bestFit = false");
  // Without best fit there is no fitted size to report, so the size set earlier shows again, with
  // no step needed.
  Run("assert(SceneObject.Find('Body'):GetComponent('UIText').fontSize == 30)");
}
