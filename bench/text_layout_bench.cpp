// Laying out and meshing a 2,000-character multi-line label of DejaVu Sans:
// with a cold glyph cache (a font nobody laid out yet) against FreeType
// rendering the same glyphs alone, and again with a warm cache after a
// one-word change against the cold run.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "bench/support/summary_reporter.h"
#include "engine/assets/asset_types.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/font_glyphs.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/utf8.h"

namespace {

// Times text layout and its parts on one shared fixture: the font file's bytes, a text, a copy
// with one word changed, and the text's distinct characters. The cold benchmarks make a new Font
// in each iteration, while the warm ones lay out once before timing and keep their Font. The
// FreeType benchmark renders the same characters at the same size as the baseline. Four of the
// seven runs feed the ratios main prints; the glyph cache, whole layout and mesh runs appear only
// in the console report.
constexpr int kSize = 20;

struct Fixture {
  std::string fontBytes;
  std::string text, changed;
  std::u32string glyphs;  // the distinct characters of the text

  Fixture() {
    std::ifstream in(engine::DefaultFonts::kSansPath, std::ios::binary);
    fontBytes.assign(std::istreambuf_iterator<char>(in), {});
    static const char* kWords[] = {"reel",  "jackpot", "spin",  "wheel", "Bonus", "coins", "WIN",   "daily", "gift",
                                   "lucky", "Free",    "round", "x2",    "prize", "meter", "Quest", "level", "99%"};
    std::ostringstream s;
    for (int i = 0; s.tellp() < 2000; ++i) {
      s << kWords[(i * 7) % 18];
      s << (i % 23 == 22 ? "\n" : (i % 9 == 8 ? ", " : " "));
    }
    text = s.str().substr(0, 2000);
    changed = text;
    changed.replace(changed.find("jackpot"), 7, "fortune");
    const std::u32string cps = engine::utf8::Decode(text);
    std::set<char32_t> seen(cps.begin(), cps.end());
    glyphs.assign(seen.begin(), seen.end());
  }
  engine::TextSettings Settings(std::shared_ptr<engine::Font> font) const {
    engine::TextSettings s;
    s.font = std::move(font);
    s.fontSize = kSize;
    s.generationExtents = {600, 4000};
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    return s;
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void LayOutAndMesh(engine::TextLayouter& generator, const std::string& text, const engine::TextSettings& s,
                   engine::MeshBuilder& builder) {
  generator.Populate(text, s);
  builder.Clear();
  engine::AddLayoutQuads(generator.layout(), 1, builder);
  benchmark::DoNotOptimize(builder.vertices().data());
}

void BM_FreeTypeGlyphsAlone(benchmark::State& state) {
  auto& f = F();
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  for (auto _ : state) {
    FT_Face face = nullptr;
    // The face is opened inside the loop, as the cold layout starts from a new Font each time.
    // FreeType reads from this buffer without copying it, so the fixture's bytes must outlive the
    // face.
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(f.fontBytes.data()),
                       static_cast<FT_Long>(f.fontBytes.size()), 0, &face);
    // A width of 0 means the same as the height, so glyphs are rendered at 20 pixels, the font
    // size Settings asks for.
    FT_Set_Pixel_Sizes(face, 0, kSize);
    for (char32_t c : f.glyphs) {
      // Each load overwrites the face's single glyph slot, so the bitmap is touched before the
      // next character.
      FT_Load_Char(face, c, FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

void BM_ColdLayout(benchmark::State& state) {
  auto& f = F();
  engine::MeshBuilder builder;
  for (auto _ : state) {
    state.PauseTiming();
    auto font = std::make_shared<engine::Font>("Cold", f.fontBytes);  // a font with no glyphs cached yet
    auto generator = std::make_unique<engine::TextLayouter>();
    state.ResumeTiming();
    LayOutAndMesh(*generator, f.text, f.Settings(font), builder);
    state.PauseTiming();
    generator.reset();
    font.reset();
    state.ResumeTiming();
  }
  state.counters["quads"] = static_cast<double>(builder.vertexCount() / 4);
}

void BM_WarmRelayoutAfterOneWord(benchmark::State& state) {
  auto& f = F();
  auto font = std::make_shared<engine::Font>("Warm", f.fontBytes);
  engine::TextLayouter generator;
  engine::MeshBuilder builder;
  const auto settings = f.Settings(font);
  LayOutAndMesh(generator, f.changed, settings, builder);  // every glyph cached
  bool flip = false;
  for (auto _ : state) {
    LayOutAndMesh(generator, flip ? f.changed : f.text, settings, builder);
    flip = !flip;
  }
}

// The layout without the mesh, for comparison.
void BM_WarmLayoutOnly(benchmark::State& state) {
  auto& f = F();
  auto font = std::make_shared<engine::Font>("Warm", f.fontBytes);
  engine::TextLayouter generator;
  const auto settings = f.Settings(font);
  generator.Populate(f.changed, settings);
  bool flip = false;
  for (auto _ : state) {
    generator.Populate(flip ? f.changed : f.text, settings);
    flip = !flip;
  }
}
// The parts of the cold run, for comparison: the glyph cache filled with
// the text's glyphs, and a whole layout with every glyph cached.
void BM_ColdGlyphCacheOnly(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) {
    state.PauseTiming();
    auto font = std::make_shared<engine::Font>("Cold", f.fontBytes);
    state.ResumeTiming();
    auto glyphs = engine::FontGlyphs::For(font, nullptr);
    for (char32_t c : f.glyphs) benchmark::DoNotOptimize(&glyphs->GetGlyph(c, kSize, engine::FontStyle::Normal));
    state.PauseTiming();
    glyphs.reset();
    font.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdGlyphCacheOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
void BM_WholeLayoutWarmCache(benchmark::State& state) {  // a fresh generator each time
  auto& f = F();
  auto font = std::make_shared<engine::Font>("Warm", f.fontBytes);
  const auto settings = f.Settings(font);
  engine::TextLayouter warm;
  warm.Populate(f.text, settings);
  for (auto _ : state) {
    engine::TextLayouter generator;
    generator.Populate(f.text, settings);
  }
}
BENCHMARK(BM_WholeLayoutWarmCache)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The mesh of a laid-out text alone.
void BM_MeshOnly(benchmark::State& state) {
  auto& f = F();
  auto font = std::make_shared<engine::Font>("Warm", f.fontBytes);
  engine::TextLayouter generator;
  engine::MeshBuilder builder;
  generator.Populate(f.text, f.Settings(font));
  for (auto _ : state) {
    builder.Clear();
    engine::AddLayoutQuads(generator.layout(), 1, builder);
    benchmark::DoNotOptimize(builder.vertices().data());
  }
}
BENCHMARK(BM_MeshOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_WarmLayoutOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_FreeTypeGlyphsAlone)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ColdLayout)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_WarmRelayoutAfterOneWord)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void PrintRatio(const benchsupport::SummaryReporter& runs, const char* what, const char* mine, const char* base,
                double goal) {
  const double m = runs.Seconds(mine), b = runs.Seconds(base);
  if (m <= 0 || b <= 0) return;
  std::printf("%s: %.1f us against %.1f us, time ratio %.3f (goal <= %.2f)\n", what, m * 1e6, b * 1e6, m / b, goal);
  benchsupport::Goal(what, m / b, goal);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    // The names must match the registered functions, as a name that matches no run only makes its
    // line disappear. BM_ColdLayout is the measured side here and the base of the two ratios
    // below.
    PrintRatio(runs, "cold layout / FreeType glyphs alone", "BM_ColdLayout", "BM_FreeTypeGlyphsAlone", 1.3);
    PrintRatio(runs, "warm re-layout and mesh after one word / cold layout", "BM_WarmRelayoutAfterOneWord",
               "BM_ColdLayout", 0.1);
    PrintRatio(runs, "warm re-layout alone after one word / cold layout", "BM_WarmLayoutOnly", "BM_ColdLayout", 0.1);
  });
}
