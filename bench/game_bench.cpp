// The whole game headless, against the frame budget and the clock.
//
//  - Start-up: a `forgefire run` process from its start to the first frame of the forge scene,
//    with the boot scene's one second of game time simulated (target under 100 ms wall, shown
//    as a share of 100 ms), and each scene's load time on its own, as a share of one frame.
//  - Whole game: the autoplay player plays twelve levels (won or lost) from the boot scene at
//    1/60 s frames with a store file on disk: simulated seconds per wall second (target at
//    least 500), the longest single frame as a share of the 16.67 ms budget (target under 0.5;
//    level ends with their durable store writes included) and the process's peak resident
//    memory (target at most 64 MiB).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/headless/autoplay.h"
#include "app/headless/host.h"
#include "app/headless/trace.h"
#include "bench/bench_report.h"
#include "platform/core/engine.h"

#ifndef FF_FORGEFIRE_BIN
#error "FF_FORGEFIRE_BIN names the forgefire program (bench/CMakeLists.txt)"
#endif

namespace {

using namespace ff;
using namespace ff::bench;

// Frames from the boot scene's first frame to the forge scene's first frame, in process.
uint64_t frames_to_forge() {
  app::Host host;
  host.open_scene("0");
  while (host.engine().scene_name() != "forge") {
    if (host.time() > 10) throw std::runtime_error("the boot scene did not open the forge within 10 s of game time");
    host.run_frame();
  }
  host.run_frame();  // the forge's first frame
  return host.engine().frame_count();
}

// CPU seconds this thread has used: a frame's wall time less its waits (disk syncs, the machine).
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall seconds of one child process run to its exit; -1 when it failed.
double run_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

void BM_StartUpToForge(benchmark::State& state) {
  const uint64_t frames = frames_to_forge();
  const std::vector<std::string> args = {FF_FORGEFIRE_BIN, "run", "--store", app::kInMemoryStore, "--frames",
                                         std::to_string(frames)};
  std::vector<double> ms;
  for (auto _ : state)
    for (int i = 0; i < 9; ++i) {
      const double s = run_process(args);
      if (s < 0) {
        state.SkipWithError("forgefire run failed");
        return;
      }
      ms.push_back(s * 1e3);
    }
  note(state, "start_to_forge_ms", median(ms));
  at_most(state, "start_to_forge_over_100ms", median(ms) / 100.0, 1.0);
  note(state, "frames_to_forge", static_cast<double>(frames));
}
BENCHMARK(BM_StartUpToForge)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each scene of the catalogue opened on its own, from an empty engine, as a share of a frame.
void BM_SceneLoads(benchmark::State& state) {
  app::Host host;
  std::vector<std::string> names;
  for (const SceneEntry& e : host.engine().scene_catalog()) names.push_back(e.names.front());
  std::vector<std::vector<double>> ms(names.size());
  for (auto _ : state)
    for (int round = 0; round < 5; ++round)
      for (size_t i = 0; i < names.size(); ++i) ms[i].push_back(seconds_of([&] { host.open_scene(names[i]); }) * 1e3);
  for (size_t i = 0; i < names.size(); ++i) note(state, "load_" + names[i] + "_over_frame", median(ms[i]) / kFrameBudgetMs);
}
BENCHMARK(BM_SceneLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kLevels = 12;

void BM_WholeGameAutoplay(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("forgefire-bench-" + std::to_string(getpid()) + "-game");
  std::filesystem::create_directories(dir);
  double wall = 0, longest = 0, longest_cpu = 0, game_seconds = 0;
  uint64_t frames = 0;
  int outcomes = 0;
  for (auto _ : state) {
    app::HostConfig config;
    config.store = (dir / "save.db").string();  // durable writes at each level's end, as for a player
    app::Host host(config);
    host.trace().add_listener([&outcomes](const app::TraceRecord& r) {
      auto event = r.find("event");
      if (event == r.end()) return;
      const std::string status = event->value("status", "");
      if (status == "Complete" || status == "Fail") ++outcomes;
    });
    app::AutoplayPlayer player(1);
    host.add_driver(player);
    const auto start = Clock::now();
    host.open_scene("0");
    while (outcomes < kLevels) {
      const double cpu0 = thread_cpu_seconds();
      const double s = seconds_of([&] { host.run_frame(); });
      longest = std::max(longest, s);
      longest_cpu = std::max(longest_cpu, thread_cpu_seconds() - cpu0);
      ++frames;
    }
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    game_seconds = host.time();
  }
  std::filesystem::remove_all(dir);
  at_least(state, "sim_seconds_per_wall_second", game_seconds / wall, kMinGameSecondsPerWallSecond);
  at_most(state, "longest_frame_over_budget", longest * 1e3 / kFrameBudgetMs, 0.5);
  at_most(state, "peak_resident_mib", peak_resident_mib(), kMostPeakResidentMiB);
  note(state, "game_seconds", game_seconds);
  note(state, "frames", static_cast<double>(frames));
  note(state, "longest_frame_ms", longest * 1e3);
  // The same frame measured in this thread's CPU time: what is left once disk syncs and the
  // machine's other work are taken out.
  note(state, "longest_frame_cpu_over_budget", longest_cpu * 1e3 / kFrameBudgetMs);
}
BENCHMARK(BM_WholeGameAutoplay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
