// The headless host: one Engine with every module and every game component installed, the
// scene catalogue loaded, a save store, the services the game reaches (settings, analytics,
// attribution), and a trace of what happens. `forgefire run`, `play`, `validate`, the tests
// and the benchmarks all drive the game through it.
//
//   ff::app::Host host({.store = ":memory:", .seed = 7});
//   host.trace().add_listener(ff::app::jsonl_writer(std::cout));
//   host.set_script(ff::app::load_script("tap.jsonl"));
//   host.open_scene("0");          // the boot scene
//   host.run_frames(600);
//   host.finish();                 // the trace's closing record
//
// Each frame: every driver (the script player, later the autoplay player) pushes its input,
// then the engine steps one frame of frame_delta() seconds, then watched fields are polled.
// Frames are numbered as the engine counts them: 1 is the first frame run, and frame 0 is the
// start-up (opening the first scene), so trace records and script records use the same numbers.
//
// Pitfalls:
//  - Runs are deterministic only while nothing outside the run feeds them: the host uses a
//    fixed frame delta and one seeded generator; it reads the user's settings file and the
//    FORGEFIRE_* environment only when asked to (HostConfig::user_settings).
//  - The host owns process-wide hooks while it lives (a log sink for the trace). Create one host
//    at a time per process.
//  - A failure inside a frame (a script record naming a missing object, a game callback
//    breaking a contract) is written to the trace as an error record and rethrown; the host
//    stays usable only for finish().
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "app/headless/trace.h"
#include "platform/input/input_snapshot.h"

#ifndef FF_CONTENT_DIR
#define FF_CONTENT_DIR "content"
#endif

namespace ff {
class Engine;
class Input;
class IntStore;
}  // namespace ff

namespace ff::app {

struct Script;
class Host;

// "--store :memory:": a store that lives only as long as the run.
inline constexpr const char* kInMemoryStore = ":memory:";
// The player's own store: the [store] path setting, else IntStore's default_store_path().
inline constexpr const char* kUserStore = "";

struct HostConfig {
  std::filesystem::path content_dir = FF_CONTENT_DIR;
  std::filesystem::path settings_file;  // the settings defaults; empty: content_dir/settings.toml
  // A store file, kInMemoryStore or kUserStore. The analytics event log lives in the store's
  // folder (a temporary folder, removed with the host, for an in-memory store).
  std::string store = kInMemoryStore;
  uint64_t seed = 1;
  float frame_delta = 1.0f / 60.0f;  // seconds, in (0, 1]
  Platform platform = Platform::Desktop;
  int screen_width = 540, screen_height = 960;  // pixels
  // Written to the store before the first scene opens; not traced (they are the run's input).
  std::vector<std::pair<std::string, int32_t>> store_values;
  TraceOptions trace;
  // Act as the player's game process: read the user's settings file and FORGEFIRE_* variables
  // over content's defaults, and apply the process-wide ones ([log] level, [paths] data_dir).
  bool user_settings = false;
  // A throwing game callback ends the run (true), or is only logged and the frame goes on.
  bool stop_on_callback_error = true;
};

// The player's store file: the [store] path setting, else default_store_path() in the data
// directory ([paths] data_dir, else the XDG one), with the user's settings file and FORGEFIRE_*
// variables read over content's defaults. Throws SettingsError.
std::filesystem::path user_store_path(const std::filesystem::path& content_dir = FF_CONTENT_DIR);

// Feeds input (or anything else) before each frame. The script player is one; the autoplay
// player is another.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // Called before the engine steps frame host.next_frame(); may push input and set the delta.
  virtual void before_frame(Host& host) = 0;
};

class Host {
 public:
  // Builds the engine and opens the store and services. Throws SettingsError, LoadError (the
  // scene catalogue) or std::runtime_error with a sentence; a store file that cannot be used is
  // not an error (store_problem()).
  explicit Host(HostConfig config = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Engine& engine();
  Input& input();
  IntStore& store();
  Trace& trace() { return trace_; }
  const HostConfig& config() const { return config_; }
  // Why the store file could not be used, naming it (empty when it could): the run then plays on
  // a fresh store in its place (a damaged file is moved aside) or on one that ends with the run.
  const std::string& store_problem() const { return store_problem_; }

  // Opens a scene on its own, now: by any of its names or by its build index ("0" is the boot
  // scene). Throws std::invalid_argument naming the known scenes, or LoadError.
  void open_scene(std::string_view name_or_index);

  // Input: the script is played by an owned driver; other drivers are not owned and run after
  // it, in the order added.
  void set_script(Script script);
  void add_driver(FrameDriver& driver);
  // OBJECT_PATH:Component.field (watch.h). Throws std::invalid_argument naming the problem.
  void add_watch(std::string_view spec);

  // --- frames ---
  void run_frame();
  void run_frames(uint64_t count);
  // Runs frames until game time reaches `seconds` (as the trace rounds it).
  void run_until_time(double seconds);
  uint64_t next_frame() const;   // the number of the frame run_frame() runs next
  double time() const;           // game seconds so far
  float frame_delta() const { return frame_delta_; }
  void set_frame_delta(float seconds);  // ContractError outside (0, 1]

  // Writes the trace's closing record (once; later calls do nothing).
  void finish();

 private:
  struct Parts;
  HostConfig config_;
  Trace trace_;
  std::string store_problem_;
  std::unique_ptr<Parts> parts_;
  float frame_delta_;
  bool finished_ = false;
};

}  // namespace ff::app
