// PlayerMoves: a finger turns m_player at a rate proportional to its distance from where it
// came down, with the pitch held within -30..30 degrees.
//
// Drag step for one touch t over a time step dt:
//   began:  initTouch = t (the start record)
//   moved:  rotX -= (initTouch.y - t.y) * dt * rotSpeed * dir
//           rotY += (initTouch.x - t.x) * dt * rotSpeed * dir
//           rotX clamped to -30..30; m_player's world Euler angles = (rotX, rotY, 0)
//   ended:  initTouch cleared to all zeros; stationary and cancelled touches do nothing.
// The step runs every fixed step for each current touch (dt = the fixed step), and every frame
// for touch 0 when exactly one touch is present (dt = the frame time), so a single finger is
// applied once per frame and once per fixed step. Each frame, a primary mouse press writes
// "Mouse0" to the log.
// Pitfalls:
//  - A finger held still away from its start keeps turning the object.
//  - With two fingers, an ending touch clears the shared start record; a finger still moving
//    then measures from the screen origin until another touch begins.
//  - The start angles are m_player's world Euler angles, which the engine gives in 0..360;
//    the start pitch is taken as -180..180 so that a player tilted down keeps its tilt (350
//    read back would be clamped to 30 at the first drag step). origRot keeps the angles as
//    read; it and cam are never read afterwards.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/fx/camera.h"
#include "platform/input/input_snapshot.h"
#include "platform/math/vec.h"

namespace game {

class PlayerMoves final : public ff::Component {
 public:
  FF_COMPONENT(PlayerMoves)
  static void describe(ff::TypeBuilder<PlayerMoves>& t);

  static constexpr float kPitchLimit = 30.0f;

  // --- fields, in declared order ---
  ff::ObjectRef m_player;    // the object turned
  ff::Touch initTouch{};     // state: the last touch that began; all zeros after a touch ends
  ff::Ref<ff::Camera> cam;   // never read
  float rotX = 0;            // state: pitch applied to m_player
  float rotY = 0;            // state: yaw applied to m_player
  ff::Vec3 origRot;          // state: m_player's world Euler angles at start
  float rotSpeed = 0.5f;
  float dir = -1;

  void on_start() override;
  void on_fixed_step() override;  // the drag step for every current touch
  void on_frame() override { touchControl(); }

 private:
  void touchControl();
  void drag_step(const ff::Touch& t, float dt);
};

}  // namespace game
