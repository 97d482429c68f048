// SwipeTest: turns the swipes a Swipe detector reports into unit steps of a desired position
// on a grid: left/right along x, up/down along z.
//
// Every frame, in this order, each reported direction adds its step to desiredPosition:
// left (-1, 0, 0), right (1, 0, 0), up (0, 0, 1), down (0, 0, -1).
// Pitfall: nothing moves toward desiredPosition, and `player` is never read.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"
#include "prototypes/controllers/swipe.h"

namespace game {

class SwipeTest final : public ff::Component {
 public:
  FF_COMPONENT(SwipeTest)
  static void describe(ff::TypeBuilder<SwipeTest>& t);

  ff::Ref<Swipe> swipeControls;  // the detector read
  ff::ObjectRef player;          // never read

  ff::Vec3 desired_position() const { return desiredPosition; }

  void on_frame() override;

 private:
  ff::Vec3 desiredPosition;  // accumulated steps
};

}  // namespace game
