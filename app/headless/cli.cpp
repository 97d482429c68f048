/*
 * Turns the command line into one of four commands, run, play, store or validate, and returns the
 * process exit status. Options are first bound to local variables, numbers among them as plain
 * text; after parsing, the chosen command's text is checked and converted into its options, and
 * only then is the command called. Bad usage ends with status 2 before any command starts, while a
 * missing window or an unusable store location gives 1. Otherwise the status is whatever the
 * command returns.
 */
#include "app/headless/cli.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
// GCC 12 reports a null dereference inside CLI11's inlined string splitting that cannot happen.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
#include "app/headless/play_command.h"
#include "app/headless/store_command.h"
#include "app/headless/validate_command.h"
#include "platform/input/input.h"
#include "platform/services/settings.h"

namespace ff::app {

namespace {

// A command-line value that passed CLI11 but not our own check.
class BadOption : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Numbers are taken as text and checked here: CLI11 would wrap "-1" into a huge unsigned value
// and accept "nan" as a positive number.
uint64_t whole_option(const std::string& name, const std::string& text, uint64_t min) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use, so the end check is what rejects "12x".
  // A minus sign is no part of an unsigned number and fails at once, and a value too large for 64
  // bits comes back as an error code. With min 1, "0" is refused; with min 0, as for the seed, it
  // passes.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < min)
    throw BadOption(name + ": expected a whole number of at least " + std::to_string(min) + ", not \"" + text + "\"");
  return v;
}

double seconds_option(const std::string& name, const std::string& text, double max) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars also reads "nan" and "inf". NaN compares false with everything, so it would slip
  // through both range tests without isfinite. With max 1, "1" passes while "0" and "1.5" are
  // refused.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v <= 0 || v > max)
    throw BadOption(name + ": expected seconds more than 0 and at most " + CLI::detail::to_string(max) + ", not \"" +
                    text + "\"");
  return v;
}

// The raw text of the options shared by run and play.
struct RunText {
  // An empty string means the option was not given, which leaves the default in RunOptions alone.
  std::string frames, seconds, dt, seed, platform, screen;
};

// Only binds options to `o` and `t`, by reference; nothing is filled in until the parse, so both
// must outlive it. The values put in `t` still need finish_run_options afterwards.
void add_run_options(CLI::App& cmd, RunOptions& o, RunText& t, bool with_script) {
  cmd.add_option("--scene", o.scene, "Open this scene on its own (a name or a build index) instead of the boot scene")
      ->type_name("NAME");
  cmd.add_option("--store", o.store,
                 "Save store file, or :memory: for one that ends with the run (default: your own store)")
      ->type_name("PATH");
  auto* frames = cmd.add_option("--frames", t.frames, "Stop after N frames (default " +
                                                          std::to_string(kDefaultFrames) + ")")
                     ->type_name("N");
  // Giving both limits is a parse error, so at most one of the two texts is set later on.
  cmd.add_option("--seconds", t.seconds, "Stop once game time reaches S seconds")->type_name("S")->excludes(frames);
  cmd.add_option("--dt", t.dt, "Frame delta in seconds, more than 0 and at most 1 (default 1/60)")->type_name("S");
  cmd.add_option("--seed", t.seed, "Seed of the one random generator (default 1)")->type_name("N");
  if (with_script)
    cmd.add_option("--script", o.script, "Input script: JSON lines (README, \"Scripts and traces\")")->type_name("FILE");
  cmd.add_option("--trace", o.trace, "Write the trace (JSON lines) to FILE, or - for standard output")->type_name("FILE");
  cmd.add_flag("--trace-all-writes", o.trace_all_writes, "Trace store writes that leave the value unchanged too");
  // The target is a list, which CLI11 would let take several values after one flag. Here each
  // --watch takes exactly one, and more need the flag again; --set below works the same way.
  cmd.add_option("--watch", o.watches, "Trace the field whenever it changes (repeatable)")
      ->type_name("OBJECT_PATH:Component.field")
      ->allow_extra_args(false);
  cmd.add_option("--platform", t.platform, "Run as desktop, android, ios, windows-phone or phone (= android) (default desktop)")
      ->type_name("NAME");
  cmd.add_option("--screen", t.screen, "Screen size in pixels (default 540x960)")->type_name("WxH");
  cmd.add_option("--content", o.content_dir, "Content folder (default the built-in one)")->type_name("DIR");
  cmd.add_option("--set", o.store_values, "Write KEY=VALUE to the store before the run (repeatable)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
}

// Runs after a successful parse and throws BadOption at the first value that fails its check.
// Fields whose text is empty keep the value they had.
void finish_run_options(RunOptions& o, const RunText& t) {
  if (!t.frames.empty()) o.frames = whole_option("--frames", t.frames, 1);
  if (!t.seconds.empty()) o.seconds = seconds_option("--seconds", t.seconds, 1e9);
  if (!t.dt.empty()) o.dt = static_cast<float>(seconds_option("--dt", t.dt, 1));
  if (!t.seed.empty()) o.seed = whole_option("--seed", t.seed, 0);
  // "phone" is short for android: any phone platform reaches the touch paths.
  if (t.platform == "phone")
    o.platform = Platform::Android;
  else if (!t.platform.empty() && !platform_from_name(t.platform, o.platform))
    throw BadOption("--platform: expected desktop, android, ios or windows-phone (or phone, short for android), not \"" +
                    t.platform + "\"");
  if (!t.screen.empty() && !parse_screen_size(t.screen, o.screen_width, o.screen_height))
    throw BadOption("--screen: expected WxH with whole numbers from 1 to " + std::to_string(kMaxScreenSide) +
                    ", like 540x960, not \"" + t.screen + "\"");
  // This only checks the form of each pair, so a malformed one is reported as a usage error before
  // the run begins. The parsed result is dropped and the strings stay as given.
  for (const std::string& kv : o.store_values) {
    try {
      (void)parse_key_value(kv);
    } catch (const std::invalid_argument& e) {
      throw BadOption(std::string("--set: ") + e.what());
    }
  }
}

}  // namespace

