// The camera-shake feedback player: play() shakes an object's local position for `duration`
// seconds, `amplitude` world units at first and fading to nothing, then leaves it where it was.
//
// The shake is an offset added on top of whatever else moves the object (each step removes the
// last offset and adds the new one), so a camera animation or a follow script keeps working
// during a shake. Playing again while shaking restarts the fade at full amplitude. The effects
// module advances shakes in step 7. `target` empty: the shake's own object (put the player on
// the camera, or point it at the camera).
// Pitfall: the offset is in the target's parent space (its local position), so a shake on a
// child of a scaled parent is scaled with it.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace ff {

class CameraShake final : public Component {
 public:
  FF_COMPONENT(CameraShake)
  static void describe(TypeBuilder<CameraShake>& t);

  // --- designer fields ---
  ObjectRef target;        // the object to shake; empty: this object
  float duration = 0.3f;   // seconds, > 0
  float amplitude = 0.2f;  // world units at the start, >= 0
  float frequency = 25;    // shakes per second, > 0

  void play();
  void stop();  // ends at once and restores the position
  bool is_playing() const { return playing_; }

  void advance(float dt);  // step 7, by the effects module

  void on_enable() override;
  void on_disable() override;

 private:
  SceneObject* shaken() const;
  void set_offset(Vec3 offset);

  bool playing_ = false;
  float time_ = 0;
  Vec3 applied_;
  ObjectRef applied_to_;
};

}  // namespace ff
