// Billboard: keeps an object facing the same way as a camera, after every other per-frame
// update (so it sees where the camera and the object ended up this frame). The object's
// forward axis copies the camera's forward axis and its up stays as close to world up as it
// can, which keeps a world-space health bar flat toward the viewer and upright.
//
// Scene set-up: cam, the camera's object. Left unset, the billboard follows the scene's main
// camera (ff::Camera::main): templates (the enemy with its health bar) cannot name the scene's
// camera, and every billboard in the arena faces that one camera anyway.
//
// Pitfalls:
//  - cam unset and no main camera in the scene: nothing is turned, reported once (tag "arena").
//  - cam unset: the main camera found is kept, and looked up again (a walk of the whole scene,
//    shared by every billboard that looks in the same frame) only once it is gone or switched
//    off, so ten thousand health bars do not walk the scene every frame. A second camera that
//    becomes main while the first stays on is not followed.
//  - A camera looking straight down makes forward parallel to world up: the turn then keeps
//    the object's roll as the rotation library defines it (Quat::look_rotation).
//  - A frame in which the camera's facing and the turn of the object's parents are what they
//    were when the billboard last turned, and the object still holds that turn, sets nothing:
//    setting it again would give the same bits (most of a crowd's bars, whose enemies walk
//    straight at the avatar).
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {
class Camera;
}

namespace game {

class Billboard final : public ff::Component {
 public:
  FF_COMPONENT(Billboard)
  static void describe(ff::TypeBuilder<Billboard>& t);
  Billboard();

  ff::ObjectRef cam;  // the camera's object; unset: the main camera

  void on_late_frame() override;

 private:
  const ff::SceneObject* main_camera();  // the kept main camera's object, or null

  struct LastFacing;  // shared by the engine's billboards (billboard.cpp)

  ff::Ref<ff::Camera> main_;  // cam unset: the main camera last found
  LastFacing* last_facing_ = nullptr;  // the engine's, found once: it lives as long as the engine
  // What the last turn was worked out from and what it left in the object's local rotation.
  uint64_t turned_for_ = 0;  // the facing's number (LastFacing::number); 0: never turned
  ff::Quat parents_turn_;    // the parents' world rotation then
  ff::Quat turned_to_;       // the local rotation it gave
  bool warned_no_camera_ = false;
};

}  // namespace game
