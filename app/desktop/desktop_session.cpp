/*
 * Runs the game in a window, from setting up to handing back an exit status. The constructor
 * builds everything in a fixed order: settings, window, host, trace, recording, first scene. After
 * that run() repeats step(), which gathers input, picks the frame's delta, records both, runs the
 * game frame, draws and presents. Window closing, failures, a written screenshot and the run's
 * limits go through finish(), which sets done_; step() checks that flag after the stages that can
 * end the run and stops there.
 */
#include "app/desktop/desktop_session.h"

#include <SDL.h>
#include <algorithm>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include "app/desktop/gui_window.h"
#include "app/desktop/input_bridge.h"
#include "app/desktop/inspector.h"
#include "app/desktop/scene_frame.h"
#include "app/desktop/scene_renderer.h"
#include "app/desktop/screenshot.h"
#include "app/desktop/session_recorder.h"
#include "app/desktop/ui_frame.h"
#include "app/desktop/ui_painter.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/store/int_store.h"

namespace ff::desktop {

namespace {

// A wall-clock frame longer than this (a stall, a breakpoint) counts as this long, so the game
// never leaps ahead.
constexpr float kLongestFrame = 0.1f;
// About 6.94 ms, the least time a frame takes when the delta follows the wall clock.
constexpr double kShortestFrame = 1.0 / 144;

// F2..F5 open these scenes (the forge, the arena, the range, the controller playground).
constexpr const char* kSceneKeys[] = {"forge", "arena", "range", "playground"};

}  // namespace

DesktopSession::DesktopSession(const app::RunOptions& options, const app::WindowOptions& window, std::ostream& out,
                               std::ostream& err)
    : options_(options), window_options_(window), out_(out), err_(err) {
  // Done before the window is made, so a bad option fails without one opening.
  app::HostConfig config = app::host_config(options_);  // std::invalid_argument for a bad --set
  window_ = std::make_unique<GuiWindow>("Forgefire", options_.screen_width, options_.screen_height);
  renderer_ = std::make_unique<SceneRenderer>();
  inspector_ = std::make_unique<Inspector>();
  inspector_->shown = window_options_.inspector;
  bridge_ = std::make_unique<InputBridge>();
  // The window may not get the size that was asked for, so the host and the recording are given
  // the size it really has.
  window_->size(width_, height_);
  config.screen_width = width_;
  config.screen_height = height_;
  host_ = std::make_unique<app::Host>(std::move(config));
  for (const std::string& w : options_.watches) host_->add_watch(w);

  // The listener has to be in place before open_scene below, or the records of the first scene's
  // opening would be missed.
  if (!trace_.open(options_.trace, out_, err_, "play")) throw ReportedFailure();
  if (trace_.stream()) {
    host_->trace().add_listener(app::jsonl_writer(*trace_.stream()));
  } else {
    host_->trace().add_listener([this](const app::TraceRecord& r) { out_ << app::readable_line(r) << "\n"; });
  }

  // The name given may be any the scene answers to. The entry's first name is kept, because later
  // checks compare it with the engine's scene_name().
  if (!window_options_.after_scene.empty()) {
    const SceneEntry* entry = host_->engine().find_scene(window_options_.after_scene);
    if (!entry) throw std::invalid_argument("--after-scene: there is no scene \"" + window_options_.after_scene + "\"");
    after_scene_name_ = entry->names.front();
  }
  if (!window_options_.record.empty()) {
    record_file_.open(window_options_.record, std::ios::binary | std::ios::trunc);
    if (!record_file_) throw std::runtime_error("cannot write the recording to " + window_options_.record);
    RecordingStart start;
    start.seed = options_.seed;
    start.platform = options_.platform;
    start.screen_width = width_;
    start.screen_height = height_;
    start.scene = options_.scene;
    start.dt = host_->frame_delta();
    // Listed before the first scene opens, so the recording starts from the stored values as they
    // were before that scene could change them.
    start.store_values = host_->store().list();
    recorder_ = std::make_unique<SessionRecorder>(record_file_, start);
  }

  host_->open_scene(options_.scene.empty() ? "0" : options_.scene);
  // Without a scene to wait for, or when it is the first one, the screenshot's clock starts here.
  // Otherwise it stays empty until step() sees that scene.
  if (after_scene_name_.empty() || host_->engine().scene_name() == after_scene_name_) count_from_ = host_->time();
  // Started last, so the time spent loading does not count in the first frame's delta.
  last_counter_ = SDL_GetPerformanceCounter();
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the full types.
DesktopSession::~DesktopSession() = default;

bool DesktopSession::inspector_shown() const { return inspector_->shown; }

int DesktopSession::run() {
  while (step()) {
  }
  return status_;
}

// The first call decides the status and later ones do nothing. The trace is closed whatever the
// status is; a failed close turns 0 into 1 but leaves another status as it was.
void DesktopSession::finish(int status) {
  if (done_) return;
  done_ = true;
  status_ = status;
  if (recorder_) recorder_->end(host_->engine().frame_count());
  host_->finish();
  if (!trace_.close(err_, "play") && status_ == 0) status_ = 1;
}

// The counter is read even with a fixed delta: the inspector shows the real frame time, and step()
// measures the frame from last_counter_.
float DesktopSession::next_delta() {
  const uint64_t now = SDL_GetPerformanceCounter();
  const double seconds = static_cast<double>(now - last_counter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  last_counter_ = now;
  last_frame_seconds_ = static_cast<float>(seconds);
  if (window_options_.fixed_dt) return options_.dt;
  // A 2 s stall gives 0.1 and a 0.2 ms frame gives 0.001, so the delta is never zero.
  return std::clamp(static_cast<float>(seconds), 0.001f, kLongestFrame);
}

bool DesktopSession::client_key(const SDL_Event& e) {
  // Only presses: a release finds no press the game was given, and the bridge drops it.
  if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
  const SDL_Keycode k = e.key.keysym.sym;
  if (k == SDLK_F1 || k == SDLK_TAB || (k == SDLK_ESCAPE && inspector_->shown)) {
    // Escape makes the first operand false and so hides the inspector; F1 and Tab flip it. Escape
    // with the inspector hidden does not get here and goes on to the game.
    inspector_->shown = k != SDLK_ESCAPE && !inspector_->shown;
    return true;
  }
  // These key codes are consecutive, so the difference is the index: F4 gives 2, "range".
  if (k >= SDLK_F2 && k <= SDLK_F5) {
    open_scene(kSceneKeys[k - SDLK_F2], "a key");
    return true;
  }
  return false;
}

void DesktopSession::open_scene(const std::string& name, const char* by) {
  host_->engine().open_scene(std::string_view(name));
  if (recorder_) recorder_->note(host_->next_frame(), std::string("the scene ") + name + " was opened by " + by);
}

void DesktopSession::read_events(std::vector<InputEvent>& events) {
  const bool phone = is_phone(host_->input().platform());
  const ImGuiIO& io = ImGui::GetIO();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The GUI library sees every event before any is filtered out, as its own windows need them
    // too.
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_QUIT) {
      // A written screenshot would already have ended the run, so one asked for is still owed here
      // and closing the window counts as a failure.
      finish(window_options_.screenshot.empty() ? 0 : 1);
      if (!window_options_.screenshot.empty())
        err_ << "forgefire play: the window was closed before the screenshot was taken\n";
      return;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) bridge_->pointer_left();
    // The size is updated at once, so pointer events later in the same queue are flipped against
    // the new height.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      window_->size(width_, height_);
      events.push_back(InputEvent::screen_size(width_, height_));
      continue;
    }
    // Checked before the inspector's claim on the keyboard, so F1 still works while one of its
    // text fields has the focus.
    if (client_key(e)) continue;
    // What the inspector's windows are over belongs to them, not to the game.
    const bool mouse = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEWHEEL;
    // Releases are in neither group. A button pressed in the game and let go over an inspector
    // window would otherwise stay held.
    const bool keyboard = e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT;
    if (inspector_->shown && ((mouse && io.WantCaptureMouse) || (keyboard && io.WantCaptureKeyboard))) continue;
    for (InputEvent& ie : bridge_->translate(e, width_, height_, phone)) events.push_back(std::move(ie));
  }
}

