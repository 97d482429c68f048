/*
 * Collects raw input events and turns them into one snapshot per frame. Pushed events wait in a
 * queue, or in a delayed list counted down by frames, until begin_frame clears the last frame's
 * edges and movement and applies them one by one. Touch events that would hide an edge are set
 * aside and go first in the next frame. Problems are tallied per kind along the way and reported
 * together at the end of begin_frame.
 */
#include "platform/input/input.h"
#include <algorithm>
#include <cmath>
#include "platform/core/errors.h"
#include "platform/input/key_names.h"
#include "platform/services/log.h"

namespace ff {

// Like the other factories, this fills only the fields its kind uses and checks nothing; values
// are checked when the event is applied.
InputEvent InputEvent::touch(int32_t id, TouchPhase phase, Vec2 position) {
  InputEvent e;
  e.kind = Kind::Touch;
  e.id = id;
  e.phase = phase;
  e.position = position;
  return e;
}

InputEvent InputEvent::mouse_button(int button, bool down) {
  InputEvent e;
  e.kind = Kind::MouseButton;
  e.id = button;
  e.down = down;
  return e;
}

InputEvent InputEvent::mouse_move(Vec2 position) {
  InputEvent e;
  e.kind = Kind::MouseMove;
  e.position = position;
  return e;
}

InputEvent InputEvent::axis(std::string name, float value) {
  InputEvent e;
  e.kind = Kind::Axis;
  e.name = std::move(name);
  e.value = value;
  return e;
}

InputEvent InputEvent::virtual_button(std::string name, bool down) {
  InputEvent e;
  e.kind = Kind::VirtualButton;
  e.name = std::move(name);
  e.down = down;
  return e;
}

InputEvent InputEvent::key(std::string name, bool down) {
  InputEvent e;
  e.kind = Kind::Key;
  e.name = std::move(name);
  e.down = down;
  return e;
}

InputEvent InputEvent::screen_size(int width, int height) {
  InputEvent e;
  e.kind = Kind::ScreenSize;
  e.width = width;
  e.height = height;
  return e;
}

Input::Input() { define_button("Fire1", {"left ctrl"}, {0}); }

// The limit is 4 * 4096 = 16384 waiting events, delayed ones included. A refused event is counted
// at once, but its warning waits for the flush in the next begin_frame.
void Input::push(InputEvent event, uint32_t frames_later) {
  // Bounded so that a producer that never lets a frame run cannot grow memory without limit.
  if (queue_.size() + delayed_.size() >= 4 * kMaxEventsPerFrame) {
    problem(Problem::Flood, "Input events arrive faster than frames consume them; the newest are dropped.");
    return;
  }
  if (frames_later == 0)
    queue_.push_back(std::move(event));
  else
    delayed_.push_back({frames_later, std::move(event)});
}

void Input::press(Vec2 position) {
  if (is_phone(pending_platform_)) {
    push(InputEvent::touch(0, TouchPhase::Began, position));
  } else {
    // A button event carries no position, so the move must come first for the press to happen at
    // this point.
    push(InputEvent::mouse_move(position));
    push(InputEvent::mouse_button(0, true));
  }
}

void Input::release(Vec2 position) {
  if (is_phone(pending_platform_)) {
    push(InputEvent::touch(0, TouchPhase::Ended, position));
  } else {
    push(InputEvent::mouse_move(position));
    push(InputEvent::mouse_button(0, false));
  }
}

// The release is queued with a delay of 1: the next begin_frame applies the press and counts the
// delay down to 0, and the one after it applies the release.
void Input::tap(Vec2 position) {
  press(position);
  if (is_phone(pending_platform_)) {
    push(InputEvent::touch(0, TouchPhase::Ended, position), 1);
  } else {
    push(InputEvent::mouse_move(position), 1);
    push(InputEvent::mouse_button(0, false), 1);
  }
}

void Input::set_platform(Platform platform) { pending_platform_ = platform; }

void Input::define_button(std::string name, const std::vector<std::string>& keys, const std::vector<int>& mouse_buttons) {
  // The binding is built apart and stored only once its keys and mouse buttons have all passed, so
  // a ContractError leaves the existing buttons as they were.
  Binding b;
  for (const auto& k : keys) {
    int i = key_index(k);
    if (i < 0) throw ContractError("Virtual button \"" + name + "\" names \"" + k + "\", which is not a key name.");
    b.keys.push_back(i);
  }
  for (int m : mouse_buttons) {
    if (m < 0 || m >= kMouseButtonCount)
      throw ContractError("Virtual button \"" + name + "\" names mouse button " + std::to_string(m) + " (0..2 exist).");
    b.mouse_buttons.push_back(m);
  }
  for (size_t i = 0; i < snapshot_.buttons_.size(); ++i)
    if (snapshot_.buttons_[i].name == name) {
      // Redefining keeps the button's index and state but replaces the whole binding, including
      // the hold flag set by VirtualButton events.
      bindings_[i] = std::move(b);
      return;
    }
  snapshot_.buttons_.push_back({std::move(name), {}});
  bindings_.push_back(std::move(b));
}

void Input::set_mouse_axis_scale(float scale) {
  if (!std::isfinite(scale)) throw ContractError("The mouse axis scale must be a finite number.");
  mouse_axis_scale_ = scale;
}

void Input::begin_frame(uint64_t frame) {
  InputSnapshot& s = snapshot_;
  s.frame_ = frame;
  s.platform_ = pending_platform_;

  // What carries over from the last frame: fingers still down (now stationary until an event
  // says otherwise) and held buttons; edges and movement are per frame.
  std::erase_if(s.touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  // The erase above runs a frame late on purpose of the readers: an Ended or Canceled touch stays
  // for the one snapshot that reports it.
  for (Touch& t : s.touches_) t.phase = TouchPhase::Stationary;
  for (ButtonState& b : s.mouse_) b.down = b.up = false;
  for (ButtonState& k : s.keys_) k.down = k.up = false;
  for (auto& b : s.buttons_) b.state.down = b.state.up = false;
  s.mouse_delta_x_ = s.mouse_delta_y_ = 0;

  // Carried events go first because they are older than the queued ones: a finger's waiting end
  // must be applied before its next began. Delayed events that are due follow, then the queue.
  std::vector<InputEvent> events = std::move(carried_);
  carried_.clear();
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    if (it->frames_left == 0) {
      events.push_back(std::move(it->event));
      it = delayed_.erase(it);
    } else {
      --it->frames_left;
      ++it;
    }
  }
  for (auto& e : queue_) events.push_back(std::move(e));
  queue_.clear();
  if (events.size() > kMaxEventsPerFrame) {
    for (size_t i = kMaxEventsPerFrame; i < events.size(); ++i)
      problem(Problem::Flood, "More than " + std::to_string(kMaxEventsPerFrame) + " input events in one frame; the rest are dropped.");
    events.resize(kMaxEventsPerFrame);
  }

  std::vector<InputEvent> deferred;
  std::vector<int32_t> deferred_ids;
  for (const InputEvent& e : events) apply(e, deferred, deferred_ids);
  carried_ = std::move(deferred);
  flush_problems();
}

bool Input::sanitize_position(Vec2& p, const char* what) {
  // This must come before the clamp, which would let NaN through.
  if (!is_finite(p)) {
    problem(Problem::BadPosition, std::string("A ") + what + " event with a non-finite position was dropped.");
    return false;
  }
  // This is the size at this point of the queue, so a ScreenSize event applied earlier in the
  // frame already counts. On an 800 x 600 screen (-5, 700) becomes (0, 600).
  Vec2 size = snapshot_.screen_size();
  Vec2 c{std::clamp(p.x, 0.0f, size.x), std::clamp(p.y, 0.0f, size.y)};
  if (c != p) {
    problem(Problem::Clamped, std::string("A ") + what + " position (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                                  ") outside the " + std::to_string(snapshot_.screen_width_) + " x " +
                                  std::to_string(snapshot_.screen_height_) + " screen was clamped onto it.");
    p = c;
  }
  return true;
}

