// Swipe: a per-frame swipe detector for touch and mouse. A press starts a drag; once the
// pointer is more than 125 pixels from the press, one swipe in one of four directions is
// reported for one frame and the drag ends.
//
// Every frame: the flags of the last frame are cleared; a mouse press (then a touch 0 begin)
// starts a drag at its position, a mouse release (or touch 0 ending or cancelled) ends it; while
// dragging, SwipeDelta is touch 0's position (or, with no touch, the held mouse's) minus the
// start; a delta longer than 125 pixels is a swipe: horizontal when |x| > |y|, else vertical (a
// tie is vertical), and the drag ends at once, with the start and delta back at (0, 0).
// A direction flag holds from the update that detects it to the start of the next, so a reader
// that runs once per frame sees each detection exactly once, whichever runs first, as long as
// that order stays the same from frame to frame.
// Pitfalls:
//  - A press seen by the mouse and the touch test in one frame starts from the touch position.
//  - While a touch is present, the delta measures the touch and ignores the mouse.
//  - Holding the pointer past the threshold after a swipe reports nothing more until the next
//    press.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace game {

class Swipe final : public ff::Component {
 public:
  FF_COMPONENT(Swipe)
  static void describe(ff::TypeBuilder<Swipe>& t);

  static constexpr float kSwipeDistance = 125.0f;  // pixels; a longer drag is a swipe

  ff::Vec2 SwipeDelta() const { return swipeDelta; }
  bool SwipeLeft() const { return swipeLeft; }
  bool SwipeRight() const { return swipeRight; }
  bool SwipeUp() const { return swipeUp; }
  bool SwipeDown() const { return swipeDown; }

  void on_frame() override;

 private:
  void Reset();
  void end_drag();  // isDraging = false, then Reset

  bool tap = false;        // from a press to the start of the next update
  bool swipeLeft = false;
  bool swipeRight = false;
  bool swipeUp = false;
  bool swipeDown = false;
  bool isDraging = false;
  ff::Vec2 startTouch;     // pointer position at the press
  ff::Vec2 swipeDelta;     // pointer minus startTouch while a drag is tracked
};

}  // namespace game