// Draws the scene first and the GUI layer over it, from data collected once up front. Vignette,
// labels, game UI and inspector follow in that order, so the inspector ends up on top.
void DesktopSession::draw_and_capture() {
  Engine& engine = host_->engine();
  const Vec2 screen{static_cast<float>(width_), static_cast<float>(height_)};
  const SceneFrame frame = collect_scene(engine, screen);
  const std::vector<UiItem> ui = collect_ui(engine, screen);
  renderer_->draw(frame, width_, height_);

  window_->begin_gui_frame();
  if (frame.view) paint_vignette(screen);
  paint_labels(frame.labels, screen, window_->game_font());
  paint_ui(ui, screen, window_->game_font());
  if (inspector_->shown) {
    FrameStats stats;
    stats.frame_seconds = last_frame_seconds_;
    stats.shapes = frame.solid.size() + frame.see_through.size();
    // Six entries in quads make one particle: 600 entries are shown as 100.
    stats.particles = frame.quads.size() / 6;
    stats.ui_items = ui.size();
    const std::string open = inspector_->draw(engine, stats);
    if (!open.empty()) open_scene(open, "the inspector");
  }
  window_->end_gui_frame();

  // With the count starting at 1.5 s and a wait of 2 s, the first frame at 3.5 s or later is
  // taken. The small tolerance absorbs rounding in the summed deltas. The pixels are read before
  // present(), since a buffer swap may leave the back buffer undefined.
  if (!window_options_.screenshot.empty() && count_from_ &&
      host_->time() - *count_from_ >= window_options_.screenshot_after - 1e-9) {
    write_png(window_options_.screenshot, width_, height_, read_pixels(width_, height_));
    out_ << "forgefire play: wrote the screenshot " << window_options_.screenshot << " (" << width_ << "x" << height_
         << ", scene \"" << engine.scene_name() << "\", " << app::trace_time(host_->time()) << " s)\n";
    finish(0);
  }
}