// Edges come only from a change of held, so a repeated down adds nothing. The flags are not
// cleared here, so down then up in one frame leaves both set and held false.
void Input::set_edge(ButtonState& state, bool down) {
  if (down && !state.held) state.down = true;
  if (!down && state.held) state.up = true;
  state.held = down;
}

// A second bound key pressed while the first is held makes no new down edge, and letting go of one
// makes no up edge while the other holds. This runs after each button or key event, not once per
// frame, so that a press and release within one frame still gives both edges.
void Input::refresh_virtual_buttons() {
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const Binding& b = bindings_[i];
    bool held = b.direct;
    for (int k : b.keys) held = held || snapshot_.keys_[static_cast<size_t>(k)].held;
    for (int m : b.mouse_buttons) held = held || snapshot_.mouse_[static_cast<size_t>(m)].held;
    set_edge(snapshot_.buttons_[i].state, held);
  }
}

void Input::apply(const InputEvent& e, std::vector<InputEvent>& deferred, std::vector<int32_t>& deferred_ids) {
  InputSnapshot& s = snapshot_;
  switch (e.kind) {
    case InputEvent::Kind::Touch:
      apply_touch(e, deferred, deferred_ids);
      return;
    case InputEvent::Kind::MouseButton:
      if (e.id < 0 || e.id >= kMouseButtonCount) {
        problem(Problem::BadButton, "Mouse button " + std::to_string(e.id) + " does not exist (0..2); the event was dropped.");
        return;
      }
      set_edge(s.mouse_[static_cast<size_t>(e.id)], e.down);
      refresh_virtual_buttons();
      return;
    case InputEvent::Kind::MouseMove: {
      Vec2 p = e.position;
      if (!sanitize_position(p, "mouse move")) return;
      // The delta is measured to the clamped position: from x 790 on a screen 800 wide, a move to
      // 900 adds 10 times the scale, not 110. Several moves in a frame add up.
      s.mouse_delta_x_ += (p.x - s.mouse_position_.x) * mouse_axis_scale_;
      s.mouse_delta_y_ += (p.y - s.mouse_position_.y) * mouse_axis_scale_;
      s.mouse_position_ = p;
      return;
    }
    case InputEvent::Kind::Axis: {
      float* target = e.name == kAxisMouseX ? &s.mouse_delta_x_ : e.name == kAxisMouseY ? &s.mouse_delta_y_ : nullptr;
      if (!target) {
        problem(Problem::UnknownName, "Input axis \"" + e.name + "\" does not exist; the event was dropped.");
        return;
      }
      if (!std::isfinite(e.value)) {
        problem(Problem::BadValue, "A non-finite value for axis \"" + e.name + "\" was dropped.");
        return;
      }
      // The value and the running sum are both limited: 15000 becomes 10000 with a warning, while
      // two events of 8000 end at 10000 without one.
      float v = std::clamp(e.value, -kMaxAxisValue, kMaxAxisValue);
      if (v != e.value) problem(Problem::Clamped, "A value for axis \"" + e.name + "\" was clamped to +-" + std::to_string(kMaxAxisValue) + ".");
      *target = std::clamp(*target + v, -kMaxAxisValue, kMaxAxisValue);
      return;
    }
    case InputEvent::Kind::VirtualButton:
      for (size_t i = 0; i < s.buttons_.size(); ++i)
        if (s.buttons_[i].name == e.name) {
          bindings_[i].direct = e.down;
          refresh_virtual_buttons();
          return;
        }
      problem(Problem::UnknownName, "Virtual button \"" + e.name + "\" is not defined; the event was dropped.");
      return;
    case InputEvent::Kind::Key: {
      int k = key_index(e.name);
      if (k < 0) {
        problem(Problem::UnknownName, "\"" + e.name + "\" is not a key name; the event was dropped.");
        return;
      }
      set_edge(s.keys_[static_cast<size_t>(k)], e.down);
      refresh_virtual_buttons();
      return;
    }
    case InputEvent::Kind::ScreenSize:
      if (e.width < 1 || e.height < 1 || e.width > kMaxScreenSide || e.height > kMaxScreenSide) {
        problem(Problem::BadScreen, "A screen size of " + std::to_string(e.width) + " x " + std::to_string(e.height) +
                                        " pixels is outside 1.." + std::to_string(kMaxScreenSide) + "; the event was dropped.");
        return;
      }
      s.screen_width_ = e.width;
      s.screen_height_ = e.height;
      {
        Vec2 size = s.screen_size();
        // Pulls positions from the old screen onto the new one; this adds no mouse movement and
        // leaves touch phases alone.
        auto fit = [size](Vec2& p) { p = {std::clamp(p.x, 0.0f, size.x), std::clamp(p.y, 0.0f, size.y)}; };
        fit(s.mouse_position_);
        for (Touch& t : s.touches_) fit(t.position);
      }
      return;
  }
}

