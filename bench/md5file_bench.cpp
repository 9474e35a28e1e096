// Util::md5file (streamed from disk) against OpenSSL's one-shot MD5 of the
// same bytes already in memory, over a set of files of mixed sizes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/summary_reporter.h"
#include "shell/common/util.h"

namespace {
// Writes 16 files of pseudo-random bytes to a temporary directory and keeps the same bytes in
// memory, so one benchmark hashes from memory and the other by path, over equal data. The set is
// created on first use, before a timed loop, and its directory is removed when the static object
// is destroyed at exit. Paths and contents share their index, and the byte total covers one pass
// over the set.
struct FileSet {
  std::filesystem::path dir;
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  size_t bytes = 0;

  FileSet() {
    // The process id keeps runs at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("md5bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::mt19937 rng(7);
    // 4 KiB, 64 KiB, 1 MiB and 16 MiB. Four of each make 71,581,696 bytes, of which the 16 MiB
    // files are about 94%, so they dominate the timing.
    const size_t sizes[] = {4 << 10, 64 << 10, 1 << 20, 16 << 20};
    int n = 0;
    for (size_t size : sizes)
      for (int copy = 0; copy < 4; ++copy) {
        std::string data(size, '\0');
        for (auto& c : data) c = static_cast<char>(rng());
        const auto path = dir / ("f" + std::to_string(n++));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is hashed.
        std::ofstream(path, std::ios::binary) << data;
        paths.push_back(path.string());
        bytes += size;
        // Moved last, because the write above still needs the data.
        contents.push_back(std::move(data));
      }
  }
  ~FileSet() { std::filesystem::remove_all(dir); }
};

FileSet& Files() {
  static FileSet set;
  return set;
}

void BM_OpenSslOneShotInMemory(benchmark::State& state) {
  auto& set = Files();
  // Sized for the largest digest OpenSSL supports; MD5 fills 16 bytes of it.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state)
    for (auto& data : set.contents) {
      EVP_Digest(data.data(), data.size(), out, &len, EVP_md5(), nullptr);
      benchmark::DoNotOptimize(out);
    }
  // One iteration hashes the whole set, so the throughput is iterations times the set's total.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.bytes));
}

void BM_UtilMd5file(benchmark::State& state) {
  auto& set = Files();
  for (auto _ : state)
    for (auto& path : set.paths) benchmark::DoNotOptimize(shell::Util::md5file(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.bytes));
}

BENCHMARK(BM_OpenSslOneShotInMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UtilMd5file)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_OpenSslOneShotInMemory"), mine = runs.Seconds("BM_UtilMd5file");
    // Both times must be positive, or neither the ratio nor the goal is reported.
    if (base > 0 && mine > 0) {
      std::printf("md5file / one-shot MD5 time ratio: %.3f (goal: at most 1.05)\n", mine / base);
      benchsupport::Goal("md5file / one-shot MD5", mine / base, 1.05);
    }
  });
}
