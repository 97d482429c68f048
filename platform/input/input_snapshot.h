// The input of one frame, frozen: what every component reads during the frame.
//
// The snapshot is built once at the start of the frame (step 1 of the frame order) from the raw
// events the client or the script runner pushed since the previous frame (input.h). Nothing
// changes it during the frame, so components that run earlier or later in the frame all see
// the same presses, touches and deltas.
//
// Conventions:
//  - Screen positions are pixels from the bottom-left corner, x to the right, y upwards,
//    always finite and inside [0, width] x [0, height].
//  - "down" and "up" are edges that happened during this frame; both can be true in one frame
//    (a press and a release that arrived together). "held" is the state at the end of the frame.
//  - Mouse buttons: 0 primary, 1 secondary, 2 middle.
// Pitfalls:
//  - Asking for a touch index, mouse button, axis or key that does not exist is a programming
//    error and throws ContractError naming it; raw input with such names is dropped with a
//    warning before it ever reaches a snapshot.
//  - Touch order is the order in which the fingers came down; touch 0 is the oldest finger
//    still on the screen (or lifted this frame).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/math/vec.h"

namespace ff {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
const char* touch_phase_name(TouchPhase phase);

// The platform the game runs as. The client and the runner can run as a phone platform so that
// the touch paths of the game are reachable on a desktop.
enum class Platform { Desktop, Android, IOS, WindowsPhone };
bool is_phone(Platform platform);  // Android, IOS and WindowsPhone
const char* platform_name(Platform platform);  // "desktop", "android", "ios", "windows-phone"
bool platform_from_name(std::string_view name, Platform& out);

struct Touch {
  int32_t id = 0;  // stable while the finger stays down
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;
};

struct ButtonState {
  bool down = false;  // went down during this frame
  bool held = false;  // down at the end of this frame
  bool up = false;    // went up during this frame
  constexpr bool operator==(const ButtonState&) const = default;
};

inline constexpr int kMouseButtonCount = 3;
inline constexpr size_t kMaxTouches = 10;

// The named axes every snapshot carries: the mouse's movement during the frame.
inline constexpr std::string_view kAxisMouseX = "Mouse X";
inline constexpr std::string_view kAxisMouseY = "Mouse Y";

class InputSnapshot {
 public:
  InputSnapshot();  // nothing pressed, no touches, desktop, 1280 x 720

  // --- touches ---
  size_t touch_count() const { return touches_.size(); }
  const Touch& touch(size_t index) const;  // ContractError when index >= touch_count()
  const std::vector<Touch>& touches() const { return touches_; }

  // --- mouse ---
  bool mouse_down(int button) const { return mouse(button).down; }
  bool mouse_held(int button) const { return mouse(button).held; }
  bool mouse_up(int button) const { return mouse(button).up; }
  const ButtonState& mouse(int button) const;  // ContractError outside 0..2
  Vec2 mouse_position() const { return mouse_position_; }

  // --- named axes ("Mouse X", "Mouse Y") ---
  float axis(std::string_view name) const;  // ContractError for an unknown axis

  // --- named virtual buttons ("Fire1") ---
  bool button_down(std::string_view name) const { return button(name).down; }
  bool button_held(std::string_view name) const { return button(name).held; }
  bool button_up(std::string_view name) const { return button(name).up; }
  const ButtonState& button(std::string_view name) const;  // ContractError for an undefined button

  // --- keys by name ("space", "a", "escape": key_names.h) ---
  bool key_down(std::string_view name) const { return key(name).down; }
  bool key_held(std::string_view name) const { return key(name).held; }
  bool key_up(std::string_view name) const { return key(name).up; }
  const ButtonState& key(std::string_view name) const;  // ContractError for an unknown key name

  // --- screen and platform ---
  Vec2 screen_size() const { return {static_cast<float>(screen_width_), static_cast<float>(screen_height_)}; }
  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  Platform platform() const { return platform_; }
  bool is_phone() const { return ff::is_phone(platform_); }

  uint64_t frame() const { return frame_; }  // the engine frame this snapshot belongs to

 private:
  friend class Input;
  struct NamedButton {
    std::string name;
    ButtonState state;
  };
  std::vector<Touch> touches_;
  std::array<ButtonState, kMouseButtonCount> mouse_{};
  Vec2 mouse_position_;
  float mouse_delta_x_ = 0, mouse_delta_y_ = 0;
  std::vector<NamedButton> buttons_;  // the virtual buttons defined on the Input service
  std::vector<ButtonState> keys_;     // indexed like key_names()
  int screen_width_ = 1280, screen_height_ = 720;
  Platform platform_ = Platform::Desktop;
  uint64_t frame_ = 0;
};

}  // namespace ff
