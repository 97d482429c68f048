// How a benchmark hands its figures to bench/run: every checked figure is a counter, and its
// target rides beside it as a counter of the same name ending in ".max" or ".min". The runner
// pairs them, prints one row per figure with its target and whether it passes, and prints the
// other counters as plain information. Figures are ratios against a reference measured in the
// same run (another code path, or the frame budget), because absolute times drift here.
#pragma once
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace ff::bench {

using Clock = std::chrono::steady_clock;

// A phone at 60 Hz gives the game this much a frame, shared with rendering.
inline constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// The whole game played headless (autoplay_bench and game_bench): at least this many game
// seconds per wall second (a soak or a CI run must go far faster than real time), within this
// much resident memory (a small phone's share).
inline constexpr double kMinGameSecondsPerWallSecond = 500;
inline constexpr double kMostPeakResidentMiB = 64;

// The process's peak resident memory so far.
inline double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// A figure that must stay at or below `limit`.
inline void at_most(benchmark::State& state, const std::string& name, double value, double limit) {
  state.counters[name] = value;
  state.counters[name + ".max"] = limit;
}

// A figure that must reach at least `limit`.
inline void at_least(benchmark::State& state, const std::string& name, double value, double limit) {
  state.counters[name] = value;
  state.counters[name + ".min"] = limit;
}

// A figure shown for information only.
inline void note(benchmark::State& state, const std::string& name, double value) { state.counters[name] = value; }

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double seconds_of(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace ff::bench