bool DesktopSession::step() {
  if (done_) return false;
  if (before_pass) before_pass(*this);
  std::vector<InputEvent> events;
  read_events(events);
  if (done_) return false;

  const float dt = next_delta();
  host_->set_frame_delta(dt);
  // Must come before the loop below, which moves the events away. It also puts a frame that then
  // throws into the recording.
  if (recorder_) recorder_->frame(host_->next_frame(), dt, events);
  for (InputEvent& e : events) host_->input().push(std::move(e));
  try {
    host_->run_frame();
  } catch (const std::exception& e) {
    finish(app::report_failure(err_, "play", e));
    return false;
  }
  // Looked at after the frame has run, so the count starts at the end of the frame in which the
  // scene first shows up.
  if (!count_from_ && host_->engine().scene_name() == after_scene_name_) count_from_ = host_->time();

  try {
    draw_and_capture();
  } catch (const std::exception& e) {
    finish(app::report_failure(err_, "play", e));
    return false;
  }
  if (done_) return false;
  window_->present();
  if (!window_options_.fixed_dt) {
    // Where the driver does not wait for the display's refresh, keep to about 144 frames a
    // second rather than spin.
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last_counter_) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
    // The time spent includes the game frame, drawing and the swap. At 2 ms spent, 4.94 ms remain
    // and the cast cuts the delay to 4 ms.
    if (spent < kShortestFrame) SDL_Delay(static_cast<Uint32>((kShortestFrame - spent) * 1000));
  }

  const bool frames_done = options_.frames && host_->engine().frame_count() >= *options_.frames;
  const bool seconds_done = options_.seconds && host_->time() >= *options_.seconds - 1e-9;
  if (frames_done || seconds_done) {
    // A screenshot due in this very frame has already ended the run above, so one still wanted
    // here was missed.
    if (!window_options_.screenshot.empty()) {
      err_ << "forgefire play: the run ended before the screenshot was due"
           << (after_scene_name_.empty() || count_from_ ? "" : " (the scene \"" + after_scene_name_ + "\" never opened)")
           << "\n";
      finish(1);
    } else {
      finish(0);
    }
    return false;
  }
  return true;
}

// Turns each way the session can fail to start into a result. NoDisplay and ReportedFailure are
// runtime errors themselves, so they have to be caught before std::exception.
std::optional<int> window_play(const app::RunOptions& options, const app::WindowOptions& window, std::ostream& out,
                               std::ostream& err) {
  std::unique_ptr<DesktopSession> session;
  try {
    session = std::make_unique<DesktopSession>(options, window, out, err);
  } catch (const NoDisplay& e) {
    out << "forgefire play: no window (" << e.what() << ")\n";
    return std::nullopt;
  } catch (const std::invalid_argument& e) {
    err << "forgefire play: " << e.what() << "\n";
    return 2;
  } catch (const ReportedFailure&) {
    return 1;
  } catch (const std::exception& e) {
    return app::report_failure(err, "play", e);
  }
  return session->run();
}

}  // namespace ff::desktop
