// soak: the autoplay player plays the whole game for many levels in one process, and nothing may
// pile up: after the first levels, the scene objects alive each time a scene opens stay at what
// the first levels reached, and resident memory stays flat within a small margin. Built with
// the sanitizers (the asan preset), the same run also proves there is no memory error, no
// undefined behaviour and no leak at exit.
//
// Memory is sampled when each level ends (its Complete or Fail event); objects are counted on
// the frame each scene opens, per scene, since a forge and an arena hold different numbers.
//
//   soak [--levels N] [--warmup W] [--margin-mib M] [--seed N] [--csv FILE]
//
// Exit status 0: N levels played and nothing grew; 1: growth, or the game could not be played
// on; 2: bad options.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/headless/autoplay.h"
#include "app/headless/host.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"

// Under AddressSanitizer, freed memory waits in a quarantine (256 MiB by default) before it is
// reused, which would read as growth for the first few hundred levels. A small one still
// catches use after free of anything freed within the last frames. ASAN_OPTIONS overrides it.
#if defined(__SANITIZE_ADDRESS__)
#define FF_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FF_SOAK_ASAN 1
#endif
#endif
#ifdef FF_SOAK_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the runtime's allocator interface
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

struct Options {
  long levels = 200;
  long warmup = 10;       // levels played before growth is measured
  double margin_mib = 8;  // resident memory may rise this much after the warm-up
  uint64_t seed = 1;
  std::string csv;        // per-level samples, for a person to plot
};

double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return static_cast<double>(pages_resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The bytes the program holds on the heap, where the sanitizer's allocator can say (its own
// quarantine and size-class caches then do not read as the game's growth); else 0.
double heap_mib() {
#ifdef FF_SOAK_ASAN
  return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
  return 0;
#endif
}

// Under the sanitizer, resident memory also holds its allocator's quarantine and caches, which
// settle over the first few dozen levels; the heap in use is then the exact measure.
#ifdef FF_SOAK_ASAN
constexpr bool kHeapKnown = true;
double resident_margin(const Options& o) { return std::max(o.margin_mib, 24.0); }
#else
constexpr bool kHeapKnown = false;
double resident_margin(const Options& o) { return o.margin_mib; }
#endif
constexpr double kHeapMarginMib = 1;

// Empty when no sample after the warm-up rises more than `margin` above the last warm-up one.
template <class S>
std::string growth(const std::vector<S>& samples, long warmup, const char* what, double S::*field, double margin) {
  if (static_cast<long>(samples.size()) <= warmup) return {};
  const size_t base_at = warmup > 0 ? static_cast<size_t>(warmup) - 1 : 0;
  const double base = samples[base_at].*field;
  for (size_t i = base_at + 1; i < samples.size(); ++i)
    if (samples[i].*field - base > margin) {
      char buf[240];
      std::snprintf(buf, sizeof buf, "%s rose from %.2f MiB after level %zu to %.2f MiB at level %zu (margin %.1f MiB)",
                    what, base, base_at + 1, samples[i].*field, i + 1, margin);
      return buf;
    }
  return {};
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    char* end = nullptr;
    if (a == "--levels") o.levels = std::strtol(v, &end, 10);
    else if (a == "--warmup") o.warmup = std::strtol(v, &end, 10);
    else if (a == "--margin-mib") o.margin_mib = std::strtod(v, &end);
    else if (a == "--seed") o.seed = std::strtoull(v, &end, 10);
    else if (a == "--csv") { o.csv = v; continue; }
    else return false;
    if (!end || *end != '\0') return false;
  }
  return o.levels > 0 && o.warmup >= 0 && o.warmup < o.levels && o.margin_mib > 0;
}

