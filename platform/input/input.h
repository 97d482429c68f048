// The Input service: a queue of raw events in, one frozen snapshot per frame out.
//
// Producers (the desktop client, the script runner, the autoplay player, tests) push raw events
// at any time; begin_frame() (called by the input module in step 1 of every frame) applies
// everything queued, in order, and publishes the frame's InputSnapshot. Components only read
// the snapshot (engine.service<Input>().snapshot()).
//
// Raw input is untrusted (bug-report scripts, fuzzers, odd drivers) and is made sound here:
//  - non-finite positions and axis values are dropped; positions outside the screen are
//    clamped onto it; axis values are clamped to +-kMaxAxisValue;
//  - unknown key, axis or virtual-button names, mouse buttons outside 0..2, moves or ends of
//    touches that are not down, a finger beyond kMaxTouches and screen sizes outside
//    1..kMaxScreenSide are dropped;
//  - more than kMaxEventsPerFrame events in one frame: the excess is dropped.
// Every drop or clamp is a warning on the log (tag "input"), at most one line per kind per
// frame with the count of the rest, so a flood cannot flood the log as well.
//
// Touch edges are never lost: when a finger begins and ends (or ends and begins again) within
// one frame, the later events wait for the next frame, so every touch is seen as Began on one
// frame and Ended on a later one. Mouse buttons and keys instead report down and up in the same
// frame (both flags set), which the game's pointer rules handle explicitly.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/input/input_snapshot.h"

namespace ff {

struct InputEvent {
  enum class Kind { Touch, MouseButton, MouseMove, Axis, VirtualButton, Key, ScreenSize };
  Kind kind = Kind::MouseMove;
  int32_t id = 0;       // touch id, or mouse button
  TouchPhase phase = TouchPhase::Began;
  bool down = false;    // mouse button, virtual button, key
  Vec2 position;        // touch, mouse move
  float value = 0;      // axis
  int width = 0, height = 0;  // screen size
  std::string name;     // axis, virtual button, key

  static InputEvent touch(int32_t id, TouchPhase phase, Vec2 position);
  static InputEvent mouse_button(int button, bool down);  // where the mouse is
  static InputEvent mouse_move(Vec2 position);            // also feeds "Mouse X"/"Mouse Y"
  static InputEvent axis(std::string name, float value);  // added to the axis for the frame
  static InputEvent virtual_button(std::string name, bool down);
  static InputEvent key(std::string name, bool down);
  static InputEvent screen_size(int width, int height);
};

inline constexpr size_t kMaxEventsPerFrame = 4096;
inline constexpr int kMaxScreenSide = 16384;
inline constexpr float kMaxAxisValue = 10000.0f;

class Input {
 public:
  Input();  // defines the virtual button "Fire1" (primary mouse button or "left ctrl")

  // Queues a raw event for the next snapshot, or for the snapshot `frames_later` frames after
  // it (a tap = press now, release one frame later).
  void push(InputEvent event, uint32_t frames_later = 0);

  // Primary-pointer helpers for the autoplay player and tests: touch 0 (id 0) on a phone
  // platform, the primary mouse button elsewhere; the platform is the one the next snapshot
  // runs as.
  void press(Vec2 position);
  void release(Vec2 position);
  void tap(Vec2 position);  // press on the next frame, release on the frame after

  // Takes effect with the next snapshot, so one frame never mixes platforms. Desktop by default.
  void set_platform(Platform platform);
  Platform platform() const { return pending_platform_; }

  // Defines (or redefines) a virtual button held while any of its keys or mouse buttons is held
  // or while a VirtualButton event holds it. Unknown key names and buttons: ContractError.
  void define_button(std::string name, const std::vector<std::string>& keys, const std::vector<int>& mouse_buttons);

  // "Mouse X"/"Mouse Y" per pixel of mouse movement. Default 1.
  void set_mouse_axis_scale(float scale);

  // Applies the queued events and publishes the snapshot of `frame`.
  void begin_frame(uint64_t frame);
  const InputSnapshot& snapshot() const { return snapshot_; }

  // Warnings go to the log (tag "input") unless a sink is set (tests collect them).
  void set_warning_sink(std::function<void(const std::string&)> sink) { warning_sink_ = std::move(sink); }
  uint64_t dropped_events() const { return dropped_; }  // dropped since creation (clamps not counted)

 private:
  struct Binding {
    std::vector<int> keys;
    std::vector<int> mouse_buttons;
    bool direct = false;  // held by VirtualButton events
  };
  enum class Problem { BadPosition, Clamped, UnknownName, BadButton, UnknownTouch, TooManyTouches, BadScreen, Flood, BadValue, Count };
  struct Delayed {
    uint32_t frames_left;
    InputEvent event;
  };

  void apply(const InputEvent& e, std::vector<InputEvent>& deferred, std::vector<int32_t>& deferred_ids);
  void apply_touch(const InputEvent& e, std::vector<InputEvent>& deferred, std::vector<int32_t>& deferred_ids);
  bool sanitize_position(Vec2& p, const char* what);
  void set_edge(ButtonState& state, bool down);
  void refresh_virtual_buttons();
  void problem(Problem kind, const std::string& message);
  void flush_problems();

  InputSnapshot snapshot_;
  std::vector<InputEvent> queue_;      // for the next snapshot, in push order
  std::vector<InputEvent> carried_;    // touch events deferred from the last snapshot
  std::deque<Delayed> delayed_;        // for later snapshots
  std::vector<Binding> bindings_;      // parallel to snapshot_.buttons_
  Platform pending_platform_ = Platform::Desktop;
  float mouse_axis_scale_ = 1.0f;
  std::function<void(const std::string&)> warning_sink_;
  uint64_t dropped_ = 0;
  struct ProblemCount {
    std::string first;
    uint32_t count = 0;
  };
  ProblemCount problems_[static_cast<size_t>(Problem::Count)];
};

}  // namespace ff