// Take Began, Ended and Began of one id pushed in one frame. The first frame applies the first
// Began and holds back the other two; the second shows Ended and holds back the last Began, as the
// lifted touch is still listed; the third begins the new touch.
void Input::apply_touch(const InputEvent& e, std::vector<InputEvent>& deferred, std::vector<int32_t>& deferred_ids) {
  auto defer = [&] {
    deferred.push_back(e);
    if (std::find(deferred_ids.begin(), deferred_ids.end(), e.id) == deferred_ids.end()) deferred_ids.push_back(e.id);
  };
  // Once one event of a finger waits for the next frame, the rest of that finger's events wait
  // behind it, so its events keep their order.
  if (std::find(deferred_ids.begin(), deferred_ids.end(), e.id) != deferred_ids.end()) return defer();
  Vec2 p = e.position;
  if (!sanitize_position(p, "touch")) return;

  auto& touches = snapshot_.touches_;
  auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == e.id; });
  bool lifted = it != touches.end() && (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled);
  const std::string which = "touch " + std::to_string(e.id);

  switch (e.phase) {
    case TouchPhase::Began:
      if (lifted) return defer();  // the same finger id again: a new touch on the next frame
      if (it != touches.end()) {
        problem(Problem::UnknownTouch, "A began event for " + which + ", which is already down, was dropped.");
        return;
      }
      // Touches that lifted this frame still count here, since they leave the list at the next
      // begin_frame.
      if (touches.size() >= kMaxTouches) {
        problem(Problem::TooManyTouches, "More than " + std::to_string(kMaxTouches) + " touches at once; " + which + " was dropped.");
        return;
      }
      touches.push_back({e.id, TouchPhase::Began, p});
      return;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (it == touches.end() || lifted) {
        problem(Problem::UnknownTouch, std::string("A ") + touch_phase_name(e.phase) + " event for " + which +
                                           ", which is not down, was dropped.");
        return;
      }
      it->position = p;
      // A touch that began this frame keeps the phase Began when it moves, so readers do not miss
      // that edge; only its position changes.
      if (e.phase == TouchPhase::Moved && it->phase == TouchPhase::Stationary) it->phase = TouchPhase::Moved;
      return;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      if (it == touches.end() || lifted) {
        problem(Problem::UnknownTouch, std::string("An ") + touch_phase_name(e.phase) + " event for " + which +
                                           ", which is not down, was dropped.");
        return;
      }
      // The held-back event finds the touch Stationary in the next frame and ends it then.
      if (it->phase == TouchPhase::Began) return defer();  // let this frame show the touch beginning
      it->phase = e.phase;
      it->position = p;
      return;
  }
}

// Keeps the first message of each kind and counts the rest. A clamped event is still applied, so
// it does not count as dropped.
void Input::problem(Problem kind, const std::string& message) {
  if (kind != Problem::Clamped) ++dropped_;
  ProblemCount& pc = problems_[static_cast<size_t>(kind)];
  if (pc.count++ == 0) pc.first = message;
}

void Input::flush_problems() {
  for (ProblemCount& pc : problems_) {
    if (pc.count == 0) continue;
    std::string line = pc.first;
    // Five problems of one kind give the first message followed by "(4 more like it this frame)".
    if (pc.count > 1) line += " (" + std::to_string(pc.count - 1) + " more like it this frame)";
    if (warning_sink_)
      warning_sink_(line);
    else
      log().warn("input", line);
    pc = {};
  }
}

}  // namespace ff
