/*
 * Decides which pointer handlers a frame calls, then calls them. route() reads touch 0 on phones
 * and one mouse button elsewhere, and yields up to two calls with one position. dispatch() runs it
 * on a copy of the caller's tracking flag, so handlers still see the old value while they run.
 */
#include "platform/input/pointer_dispatch.h"
#include "platform/core/errors.h"

namespace ff {

const char* pointer_call_name(PointerCall call) {
  switch (call) {
    case PointerCall::None: return "none";
    case PointerCall::Down: return "down";
    case PointerCall::Moved: return "moved";
    case PointerCall::Up: return "up";
    case PointerCall::Canceled: return "canceled";
  }
  return "?";
}

PointerRoute PointerDispatch::route(const InputSnapshot& input, bool* tracking) const {
  PointerRoute r;
  if (input.is_phone()) {
    if (input.touch_count() == 0) return r;
    const Touch& t = input.touch(0);
    r.position = {t.position.x, t.position.y, 0};
    switch (t.phase) {
      case TouchPhase::Began: r.first = PointerCall::Down; break;
      case TouchPhase::Moved: r.first = PointerCall::Moved; break;
      case TouchPhase::Ended: r.first = PointerCall::Up; break;
      case TouchPhase::Canceled: r.first = PointerCall::Canceled; break;
      // The route keeps the finger's position but asks for no call.
      case TouchPhase::Stationary: break;
    }
    return r;
  }

  const bool tracked = rules_.mouse == PointerRules::MouseRules::Tracked;
  // Tested after the phone branch, so a null flag is accepted there even under Tracked rules.
  if (tracked && !tracking) throw ContractError("Tracked pointer rules need the owner's tracking flag.");
  const ButtonState& b = input.mouse(rules_.mouse_button);
  const Vec2 m = input.mouse_position();
  r.position = {m.x, m.y, 0};
  const bool both = rules_.same_frame == PointerRules::SameFrame::PressThenRelease;

  // Under Tracked and PressOnly, a press and release in one frame give Down and leave *tracking
  // true, so the next quiet frame gives Moved. If *tracking was already true, the same input falls
  // through to the release branch and gives Up.
  if (b.down && !(tracked && *tracking)) {
    r.first = PointerCall::Down;
    if (tracked) *tracking = true;
    if (both && b.up) {
      r.second = PointerCall::Up;
      if (tracked) *tracking = false;
    }
  } else if (b.up) {
    r.first = PointerCall::Up;
    if (tracked) *tracking = false;
  } else if (tracked && *tracking) {
    r.first = PointerCall::Moved;
  }
  return r;
}

PointerRoute PointerDispatch::dispatch(const InputSnapshot& input, const PointerHandlers& handlers, bool* tracking) const {
  // The flag changes after the handlers ran, as "call the handler, then mark the press followed".
  bool flag = tracking ? *tracking : false;
  // Null is passed on as null, so route() can still reject Tracked rules without a flag.
  PointerRoute r = route(input, tracking ? &flag : nullptr);
  auto pick = [&handlers](PointerCall c) -> const std::function<void(Vec3)>& {
    // Static because pick returns a reference, which must stay valid after it returns.
    static const std::function<void(Vec3)> none;
    switch (c) {
      case PointerCall::Down: return handlers.down;
      case PointerCall::Moved: return handlers.moved;
      case PointerCall::Up: return handlers.up;
      case PointerCall::Canceled: return handlers.canceled;
      case PointerCall::None: break;
    }
    return none;
  };
  auto call = [&](PointerCall c) {
    // An empty std::function tests false, which skips both PointerCall::None and handlers the
    // owner left unset.
    if (const auto& h = pick(c)) h(r.position);
  };
  call(r.first);
  call(r.second);
  // The touch path owns no flag: a handler that sets the owner's flag itself (a press that
  // starts firing) keeps what it set.
  if (tracking && !input.is_phone()) *tracking = flag;
  return r;
}

}  // namespace ff