struct Sample {
  long level;  // levels played so far, this one included
  bool won;
  double game_seconds;
  double resident_mib;
  double heap_mib;
  size_t objects;  // alive at the level's end (for the record; the check uses scene openings)
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::cerr << "usage: soak [--levels N] [--warmup W < N] [--margin-mib M] [--seed N] [--csv FILE]\n";
    return 2;
  }
  ff::log().set_stderr_enabled(false);  // the autoplay player narrates every press
  const auto wall_start = std::chrono::steady_clock::now();
  ff::app::HostConfig config;  // the shipped content and a store that ends with the run
  config.seed = o.seed;
  ff::app::Host host(config);
  ff::Engine& engine = host.engine();

  std::vector<Sample> samples;
  bool level_ended = false, level_won = false;
  std::optional<std::string> opened;  // the scene that opened this frame
  host.trace().add_listener([&](const ff::app::TraceRecord& r) {
    if (auto e = r.find("event"); e != r.end()) {
      const std::string status = e->value("status", "");
      if (status == "Complete" || status == "Fail") {
        level_ended = true;
        level_won = status == "Complete";
      }
    } else if (auto s = r.find("scene"); s != r.end()) {
      opened = s->value("name", "");
    }
  });
  ff::app::AutoplayPlayer player(o.seed);
  host.add_driver(player);

  // Objects alive on the frame each scene opens: the largest count per scene in the warm-up,
  // then every later opening against it.
  std::map<std::string, size_t> warmup_objects;
  std::string failure;
  try {
    host.open_scene("0");
    while (static_cast<long>(samples.size()) < o.levels && failure.empty()) {
      host.run_frame();
      if (opened) {
        const size_t count = engine.object_count();
        const bool in_warmup = static_cast<long>(samples.size()) < o.warmup;
        size_t& most = warmup_objects[*opened];
        if (in_warmup) {
          most = std::max(most, count);
        } else if (count > most) {
          failure = "scene \"" + *opened + "\" opened with " + std::to_string(count) + " objects after level " +
                    std::to_string(samples.size()) + "; at most " + std::to_string(most) + " in the first " +
                    std::to_string(o.warmup) + " levels";
        }
        opened.reset();
      }
      if (level_ended) {
        samples.push_back({static_cast<long>(samples.size()) + 1, level_won, host.time(), resident_mib(), heap_mib(),
                           engine.object_count()});
        level_ended = false;
      }
    }
  } catch (const std::exception& e) {
    failure = std::string("after ") + std::to_string(samples.size()) + " levels: " + e.what();
  }
  host.finish();

  if (!o.csv.empty()) {
    std::ofstream csv(o.csv);
    csv << "level,won,game_seconds,resident_mib,heap_mib,objects\n";
    for (const Sample& s : samples)
      csv << s.level << "," << (s.won ? 1 : 0) << "," << s.game_seconds << "," << s.resident_mib << "," << s.heap_mib
          << "," << s.objects << "\n";
  }

  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  if (failure.empty()) failure = growth(samples, o.warmup, "resident memory", &Sample::resident_mib, resident_margin(o));
  if (failure.empty() && kHeapKnown) failure = growth(samples, o.warmup, "heap in use", &Sample::heap_mib, kHeapMarginMib);
  const long won = std::count_if(samples.begin(), samples.end(), [](const Sample& s) { return s.won; });
  std::printf("soak: %zu levels (%ld won, %zu lost), %.0f s of game time in %.0f s of wall time\n", samples.size(), won,
              samples.size() - static_cast<size_t>(won), host.time(), wall);
  if (!samples.empty()) {
    const Sample& first = samples.front();
    const Sample& settled = samples[std::min(samples.size(), static_cast<size_t>(std::max(o.warmup, 1L))) - 1];
    const Sample& last = samples.back();
    std::printf("soak: resident memory %.1f MiB after level 1, %.1f after level %ld, %.1f after level %ld\n",
                first.resident_mib, settled.resident_mib, settled.level, last.resident_mib, last.level);
    if (kHeapKnown)
      std::printf("soak: heap in use %.2f MiB after level 1, %.2f after level %ld, %.2f after level %ld\n",
                  first.heap_mib, settled.heap_mib, settled.level, last.heap_mib, last.level);
    std::printf("soak: objects alive at level ends %zu (level 1) to %zu (level %ld)\n", first.objects, last.objects,
                last.level);
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "soak: FAILED: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
