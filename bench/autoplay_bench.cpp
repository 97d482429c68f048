// The whole game played headless: the autoplay player runs twelve levels from an empty store at
// 1/60 s frames, the forge and arena included. Checked: game seconds simulated per wall second
// (a long soak or a CI run must go far faster than real time) and the peak resident memory of
// the process (the game must fit a small phone's share).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <sstream>

#include "app/headless/play_command.h"

namespace {

constexpr uint64_t kLevels = 12;
constexpr double kMinSpeed = 500;        // game seconds per wall second
constexpr double kMaxPeakMiB = 64;

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

void BM_AutoplayTwelveLevels(benchmark::State& state) {
  ff::app::RunOptions options;
  options.store = ff::app::kInMemoryStore;
  options.user_settings = false;
  ff::app::AutoplaySummary summary;
  double game = 0, wall = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    if (ff::app::autoplay_command(options, kLevels, out, err, &summary) != 0) {
      state.SkipWithError(("autoplay failed: " + err.str()).c_str());
      return;
    }
    game += summary.game_seconds;
    wall += summary.wall_seconds;
  }
  // The runner pairs each figure with its target, the counter of the same name ending in
  // ".min" or ".max"; the rest are shown for information.
  state.counters["game_s_per_wall_s"] = wall > 0 ? game / wall : 0;
  state.counters["game_s_per_wall_s.min"] = kMinSpeed;
  state.counters["peak_rss_mib"] = peak_resident_mib();
  state.counters["peak_rss_mib.max"] = kMaxPeakMiB;
  state.counters["levels_won"] = static_cast<double>(summary.won);
  state.counters["game_s_per_run"] = summary.game_seconds;
}
BENCHMARK(BM_AutoplayTwelveLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
