#pragma once
// The console report of a benchmark program, followed by a summary the
// program prints from the runs' times: the ratio of a measured path to the
// baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace benchsupport {

// The goals a program checked, as "met: ..." or "MISSED: ..." lines.
inline std::vector<std::string>& GoalLines() {
  static std::vector<std::string> lines;
  return lines;
}

// One goal: `value` must be at most `atMost`. Printed at once and again,
// with every other goal, at the end of the program; a missed goal makes
// the program's exit status 1.
inline void Goal(const std::string& what, double value, double atMost) {
  char line[512];
  std::snprintf(line, sizeof line, "%s: %s %.4g (goal: at most %.4g)", value <= atMost ? "met" : "MISSED", what.c_str(),
                value, atMost);
  std::printf("goal %s\n", line);
  GoalLines().push_back(line);
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  using Summary = std::function<void(const SummaryReporter&)>;
  explicit SummaryReporter(Summary summary) : summary_(std::move(summary)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the run; mean, deviation and
    // the coefficient of variation are no times to compare.
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = r.run_name.str();
      if (!median && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      seconds_[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    summary_(*this);
  }

  // Real seconds per iteration of the run whose name starts with `prefix`
  // (run names carry their options, "/min_time:2.000"); 0 when none ran.
  double Seconds(std::string_view prefix) const {
    for (const auto& [name, seconds] : seconds_)
      if (name.compare(0, prefix.size(), prefix) == 0) return seconds;
    return 0;
  }

 private:
  Summary summary_;
  std::map<std::string, double> seconds_;
  std::set<std::string> medians_;
};

// True when no goal was missed.
inline bool GoalsMet() {
  for (const auto& line : GoalLines())
    if (line.rfind("MISSED", 0) == 0) return false;
  return true;
}

// The whole main of a benchmark program.
inline int RunBenchmarks(int argc, char** argv, SummaryReporter::Summary summary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter(std::move(summary));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return GoalsMet() ? 0 : 1;
}

}  // namespace benchsupport
