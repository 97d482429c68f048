// Move: turns its object by one degree about its own y axis every frame. The spin is counted
// per frame, not per second: 60 degrees per second at 60 frames per second, faster at higher
// frame rates. Nothing happens before the first frame.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class Move final : public ff::Component {
 public:
  FF_COMPONENT(Move)
  static void describe(ff::TypeBuilder<Move>& t);

  static constexpr float kDegreesPerFrame = 1.0f;

  void on_frame() override;
};

}  // namespace game
