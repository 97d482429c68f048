// Pointer dispatch: turns the frame's pointer input into at most one call (or, by choice, a
// press and its release) of four handlers that the owning class writes itself: down, moved, up
// and canceled, each given the screen position as (x, y, 0).
//
// Contract, evaluated once per frame from the snapshot (call it from the owner's own per-frame
// routing routine; the helper keeps no state, the owner keeps its tracking flag):
//
//  Phone platforms (Android, iOS, Windows Phone): only touch 0 counts, by its phase.
//    no touch -> nothing;  Began -> down;  Moved -> moved;  Ended -> up;  Canceled -> canceled;
//    Stationary -> nothing. Other fingers are ignored. The tracking flag is never read or written.
//
//  Every other platform: the primary mouse button (rules.mouse_button), at the mouse position.
//    MouseRules::PressRelease (no tracking):
//      went down this frame -> down;  else went up this frame -> up.  Never moved.
//    MouseRules::Tracked (the owner's flag `tracking` says a press is being followed):
//      went down and not tracking -> down, then tracking = true;
//      else went up               -> up, tracking = false;
//      else tracking              -> moved.
//      A press that arrives while already tracking is not a press; the frame goes on to the
//      release and move tests.
//    A press and a release in the same frame: SameFrame::PressOnly (default) takes the press
//    only (the release test is skipped, so a tracked press keeps tracking); PressThenRelease
//    calls down and then up (tracking ends).
//
// The routing decision is a pure function (route) so it can be tested and traced without
// handlers; dispatch() routes and calls. Handlers may be empty (nothing is called for them).
// Pitfall: the platform is read anew every frame from the snapshot, so switching the platform
// between frames switches paths cleanly, but a tracking flag left set by the mouse path stays
// set until the mouse path clears it.
#pragma once
#include <functional>
#include "platform/input/input_snapshot.h"
#include "platform/math/vec.h"

namespace ff {

enum class PointerCall { None, Down, Moved, Up, Canceled };
const char* pointer_call_name(PointerCall call);

struct PointerRules {
  enum class MouseRules { PressRelease, Tracked };
  enum class SameFrame { PressOnly, PressThenRelease };
  MouseRules mouse = MouseRules::PressRelease;
  SameFrame same_frame = SameFrame::PressOnly;
  int mouse_button = 0;
};

// What one frame asks for: up to two calls, in order, at one position (z = 0).
struct PointerRoute {
  PointerCall first = PointerCall::None;
  PointerCall second = PointerCall::None;
  Vec3 position;
};

struct PointerHandlers {
  std::function<void(Vec3)> down, moved, up, canceled;
};

// The handlers of a class that names them TouchDownAt, TouchMovedAt, TouchUpAt and
// TouchCanceled, as the game's pointer-driven classes do. The owner must outlive the result.
template <class Owner>
PointerHandlers touch_handlers_of(Owner& owner) {
  return {
      .down = [&owner](Vec3 p) { owner.TouchDownAt(p); },
      .moved = [&owner](Vec3 p) { owner.TouchMovedAt(p); },
      .up = [&owner](Vec3 p) { owner.TouchUpAt(p); },
      .canceled = [&owner](Vec3 p) { owner.TouchCanceled(p); },
  };
}

class PointerDispatch {
 public:
  PointerDispatch() = default;
  explicit PointerDispatch(PointerRules rules) : rules_(rules) {}
  const PointerRules& rules() const { return rules_; }

  // Decides the frame's calls and updates *tracking as the contract says. `tracking` is
  // required for MouseRules::Tracked (ContractError when null) and ignored otherwise.
  PointerRoute route(const InputSnapshot& input, bool* tracking = nullptr) const;

  // route() and then the handlers, in order; on the mouse path *tracking takes its new value
  // after the handlers ran (the touch path leaves it to them). Returns the route taken.
  PointerRoute dispatch(const InputSnapshot& input, const PointerHandlers& handlers, bool* tracking = nullptr) const;

 private:
  PointerRules rules_;
};

}  // namespace ff
