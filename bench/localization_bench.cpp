// LocalizationSystem::GetLocalizeValue (two positional parameters; ruby
// markup) against a plain lua::Table::Get of the same key, in a table of a
// few thousand entries, all measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/summary_reporter.h"
#include "engine/log.h"
#include "lua/state.h"
#include "lua/value.h"
#include "shell/i18n/localization_system.h"

namespace {

// Times single lookups by key in one set of Lua texts, through the localization system and through
// the table itself. The first benchmark to call T() builds the texts; one clone of the Lua table
// serves the plain Get and another is handed to the LocalizationSystem singleton, so both paths
// search the same content. When the runs are over, main's callback finds their times by benchmark
// name and prints the two ratios.
constexpr const char* kTwoParameters = "reward_line";
constexpr const char* kRuby = "reading_hint";

struct Texts {
  lua::State state;
  lua::Table table;

  Texts() {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    auto made = state.Execute(R"(
      local t = {}
      for i = 1, 5000 do t["key_" .. i] = "Text number " .. i .. " with {0}" end
      t.reward_line = "You won {0} coins in {1}!"
      t.reading_hint = "<ruby value=かんじ>漢字</ruby>を<ruby value=よ>読</ruby>む"
      t.coins = "Coins"
      return t
    )");
    table = made->front().table().Clone();
    shell::LocalizationSystem::Instance().InitContentTable(table.Clone());
  }
};

Texts& T() {
  static Texts texts;
  return texts;
}

void BM_TableGet(benchmark::State& state) {
  auto& t = T();
  // The key is made before the loop, so building the string stays out of the measured time.
  const std::string key = state.range(0) == 0 ? kTwoParameters : kRuby;
  for (auto _ : state) benchmark::DoNotOptimize(t.table.Get(key));
  state.SetItemsProcessed(state.iterations());
}

void BM_GetLocalizeValueTwoParameters(benchmark::State& state) {
  // T() is called only for its side effect: it installs the content table, which would be missing
  // if a filter ran this benchmark alone.
  auto& l10n = (T(), shell::LocalizationSystem::Instance());
  const std::string key = kTwoParameters;
  const shell::LocalizeParameters parameters{1250, "coins"};
  for (auto _ : state) benchmark::DoNotOptimize(l10n.GetLocalizeValue(key, parameters));
  state.SetItemsProcessed(state.iterations());
}

void BM_GetLocalizeValueRuby(benchmark::State& state) {
  auto& l10n = (T(), shell::LocalizationSystem::Instance());
  const std::string key = kRuby;
  for (auto _ : state) benchmark::DoNotOptimize(l10n.GetLocalizeValue(key));
  state.SetItemsProcessed(state.iterations());
}

// ArgName makes the run names "BM_TableGet/ruby:0" and "BM_TableGet/ruby:1", which main looks up;
// renaming the argument would silently drop both summary lines.
BENCHMARK(BM_TableGet)->Arg(0)->Arg(1)->ArgName("ruby")->MinTime(0.5);
BENCHMARK(BM_GetLocalizeValueTwoParameters)->MinTime(0.5);
BENCHMARK(BM_GetLocalizeValueRuby)->MinTime(0.5);

// Lookups per second of each, and each lookup's time over the plain Get of its key.
void PrintRatio(const benchsupport::SummaryReporter& runs, const char* what, const char* mine, const char* base) {
  const double m = runs.Seconds(mine), b = runs.Seconds(base);
  // Seconds gives 0 for a run that was filtered out or failed, and both values are divisors below.
  if (m <= 0 || b <= 0) return;
  // An iteration is one lookup, so 1 / seconds is the rate: 400 ns against 100 ns prints 2500000
  // and 10000000 lookups/s, ratio 4.00.
  std::printf("%s: GetLocalizeValue %.0f lookups/s, Table::Get %.0f lookups/s, time ratio %.2f\n", what, 1 / m, 1 / b,
              m / b);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    PrintRatio(runs, "two parameters", "BM_GetLocalizeValueTwoParameters", "BM_TableGet/ruby:0");
    PrintRatio(runs, "ruby markup", "BM_GetLocalizeValueRuby", "BM_TableGet/ruby:1");
  });
}
