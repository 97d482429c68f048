/*
 * Turns command-line options into a host configuration and runs the game for a set number of
 * frames or seconds. The run checks its options and script first, then opens the trace, builds the
 * host and attaches watches, listener and script before the first scene opens. Each stage returns
 * its own exit status as soon as it fails.
 */
#include "app/headless/run_command.h"

#include <charconv>
#include <fstream>
#include <memory>
#include "app/headless/run_report.h"
#include "app/headless/script.h"
#include "app/headless/store_command.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/input/input.h"
#include "platform/services/log.h"
#include "platform/services/settings.h"
#include "platform/store/int_store.h"

namespace ff::app {

// Scene, script, watches, limits and the trace target are not part of the configuration; the
// caller applies those to the host itself. Each --set value is parsed here, which is where the
// exception comes from.
HostConfig host_config(const RunOptions& o) {
  HostConfig c;
  c.content_dir = o.content_dir;
  c.store = o.store;
  c.seed = o.seed;
  c.frame_delta = o.dt;
  c.platform = o.platform;
  c.screen_width = o.screen_width;
  c.screen_height = o.screen_height;
  c.trace.all_store_writes = o.trace_all_writes;
  c.user_settings = o.user_settings;
  for (const std::string& kv : o.store_values) c.store_values.push_back(parse_key_value(kv));
  return c;
}

// For "540x960" the split is at index 3. "x960" fails on an empty half and "540x96x0" because
// parsing stops at the second x. The outputs may be changed even on false: "540x0" leaves width
// 540 and height 0, so use them only after true.
bool parse_screen_size(const std::string& text, int& width, int& height) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto whole = [](std::string_view s, int& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && v >= 1 && v <= kMaxScreenSide;
  };
  std::string_view t(text);
  return whole(t.substr(0, x), width) && whole(t.substr(x + 1), height);
}

int run_command(const RunOptions& o, std::ostream& out, std::ostream& err) {
  const char* command = "run";
  HostConfig config;
  try {
    config = host_config(o);
  } catch (const std::invalid_argument& e) {
    err << "forgefire " << command << ": --set: " << e.what() << "\n";
    return 2;
  }

  // Loaded before the trace is opened, so a script that cannot be read ends the run without
  // touching the trace target.
  std::optional<Script> script;
  try {
    if (!o.script.empty()) script = load_script(o.script);
  } catch (const ScriptError& e) {
    return report_failure(err, command, e);
  }

  TraceTarget trace;
  if (!trace.open(o.trace, out, err, command)) return 1;
  std::ostream* trace_out = trace.stream();

  RunLog run_log;
  std::unique_ptr<Host> host;
  try {
    host = std::make_unique<Host>(std::move(config));
  } catch (const std::exception& e) {
    return report_failure(err, command, e);
  }
  try {
    for (const std::string& w : o.watches) host->add_watch(w);
  } catch (const std::invalid_argument& e) {
    err << "forgefire " << command << ": " << e.what() << "\n";
    return 2;
  }
  if (trace_out) host->trace().add_listener(jsonl_writer(*trace_out));
  if (script) host->set_script(std::move(*script));
  if (const std::string& problem = host->store_problem(); !problem.empty()) {
    err << "forgefire " << command << ": warning: " << problem << "\n";
    // The host logged this problem in its constructor, before the listener above was attached, so
    // it is repeated here for the trace.
    host->trace().log_line(LogLevel::Warn, "store", problem);
  }

  try {
    host->open_scene(o.scene.empty() ? "0" : o.scene);
    if (!trace_out) run_log.print_problems_to(err);
    // --seconds wins when both limits are given. With neither, 600 frames run, ten seconds at the
    // default delta.
    if (o.seconds)
      host->run_until_time(*o.seconds);
    else
      host->run_frames(o.frames.value_or(kDefaultFrames));
  } catch (const std::exception& e) {
    host->finish();
    return report_failure(err, command, e);
  }
  host->finish();
  if (!trace.close(err, command)) return 1;
  if (o.trace != "-")
    out << "forgefire run: " << host->engine().frame_count() << " frames, " << trace_time(host->time())
        << " s of game time; scene " << host->engine().scene_index() << " \"" << host->engine().scene_name() << "\"\n";
  return 0;
}

}  // namespace ff::app
