/*
 * Answers queries on one frame's input and converts touch phases and platforms to text. Mouse
 * buttons and touches are indexed directly, virtual buttons are searched by name, and keys go
 * through key_index() to a slot in keys_. Each of these lookups throws on a bad argument, so a
 * misspelt name can't pass for a button that isn't pressed.
 */
#include "platform/input/input_snapshot.h"
#include <string>
#include "platform/core/errors.h"
#include "platform/input/key_names.h"

namespace ff {

const char* touch_phase_name(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Stationary: return "stationary";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Canceled: return "canceled";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer.
  return "?";
}

bool is_phone(Platform platform) {
  return platform == Platform::Android || platform == Platform::IOS || platform == Platform::WindowsPhone;
}

const char* platform_name(Platform platform) {
  switch (platform) {
    case Platform::Desktop: return "desktop";
    case Platform::Android: return "android";
    case Platform::IOS: return "ios";
    case Platform::WindowsPhone: return "windows-phone";
  }
  return "?";
}

// Searches by comparing with platform_name(), so both directions share one spelling. The match is
// exact, and `out` keeps its old value when the result is false. A new platform must be added to
// this list as well as to the switch above.
bool platform_from_name(std::string_view name, Platform& out) {
  for (Platform p : {Platform::Desktop, Platform::Android, Platform::IOS, Platform::WindowsPhone})
    if (name == platform_name(p)) {
      out = p;
      return true;
    }
  return false;
}

// One released state per known key, so an index from key_index() fits keys_.
InputSnapshot::InputSnapshot() : keys_(key_names().size()) {}

const Touch& InputSnapshot::touch(size_t index) const {
  if (index >= touches_.size())
    throw ContractError("Touch " + std::to_string(index) + " was asked for, but " +
                        std::to_string(touches_.size()) + " touches are on the screen this frame.");
  return touches_[index];
}

const ButtonState& InputSnapshot::mouse(int button) const {
  if (button < 0 || button >= kMouseButtonCount)
    throw ContractError("Mouse button " + std::to_string(button) + " does not exist (0 primary, 1 secondary, 2 middle).");
  return mouse_[static_cast<size_t>(button)];
}

float InputSnapshot::axis(std::string_view name) const {
  if (name == kAxisMouseX) return mouse_delta_x_;
  if (name == kAxisMouseY) return mouse_delta_y_;
  throw ContractError("Input axis \"" + std::string(name) + "\" does not exist (axes: \"Mouse X\", \"Mouse Y\").");
}

const ButtonState& InputSnapshot::button(std::string_view name) const {
  // A linear search in definition order; the first entry with the name wins.
  for (const auto& b : buttons_)
    if (b.name == name) return b.state;
  throw ContractError("Virtual button \"" + std::string(name) + "\" is not defined on the Input service.");
}

const ButtonState& InputSnapshot::key(std::string_view name) const {
  int i = key_index(name);
  if (i < 0 || static_cast<size_t>(i) >= keys_.size())
    throw ContractError("\"" + std::string(name) + "\" is not a key name (see platform/input/key_names.h).");
  return keys_[static_cast<size_t>(i)];
}

}  // namespace ff
