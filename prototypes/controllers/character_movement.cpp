/*
 * Turns a press and drag into a requested position that is stored in fields. Each frame
 * HandleTouchActions passes the input snapshot to the dispatcher, which calls the private Touch
 * handlers. A press that hits a collider opens the drag, movements update the target while it is
 * open, and a release or cancel closes it.
 */
#include "prototypes/controllers/character_movement.h"

#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/fx/camera.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace game {

void characterMovement::describe(ff::TypeBuilder<characterMovement>& t) {
  t.field("playerBody", &characterMovement::playerBody);
  t.field("m_bGameOver", &characterMovement::m_bGameOver);
  t.state("m_bMouseTracking", &characterMovement::m_bMouseTracking);
  t.state("m_bDragging", &characterMovement::m_bDragging);
  t.state("m_dragDisplacement", &characterMovement::m_dragDisplacement);
  t.state("m_playerTargetPosition", &characterMovement::m_playerTargetPosition);
  t.state("m_bPlayerForceAdded", &characterMovement::m_bPlayerForceAdded);
}

void characterMovement::HandleTouchActions() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  const ff::PointerHandlers handlers = ff::touch_handlers_of(*this);
  // The tracking flag is passed by address because it has to outlive this temporary dispatcher and
  // carry over to the next frame.
  ff::PointerDispatch(kPointerRules).dispatch(input, handlers, &m_bMouseTracking);
}

ff::Vec3 characterMovement::pointer_world(ff::Vec3 screen) const {
  const ff::Camera* camera = ff::Camera::main(engine());
  // The camera is looked up at each use, so a missing one shows up at a press or drag, not at
  // load.
  if (!camera) throw ff::ContractError("characterMovement on '" + object().path() + "' needs a main camera to place the pointer.");
  return camera->screen_to_world(screen);
}

void characterMovement::TouchDownAt(ff::Vec3 position) {
  const ff::Vec3 w = pointer_world(position);
  const auto hit = engine().service<ff::Physics>().raycast_2d({w.x, w.y}, {0, -1});
  if (!hit || !hit->object) return;
  const ff::Vec3 own = transform().position();
  m_bDragging = true;
  // This offset is added to later pointer points: with this object at (1, 1) and the hit one at
  // (3, 0) it is (2, -1), and a pointer at (5, 4) requests (7, 3).
  m_dragDisplacement = {hit->object_position.x - own.x, hit->object_position.y - own.y};
}

void characterMovement::TouchMovedAt(ff::Vec3 position) {
  // Tested before the conversion, so movement outside a drag needs no camera.
  if (!m_bDragging) return;
  const ff::Vec3 w = pointer_world(position);
  m_playerTargetPosition.x = w.x + m_dragDisplacement.x;
  m_playerTargetPosition.y = w.y + m_dragDisplacement.y;
  m_bPlayerForceAdded = true;
}

// Ending a drag keeps the last target and m_bPlayerForceAdded.
void characterMovement::TouchUpAt(ff::Vec3) { m_bDragging = false; }
void characterMovement::TouchCanceled(ff::Vec3) { m_bDragging = false; }

}  // namespace game
