#pragma once
// An emoji table in the package's built-in resources, read afresh by each
// test, and an EmojiText on a 1920x1080 overlay canvas at scale 1, laid out
// with DejaVu Sans 20.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text/text_layout.h"
#include "engine/ui_rect.h"
#include "shell/ui/drawing_features.h"
#include "shell/ui/text/emoji_table.h"
#include "shell/ui/text/emoji_text.h"
#include "support/platform_fixture.h"

namespace emojitest {

// [12] is 1F600, [2] the heart, [us] the flag, [u] its first letter alone,
// [smile] a basic-plane symbol.
inline constexpr const char* kTable =
    "unicode\ttoken\tname\tx\ty\tsize\n"
    "1F600\t[12]\tgrinning\t0\t0\t0.25\n"
    "2764\t[2]\theart\t0.25\t0\t0.25\n"
    "1F1FA-1F1F8\t[us]\tflag\t0.5\t0\t0.25\n"
    "1F1FA\t[u]\tregional U\t0.75\t0\t0.25\n"
    "263A\t[smile]\tsmile\t0\t0.25\t0.25\n";

// A file of the demo package's built-in resources (its emoji table and atlas).
inline std::string DemoResource(const std::string& name) {
  std::ifstream in(std::string(APPCRADLE_SOURCE_DIR) + "/demo/package/Resources/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

class EmojiTest : public testsupport::PlatformTest {
 protected:
  explicit EmojiTest(const std::string& table = kTable, const std::vector<std::string>& overrides = {})
      : PlatformTest(overrides) {
    if (!table.empty()) package.Write("Resources/emoji.txt", table);
    shell::EmojiTable::ForgetShared();
    shell::DeclareDrawingFeatures();
  }
  ~EmojiTest() override { shell::EmojiTable::ForgetShared(); }

  engine::Canvas* MakeCanvas() {
    auto* canvas = engine::SceneObject::Create("Canvas", true)->AddComponent<engine::Canvas>();
    canvas->UpdateLayout();
    return canvas;
  }
  // A text centred in the canvas.
  shell::EmojiText* MakeText(engine::Canvas* canvas, engine::Vector2 size = {400, 100}) {
    auto* go = engine::SceneObject::Create("Chat", true);
    go->transform()->SetParent(canvas->transform(), false);
    go->uiRect()->SetSizeDelta(size);
    auto* text = go->AddComponent<shell::EmojiText>();
    text->SetFontSize(20);
    return text;
  }

  engine::LogCapture log;
};

}  // namespace emojitest
