/*
 * Plays levels with an autoplay driver until enough have ended, a frame or time limit comes first,
 * or something throws. A trace listener notes level outcomes while a frame runs, and the main loop
 * counts and prints them once the frame is done. Wrong options and set-up failures return early;
 * from the opening of the scene on, a failure still reaches the closing record and the final
 * figures.
 */
#include "app/headless/play_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "app/headless/autoplay.h"
#include "app/headless/run_report.h"
#include "core/game_core.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/services/log.h"
#include "platform/services/settings.h"
#include "platform/store/int_store.h"

namespace ff::app {

namespace {

struct Outcome {
  bool won = false;
  int32_t level = 0;
  std::string progression;
};

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

// A short run's wall time is a few hundredths of a second: a tenth's precision would show 0.0.
std::string wall_seconds_text(double s) {
  if (s >= 1) return seconds_text(s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

std::string levels_text(uint64_t n) { return std::to_string(n) + (n == 1 ? " level" : " levels"); }

}  // namespace

int autoplay_command(RunOptions o, uint64_t levels, std::ostream& out, std::ostream& err, AutoplaySummary* summary) {
  // RunOptions starts out with kUserStore, so a run given no store arrives with that value. It
  // must be swapped before host_config copies it, or the host would open the player's own file.
  if (o.store == kUserStore) o.store = kInMemoryStore;
  HostConfig config;
  try {
    config = host_config(o);
  } catch (const std::invalid_argument& e) {
    err << "forgefire play: --set: " << e.what() << "\n";
    return 2;
  }
  // The trace target and the run log are declared before the host, so they outlive it: the host's
  // trace listener writes to this target's stream.
  TraceTarget trace;
  if (!trace.open(o.trace, out, err, "play")) return 1;
  std::ostream* trace_out = trace.stream();
  // With the trace on standard output, the readable lines would only get in its way.
  const bool readable = o.trace != "-";

  RunLog run_log;
  std::unique_ptr<Host> host;
  try {
    host = std::make_unique<Host>(std::move(config));
    for (const std::string& w : o.watches) host->add_watch(w);
  } catch (const std::invalid_argument& e) {
    // Both the host's range checks (frame delta, screen, store keys) and a bad watch end here.
    // This handler must stay ahead of the std::exception one, its base class, or wrong options
    // would be reported as a failed run.
    err << "forgefire play: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    return report_failure(err, "play", e);
  }
  if (trace_out) host->trace().add_listener(jsonl_writer(*trace_out));

  AutoplaySummary s;
  std::vector<Outcome> pending;  // outcomes of the frame being run, printed once it is done
  // Runs inside run_frame, while the engine is still stepping, so it only prints the event and
  // queues the outcome. Records without an event field are ignored; an event with any other
  // status, such as Start, is printed but not counted.
  host->trace().add_listener([&](const TraceRecord& r) {
    auto event = r.find("event");
    if (event == r.end()) return;
    if (readable) out << readable_line(r) << std::endl;  // a person watches it go
    const std::string status = event->value("status", "");
    if (status != "Complete" && status != "Fail") return;
    // The game core still holds the level the outcome is about (a win advances it afterwards).
    const game::GameCore* core = game::GameCore::Instance.get();
    // Without a live game core the level is noted as 0.
    pending.push_back({status == "Complete", core ? core->CurrentLevel : 0, event->value("progression", "")});
  });

  // The player gets the same seed as the host's engine, so one --seed value sets both.
  AutoplayPlayer player(o.seed);
  host->add_driver(player);
  if (readable)
    out << "forgefire play: autoplay, headless: " << levels_text(levels) << " from "
        << (o.scene.empty() ? "the boot scene" : "scene \"" + o.scene + "\"") << ", seed " << o.seed << ", "
        << (o.store == kInMemoryStore ? std::string("a store that ends with the run") : "store " + o.store) << "\n";
  if (const std::string& problem = host->store_problem(); !problem.empty())
    err << "forgefire play: warning: " << problem << "\n";

  const auto wall_start = std::chrono::steady_clock::now();
  // Game time at which the next progress line is due. The first frame to reach 300 s prints one
  // and moves the mark to 600.
  double next_progress = kProgressEvery;
  int status = 0;
  std::string stopped_by;
  try {
    host->open_scene(o.scene.empty() ? "0" : o.scene);
    run_log.print_problems_to(err);
    // The tally and both limits are tested before a frame runs, so zero levels or --frames 0 opens
    // the scene but plays no frame. Unlike run_command, this loop honours --frames and --seconds
    // together: whichever is reached first stops it.
    while (s.won + s.lost < levels) {
      if (o.frames && host->engine().frame_count() >= *o.frames) {
        stopped_by = "--frames " + std::to_string(*o.frames);
        break;
      }
      // Compares the time as the trace rounds it, the same test Host::run_until_time uses.
      if (o.seconds && trace_time(host->time()) >= *o.seconds) {
        stopped_by = "--seconds " + seconds_text(*o.seconds);
        break;
      }
      host->run_frame();
      // Cash is read after the frame, so the line includes what the frame stored. If run_frame
      // throws, this loop is skipped and outcomes queued in that frame are not counted.
      for (const Outcome& outcome : pending) {
        (outcome.won ? s.won : s.lost)++;
        if (!readable) continue;
        out << "level " << outcome.level << " (" << outcome.progression << ") " << (outcome.won ? "won" : "lost");
        if (outcome.won && !player.last_forge_choice().empty()) out << " with " << player.last_forge_choice();
        out << "; cash " << host->store().read(game::kCashKey, 0) << "; " << s.won + s.lost << " of "
            << levels << " played" << std::endl;
      }
      pending.clear();
      if (readable && host->time() >= next_progress) {
        out << "progress: " << seconds_text(host->time()) << " s of game time, " << levels_text(s.won + s.lost)
            << " of " << levels << " played (" << s.won << " won, " << s.lost << " lost)" << std::endl;
        next_progress += kProgressEvery;
      }
    }
  } catch (const std::exception& e) {
    status = report_failure(err, "play", e);
  }
  // The closing record goes through the trace listener, so it must be written before the trace is
  // closed below.
  host->finish();
  s.frames = host->engine().frame_count();
  s.game_seconds = trace_time(host->time());
  s.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  s.cash = host->store().read(game::kCashKey, 0);
  s.loop = host->store().read(game::kLoopKey, 0);
  if (summary) *summary = s;
  // A trace that cannot be closed properly turns even a fully played run into status 1.
  if (!trace.close(err, "play")) status = 1;
  if (readable) {
    // Three wordings: "3 levels played" for a full run, "stopped by --frames 600 after 1 level" at
    // a limit, and "stopped after 1 level" on a failure, which takes precedence over a limit.
    out << "forgefire play: " << (status ? "stopped after " : stopped_by.empty() ? "" : "stopped by " + stopped_by + " after ")
        << levels_text(s.won + s.lost) << (status || !stopped_by.empty() ? "" : " played") << ": " << s.won << " won, "
        << s.lost << " lost; cash " << s.cash << ", Loop " << s.loop << "; " << seconds_text(s.game_seconds)
        << " s of game time (" << s.frames << " frames) in " << wall_seconds_text(s.wall_seconds) << " s of wall time";
    // Game seconds per wall second, rounded: 600 s played in 1.5 s prints 400x. The test avoids
    // dividing by zero.
    if (s.wall_seconds > 0) out << " (" << std::lround(s.game_seconds / s.wall_seconds) << "x)";
    out << "\n";
  }
  return status;
}

}  // namespace ff::app
