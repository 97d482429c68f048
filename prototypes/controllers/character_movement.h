// characterMovement: a press-and-drag on a 2D scene becomes a requested position for a body.
//
// A press whose 2D ray, cast from the pointer's world point straight down (along -y, with no
// length limit), meets a collider starts a drag and takes the hit object's offset from this
// object. While the pointer moves, m_playerTargetPosition.xy becomes the pointer's world point
// plus that offset and m_bPlayerForceAdded goes up. Nothing is moved here: the fields are the
// whole output, and no other component reads them (nor playerBody and m_bGameOver).
//
// Pointer routing (HandleTouchActions, every frame): phones follow touch 0 by its phase; every
// other platform follows the primary mouse button, tracked: a press while already tracking is
// no press, and a press and release in one frame count as the press only, so tracking (and
// moving) goes on until the next release.
// Pitfalls:
//  - Because the ray runs downward, a press above a collider starts a drag even where nothing
//    is under the pointer itself.
//  - A press that finds nothing leaves m_bDragging as it was.
//  - m_playerTargetPosition.z is never written; m_bPlayerForceAdded never goes back down.
//  - The pointer's world point comes from the main camera: an orthographic camera looking
//    along +z gives the expected plane; a perspective camera at depth 0 always gives its own
//    position.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/input/pointer_dispatch.h"
#include "platform/math/vec.h"

namespace game {

class characterMovement final : public ff::Component {
 public:
  FF_COMPONENT(characterMovement)
  static void describe(ff::TypeBuilder<characterMovement>& t);

  // --- fields, in declared order ---
  ff::ObjectRef playerBody;              // the body the drag is meant for; never read
  bool m_bGameOver = false;              // never read
  bool m_bMouseTracking = false;         // state: mouse path, from an accepted press to its release
  bool m_bDragging = false;              // state: from a press that found a collider to the release
  ff::Vec2 m_dragDisplacement;           // state: hit object minus this object, at the press
  ff::Vec3 m_playerTargetPosition;       // state: the requested position; z stays 0
  bool m_bPlayerForceAdded = false;      // state: set by the first drag movement, for good

  void on_frame() override { HandleTouchActions(); }

  static constexpr ff::PointerRules kPointerRules{.mouse = ff::PointerRules::MouseRules::Tracked,
                                                  .same_frame = ff::PointerRules::SameFrame::PressOnly,
                                                  .mouse_button = 0};

  // (The 2D contact notifications and the start step do nothing, so they are not overridden.)
 private:
  // The shared dispatcher calls this class's own four handlers, which stay private.
  friend ff::PointerHandlers ff::touch_handlers_of<characterMovement>(characterMovement&);

  void HandleTouchActions();
  void TouchDownAt(ff::Vec3 position);
  void TouchMovedAt(ff::Vec3 position);
  void TouchUpAt(ff::Vec3 position);
  void TouchCanceled(ff::Vec3 position);
  ff::Vec3 pointer_world(ff::Vec3 screen) const;
};

}  // namespace game