int forgefire_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const WindowPlay& window_play) {
  CLI::App app{"Forgefire: forge a gun, then fight with it. Run a sub-command; add --help to one for its options.",
               "forgefire"};
  // Exactly one sub-command is required, so a bare call is a parse error.
  app.require_subcommand(1, 1);

  RunOptions run_options;
  RunText run_text;
  auto* run = app.add_subcommand("run", "Run the game headless from the boot scene (or one scene), with a script and a trace");
  add_run_options(*run, run_options, run_text, true);

  // Run and play keep separate options and texts, since both register the same flags and each
  // needs its own targets.
  RunOptions play_options;
  RunText play_text;
  bool headless = false;
  uint64_t levels = kDefaultAutoplayLevels;
  std::string levels_text;
  auto* play = app.add_subcommand("play", "Play the game: a window where there is a display, else (or with --headless) "
                                          "autoplay headless, printing what happens");
  // Has to come before the get_option calls below, which throw when the named option does not
  // exist yet.
  add_run_options(*play, play_options, play_text, false);
  // Headless, the autoplay player plays until --levels; it must not move a person's save on.
  play->get_option("--store")->description(
      "Save store file, or :memory: (default: your own store in the window; headless, one that ends with the run)");
  play->get_option("--frames")->description("Stop after N frames (default: none headless, where --levels ends the run)");
  play->add_flag("--headless", headless, "Never open a window: the autoplay player plays");
  play->add_option("--levels", levels_text, "Autoplay: stop once N levels are won or lost (default " +
                                                std::to_string(kDefaultAutoplayLevels) + ")")
      ->type_name("N");
  WindowOptions window;
  std::string after_text;
  play->add_option("--screenshot", window.screenshot, "Write a PNG of the window to FILE, then quit")->type_name("FILE");
  play->add_option("--after", after_text, "With --screenshot: after S seconds of game time (default 1)")->type_name("S");
  play->add_option("--after-scene", window.after_scene, "With --screenshot: count --after from when this scene opens")
      ->type_name("NAME");
  play->add_option("--record", window.record, "Write the session's input to FILE as a script for `forgefire run`")
      ->type_name("FILE");
  play->add_flag("--inspector", window.inspector, "Open with the debug inspector shown (F1 or Tab toggles it)");

  std::string store_path;
  auto* store = app.add_subcommand("store", "Read or edit a save store");
  store->add_option("--path", store_path, "Store file (default: your own store)")->type_name("PATH");
  store->require_subcommand(1, 1);
  // Lets an option that get, set or list does not know reach the store command, so `store get KEY
  // --path FILE` works as well as `store --path FILE get KEY`. Sub-commands inherit the setting
  // when they are added, so this must stay ahead of them.
  store->fallthrough();
  // Get and set share `key`, which works because only one of them can be chosen.
  std::string key, value;
  auto* get = store->add_subcommand("get", "Print the value stored under KEY");
  get->add_option("key", key, "Key (case-sensitive)")->required();
  auto* set = store->add_subcommand("set", "Store VALUE (a 32-bit integer) under KEY");
  set->add_option("key", key, "Key (case-sensitive)")->required();
  set->add_option("value", value, "A whole number from -2147483648 to 2147483647")->required();
  auto* list = store->add_subcommand("list", "Print every KEY=VALUE, sorted by key");

  std::string validate_content = FF_CONTENT_DIR;
  auto* validate = app.add_subcommand("validate", "Check every scene and template under the content folder");
  validate->add_option("--content", validate_content, "Content folder (default the built-in one)")->type_name("DIR");

  try {
    // The parse must come first: parsed() and all the bound texts mean nothing before it.
    app.parse(argc, argv);
    if (run->parsed()) finish_run_options(run_options, run_text);
    if (play->parsed()) {
      finish_run_options(play_options, play_text);
      if (!levels_text.empty()) levels = whole_option("--levels", levels_text, 1);
      // Notes whether --dt was typed at all, which the delta itself cannot tell once a default is
      // in place.
      window.fixed_dt = !play_text.dt.empty();
      // An --after without --screenshot is refused rather than ignored, and the same goes for
      // --after-scene below.
      if (!after_text.empty()) {
        if (window.screenshot.empty()) throw BadOption("--after: only means something with --screenshot");
        window.screenshot_after = seconds_option("--after", after_text, 1e6);
      } else {
        window.screenshot_after = 1;
      }
      if (!window.after_scene.empty() && window.screenshot.empty())
        throw BadOption("--after-scene: only means something with --screenshot");
    }
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help by throwing. exit() prints the help or the error and returns 0 for
    // help, and its various error codes are folded into 2.
    int status = app.exit(e, out, err);
    return status == 0 ? 0 : 2;
  } catch (const BadOption& e) {
    // BadOption is thrown only while finishing run or play, so when it was not run it was play.
    const char* which = run->parsed() ? "run" : "play";
    err << "forgefire " << which << ": " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }

  if (run->parsed()) return run_command(run_options, out, err);
  if (play->parsed()) {
    // window_play may be empty, in a build with no desktop client. When it returns a status the
    // window session took place and that status is final; when it returns nothing, play goes on to
    // the headless player below.
    if (!headless && window_play)
      if (auto status = window_play(play_options, window, out, err)) return *status;
    // Reached only when no window was opened. Falling back to autoplay would silently drop the
    // requested picture, recording or inspector, so the command stops and names which of three
    // causes applies.
    if (window.wanted()) {
      err << "forgefire play: --screenshot, --record and --inspector need a window, and "
          << (headless ? "--headless was given" : window_play ? "there is no display" : "this build has no desktop client")
          << ".\n";
      return 1;
    }
    return autoplay_command(play_options, levels, out, err);
  }
  if (store->parsed()) {
    std::filesystem::path file;
    try {
      // The user's own store is looked up only when no --path was given, so a failure in that
      // lookup cannot block a command that names its file.
      file = store_path.empty() ? user_store_path() : std::filesystem::path(store_path);
    } catch (const SettingsError& e) {
      // This error can carry several problems, and each gets its own line.
      for (const std::string& p : e.problems()) err << p << "\n";
      return 1;
    } catch (const std::exception& e) {
      err << "forgefire store: " << e.what() << "\n";
      return 1;
    }
    if (get->parsed()) return store_get(file, key, out, err);
    if (set->parsed()) return store_set(file, key, value, out, err);
    if (list->parsed()) return store_list(file, out, err);
  }
  if (validate->parsed()) return validate_command(validate_content, out);
  // A successful parse has chosen one of the sub-commands handled above, so this is only a
  // fallback that gives the function a result on every path.
  return 2;
}

}  // namespace ff::app
