// ViewDrag: a drag with the primary mouse button pans this object against the pointer's motion
// in the world, so that the view follows the pointer.
//
// A press anchors the drag: the mouse's screen position and this object's world position.
// Every frame the button is held (the press frame included), the object is put at
//   anchor position - (world(current pointer) - world(pointer at the press))
// where both screen points are turned into world points by the main camera at the depth of the
// object's height at the press. With this on the main camera looking straight down onto the
// ground at height 0, the ground point that was under the pointer at the press stays under it.
// Pitfalls:
//  - The depth is the height at the press for the whole drag, even though the object moves.
//  - Mouse only; touches are ignored. `z` is designer-visible and has no effect.
//  - A held button with no press seen since the component started (held across the scene's
//    opening) is not a drag: there is no anchor yet, and using the zero anchor would throw the
//    view to the world's origin.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace game {

class ViewDrag final : public ff::Component {
 public:
  FF_COMPONENT(ViewDrag)
  static void describe(ff::TypeBuilder<ViewDrag>& t);

  // --- fields, in declared order ---
  ff::Vec3 hit_position;      // state: mouse screen position at the press; z = the conversion depth
  ff::Vec3 current_position;  // state: mouse screen position in this frame of the drag; z likewise
  ff::Vec3 camera_position;   // state: this object's world position at the press
  float z = 0;                // never read

  void on_frame() override;

 private:
  void LeftMouseDrag();
  bool anchored_ = false;  // a press has been seen
};

}  // namespace game
