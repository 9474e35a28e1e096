// The mesh of a laid-out 1,000-character chat line of DejaVu Sans 20 with
// 50 emoji tokens (EmojiText's build: the tokens found, squares made, the
// glyphs after them moved) against the plain text mesh of the same line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/summary_reporter.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/text_graphic.h"
#include "engine/ui/text/text_layouter.h"
#include "shell/ui/text/emoji_mesh.h"
#include "shell/ui/text/emoji_table.h"

namespace {

constexpr int kEmoji = 50;

// The constructor does the slow work once: it builds the emoji table, composes the line and lays
// it out. The benchmarks then read the same finished layout, so font and layout cost stays outside
// their timings.
struct Fixture {
  shell::EmojiTable table;
  std::string line;  // as an EmojiText stores it: tokens in place of emoji
  engine::TextLayouter generator;

  Fixture() {
    std::string file = "unicode\ttoken\tname\tx\ty\tsize\n";
    for (int i = 0; i < 64; ++i) {
      char row[96];
      // Rows form an 8 by 8 grid with a step of 1/8, the same as the size column. For i = 9 the
      // row holds 1F609, token [19], x 0.125 and y 0.125.
      std::snprintf(row, sizeof row, "%X\t[%d]\te\t%g\t%g\t0.125\n", 0x1F600 + i, 10 + i, (i % 8) / 8.0, (i / 8) / 8.0);
      file += row;
    }
    table.Read(file, "bench", nullptr);
    static const char* kWords[] = {"gg", "nice", "spin", "jackpot", "lol", "again?", "who", "won", "the", "wheel"};
    // Words, and a token about every 20 characters: 50 in the line.
    for (int i = 0, tokens = 0; line.size() < 1000; ++i) {
      // Token n waits until the line has 20n + 8 characters, so the last one (n = 49) is due at
      // 988 and still fits before 1000.
      if (tokens < kEmoji && line.size() >= static_cast<size_t>(tokens) * 20 + 8) {
        // 7 shares no factor with 64, so the 50 tokens are all different. They stay within [10] to
        // [73], which the table covers; the eleventh (tokens = 10) is [16].
        line += "[" + std::to_string(10 + (tokens * 7) % 64) + "]";
        ++tokens;
      }
      line += kWords[(i * 3) % 10];
      line += ' ';
    }
    line.resize(1000);
    engine::TextSettings s;
    s.font = engine::DefaultFonts::Sans();
    s.fontSize = 20;
    s.generationExtents = {600, 4000};
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    generator.Populate(line, s);
  }
};

// Built on first use, then shared by every benchmark in the run.
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_PlainTextMesh(benchmark::State& state) {
  auto& f = F();
  engine::MeshBuilder builder;
  for (auto _ : state) {
    // Without the clear, quads would pile up over the iterations, and the counter below would no
    // longer describe one mesh.
    builder.Clear();
    engine::AddLayoutQuads(f.generator.layout(), 1, builder);
    benchmark::DoNotOptimize(builder.vertices().data());
  }
  state.counters["quads"] = static_cast<double>(builder.vertexCount() / 4);
}

void BM_EmojiTextMesh(benchmark::State& state) {
  auto& f = F();
  engine::MeshBuilder builder;
  // Kept outside the loop because the emoji count is read from it after the last iteration.
  shell::EmojiMeshScratch scratch;
  for (auto _ : state) {
    builder.Clear();
    shell::AddEmojiTextQuads(f.line, f.generator.layout(), f.table, 1, builder, scratch);
    benchmark::DoNotOptimize(builder.vertices().data());
  }
  state.counters["quads"] = static_cast<double>(builder.vertexCount() / 4);
  state.counters["emoji"] = static_cast<double>(scratch.emoji.size());
}

// The parts of the emoji build, for comparison: finding the tokens, and the quads.
void BM_TokensOnly(benchmark::State& state) {
  auto& f = F();
  shell::EmojiMeshScratch scratch;
  for (auto _ : state) {
    shell::BuildEmojiVisibleIndex(f.line, f.generator.layout().characters, f.table, scratch.emoji);
    benchmark::DoNotOptimize(scratch.emoji.data());
  }
}

void BM_EmojiQuadsOnly(benchmark::State& state) {
  auto& f = F();
  shell::EmojiMeshScratch scratch;
  engine::MeshBuilder builder;
  // The tokens are found once before timing starts, so the loop measures only the making of the
  // quads.
  shell::BuildEmojiVisibleIndex(f.line, f.generator.layout().characters, f.table, scratch.emoji);
  for (auto _ : state) {
    builder.Clear();
    shell::AddEmojiQuads(f.generator.layout(), scratch.emoji, 1, builder);
    benchmark::DoNotOptimize(builder.vertices().data());
  }
}

BENCHMARK(BM_PlainTextMesh)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_EmojiTextMesh)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_TokensOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(BM_EmojiQuadsOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double emoji = runs.Seconds("BM_EmojiTextMesh"), plain = runs.Seconds("BM_PlainTextMesh");
    // A ratio needs a positive time from both runs; otherwise neither the summary nor the goal is
    // reported.
    if (emoji <= 0 || plain <= 0) return;
    std::printf(
        "emoji text mesh / plain text mesh of the same line: %.1f us against %.1f us, time ratio %.3f (goal <= 1.50)\n",
        emoji * 1e6, plain * 1e6, emoji / plain);
    benchsupport::Goal("emoji text mesh / plain text mesh", emoji / plain, 1.50);
  });
}
