// One `forgefire play` in a window: the same Host the headless run drives (so the game is the
// same game), fed by the window's input, drawn every frame, with the inspector, the
// screenshot and the recorder on top.
//
//   DesktopSession session(options, window, std::cout, std::cerr);  // throws NoDisplay
//   int status = session.run();
//
// Each pass of the loop: the window's events become the game's raw input (the inspector takes
// what it hovers), one game frame runs with the wall-clock delta (or --dt exactly), the scene
// and its UI are drawn, a due screenshot is written, the picture is shown.
// Keys the client keeps for itself: F1 or Tab (inspector), F2..F5 (open the forge, the arena,
// the range, the playground), Escape with the inspector shown (hide it).
// Exit status as for `forgefire play`: 0 done (window closed, --frames/--seconds reached,
// screenshot written), 1 the game or the screenshot failed, 2 a bad option.
#pragma once
#include <SDL.h>
#include <fstream>
#include <stdexcept>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include "app/headless/cli.h"
#include "app/headless/host.h"
#include "app/headless/run_report.h"
#include "platform/input/input.h"

namespace ff::desktop {

class GuiWindow;
class SceneRenderer;
class Inspector;
class InputBridge;
class SessionRecorder;

// A failure the session has already reported on its error stream (window_play only sets the
// exit status).
class ReportedFailure : public std::runtime_error {
 public:
  ReportedFailure() : std::runtime_error("reported") {}
};

class DesktopSession {
 public:
  // Opens the window (NoDisplay when there is none), then builds the host, opens the first
  // scene and starts the trace and the recording. Other failures throw with a sentence, the
  // host's own errors (LoadError, SettingsError, StoreError), or ReportedFailure once the
  // problem is on `err` (an unwritable trace).
  DesktopSession(const app::RunOptions& options, const app::WindowOptions& window, std::ostream& out,
                 std::ostream& err);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Runs passes until the session ends; returns the exit status.
  int run();
  // One pass; false once the session has ended (status() is then final).
  bool step();
  int status() const { return status_; }

  app::Host& host() { return *host_; }
  bool inspector_shown() const;
  GuiWindow& window() { return *window_; }
  // Called at the start of every pass, before the window's events are read: tests push
  // window events here.
  std::function<void(DesktopSession&)> before_pass;

 private:
  void read_events(std::vector<InputEvent>& events);
  bool client_key(const SDL_Event& event);  // a key the client keeps (and acts on)
  void open_scene(const std::string& name, const char* by);
  void draw_and_capture();
  void finish(int status);
  float next_delta();

  app::RunOptions options_;
  app::WindowOptions window_options_;
  std::ostream& out_;
  std::ostream& err_;
  // Declared in the order they are needed; torn down in reverse: the host (and the engine
  // with it) first, the window and its OpenGL context last. The run log keeps log lines off
  // the terminal (they reach it through the trace), also when the window fails to open.
  app::RunLog run_log_;
  std::unique_ptr<GuiWindow> window_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<Inspector> inspector_;
  std::unique_ptr<InputBridge> bridge_;
  app::TraceTarget trace_;
  std::ofstream record_file_;
  std::unique_ptr<SessionRecorder> recorder_;
  std::unique_ptr<app::Host> host_;
  std::optional<double> count_from_;  // game time the screenshot's --after counts from
  int after_scene_index_ = -1;
  std::string after_scene_name_;
  uint64_t last_counter_ = 0;
  float last_frame_seconds_ = 0;
  int width_ = 0, height_ = 0;
  bool done_ = false;
  int status_ = 0;
};

// The window branch of `forgefire play` (app::WindowPlay): nullopt when there is no display.
std::optional<int> window_play(const app::RunOptions& options, const app::WindowOptions& window, std::ostream& out,
                               std::ostream& err);

}  // namespace ff::desktop
