// The whole game played headless: the autoplay player runs twelve levels from an empty store at
// 1/60 s frames, the forge and arena included. Checked: game seconds simulated per wall second
// (a long soak or a CI run must go far faster than real time) and the peak resident memory of
// the process (the game must fit a small phone's share).
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/headless/play_command.h"
#include "bench/bench_report.h"

namespace {

using namespace ff::bench;

constexpr uint64_t kLevels = 12;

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
  at_least(state, "game_s_per_wall_s", wall > 0 ? game / wall : 0, kMinGameSecondsPerWallSecond);
  at_most(state, "peak_rss_mib", peak_resident_mib(), kMostPeakResidentMiB);
  note(state, "levels_won", static_cast<double>(summary.won));
  note(state, "game_s_per_run", summary.game_seconds);
}
BENCHMARK(BM_AutoplayTwelveLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
