/*
 * Turns the input snapshot into swipe flags that last one frame, in a fixed order: clear, take
 * presses and releases, measure, classify. Only isDraging and startTouch carry a drag from frame
 * to frame. A finished swipe and a release share end_drag, so both leave the same idle state.
 */
#include "prototypes/controllers/swipe.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace game {

void Swipe::describe(ff::TypeBuilder<Swipe>& t) {
  t.state("tap", &Swipe::tap);
  t.state("swipeLeft", &Swipe::swipeLeft);
  t.state("swipeRight", &Swipe::swipeRight);
  t.state("swipeUp", &Swipe::swipeUp);
  t.state("swipeDown", &Swipe::swipeDown);
  t.state("isDraging", &Swipe::isDraging);
  t.state("startTouch", &Swipe::startTouch);
  t.state("swipeDelta", &Swipe::swipeDelta);
}

void Swipe::Reset() {
  startTouch = {};
  swipeDelta = {};
}

void Swipe::end_drag() {
  isDraging = false;
  Reset();
}

void Swipe::on_frame() {
  tap = swipeLeft = swipeRight = swipeUp = swipeDown = false;
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();

  if (input.mouse_down(0)) {
    tap = true;
    isDraging = true;
    startTouch = input.mouse_position();
  } else if (input.mouse_up(0)) {
    end_drag();
  }

  const bool touching = input.touch_count() > 0;
  if (touching) {
    const ff::Touch& t = input.touch(0);
    if (t.phase == ff::TouchPhase::Began) {
      tap = true;
      isDraging = true;
      startTouch = t.position;
    } else if (t.phase == ff::TouchPhase::Ended || t.phase == ff::TouchPhase::Canceled) {
      end_drag();
    }
  }

  // Rebuilt from zero so that a drag with neither a touch nor a held button cannot pass the
  // threshold on an old delta.
  swipeDelta = {};
  if (isDraging) {
    if (touching) swipeDelta = input.touch(0).position - startTouch;
    else if (input.mouse_held(0)) swipeDelta = input.mouse_position() - startTouch;
  }

  if (swipeDelta.length() > kSwipeDistance) {
    // Example: (-100, 90) is about 134.5 pixels long, and 100 > 90, so swipeLeft is set.
    if (std::fabs(swipeDelta.x) > std::fabs(swipeDelta.y)) {
      if (swipeDelta.x < 0) swipeLeft = true;
      else swipeRight = true;
    } else {
      if (swipeDelta.y < 0) swipeDown = true;
      else swipeUp = true;
    }
    // This also zeroes swipeDelta, so a reader that sees a direction flag gets (0, 0) from
    // SwipeDelta.
    end_drag();
  }
}

}  // namespace game
