// Animation players: play one default clip, and can be switched on and off.
//
// The clip is `clip_length` seconds long and may carry keys: offsets of local position and
// Euler angles (degrees) at times in the clip, interpolated linearly. The offsets are applied
// on top of whatever else moves the object (each step removes the last offset and adds the new
// one). stop() and switching off remove them again; a non-looping clip that reaches its end
// keeps its last pose until then (end a wobble on a zero key to come back to rest).
// A clip without keys still plays for its length: the client uses `clip` and time() to show it.
//
// Switching on (enabling the component, or activating its object) plays the clip from the start
// when play_on_enable is set; switching off stops it. play() restarts it; a non-looping clip
// stops by itself at its end. The effects module advances players in step 7.
// Pitfall: is_playing() is false while the player is switched off, even if play() was called.
#pragma once
#include <string>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/quat.h"

namespace ff {

struct AnimationKey {
  float time = 0;      // seconds into the clip
  Vec3 offset;         // local position offset
  Vec3 euler;          // local rotation offset, degrees
  static void describe(RecordBuilder<AnimationKey>& r);
};

class AnimationPlayer final : public Component {
 public:
  FF_COMPONENT(AnimationPlayer)
  static void describe(TypeBuilder<AnimationPlayer>& t);

  // --- designer fields ---
  std::string clip;            // the clip's name, for the client
  float clip_length = 1;       // seconds, > 0
  bool looping = false;
  bool play_on_enable = true;
  std::vector<AnimationKey> keys;  // in increasing time, each within 0..clip_length

  void play();   // from the start
  void stop();   // removes the clip's offset
  bool is_playing() const { return playing_ && active_and_enabled(); }
  float time() const { return static_cast<float>(time_); }

  void advance(float dt);  // step 7, by the effects module

  void on_enable() override;
  void on_disable() override;

 private:
  void apply_pose(double t);
  void remove_pose();

  bool playing_ = false;
  double time_ = 0;
  Vec3 applied_offset_;
  Quat applied_rotation_;
};

}  // namespace ff
