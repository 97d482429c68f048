/*
 * Plays a keyed clip as an offset layered on the object's local transform. play() and advance()
 * move the clock and pass it to apply_pose(), which interpolates the keys, takes off the pose
 * applied last and puts on the new one; stop() rewinds the clock and takes the pose off.
 * applied_offset_ and applied_rotation_ record what the transform currently carries, so they must
 * change together with it.
 */
#include "platform/fx/animation_player.h"
#include <cmath>
#include "platform/core/engine.h"
#include "platform/fx/fx_module.h"
#include "platform/math/functions.h"

namespace ff {

void AnimationKey::describe(RecordBuilder<AnimationKey>& r) {
  r.field("time", &AnimationKey::time);
  r.field("offset", &AnimationKey::offset);
  r.field("euler", &AnimationKey::euler);
}

void AnimationPlayer::describe(TypeBuilder<AnimationPlayer>& t) {
  t.field("clip", &AnimationPlayer::clip);
  t.field("clip_length", &AnimationPlayer::clip_length);
  t.field("looping", &AnimationPlayer::looping);
  t.field("play_on_enable", &AnimationPlayer::play_on_enable);
  t.field("keys", &AnimationPlayer::keys);
  t.state("playing", &AnimationPlayer::playing_);
  t.validate([](const AnimationPlayer& p, Validation& v) {
    if (!(p.clip_length > 0) || !std::isfinite(p.clip_length)) v.error("clip_length", "The clip length must be a positive number of seconds.");
    for (size_t i = 0; i < p.keys.size(); ++i) {
      const float k = p.keys[i].time;
      // The negated comparison makes a NaN time fail as well. Equal neighbouring times pass the
      // order check below.
      if (!(k >= 0 && k <= p.clip_length)) v.error("keys/" + std::to_string(i) + "/time", "A key's time must lie within the clip.");
      else if (i > 0 && !(k >= p.keys[i - 1].time)) v.error("keys/" + std::to_string(i) + "/time", "Keys must be in increasing time.");
      if (!is_finite(p.keys[i].offset) || !is_finite(p.keys[i].euler))
        v.error("keys/" + std::to_string(i), "A key's offset and angles must be finite.");
    }
  });
}

void AnimationPlayer::on_enable() {
  engine().service<FxModule>().animation_players().add(*this);
  if (play_on_enable) play();
}

void AnimationPlayer::on_disable() { stop(); }

void AnimationPlayer::play() {
  playing_ = true;
  time_ = 0;
  apply_pose(0);
}

void AnimationPlayer::stop() {
  playing_ = false;
  time_ = 0;
  remove_pose();
}

void AnimationPlayer::remove_pose() {
  Transform& tr = transform();
  if (applied_offset_ != Vec3{}) tr.set_local_position(tr.local_position() - applied_offset_);
  // The clip's rotation was multiplied on the right, so its inverse must go on the right too: (r *
  // a) * a⁻¹ gives back r.
  if (!(applied_rotation_ == Quat{})) tr.set_local_rotation(tr.local_rotation() * applied_rotation_.inverse());
  applied_offset_ = {};
  applied_rotation_ = {};
}

void AnimationPlayer::apply_pose(double t) {
  if (keys.empty()) return;
  Vec3 offset = keys.front().offset, euler = keys.front().euler;
  if (t >= keys.back().time) {
    offset = keys.back().offset;
    euler = keys.back().euler;
  } else {
    for (size_t i = 1; i < keys.size(); ++i) {
      if (t > keys[i].time) continue;
      const AnimationKey &a = keys[i - 1], &b = keys[i];
      float span = b.time - a.time;
      float s = span > 0 ? static_cast<float>((t - a.time) / span) : 1.0f;
      // Before the first key the fraction is negative and clamps to 0, holding that key's pose:
      // with keys at 1 and 3 s, t = 0.5 gives -0.25, then 0, while t = 2 gives 0.5.
      s = clamp01(s);
      offset = a.offset + (b.offset - a.offset) * s;
      euler = a.euler + (b.euler - a.euler) * s;
      break;
    }
  }
  // The old pose has to come off before the transform is read, or the offsets would add up step
  // after step.
  remove_pose();
  Transform& tr = transform();
  Quat rot = Quat::from_euler(euler);
  tr.set_local_position(tr.local_position() + offset);
  tr.set_local_rotation(tr.local_rotation() * rot);
  applied_offset_ = offset;
  applied_rotation_ = rot;
}

void AnimationPlayer::advance(float dt) {
  if (!playing_ || !(dt > 0)) return;
  time_ += dt;
  const double len = clip_length > 0 ? clip_length : 0;
  if (time_ >= len) {
    if (looping && len > 0) {
      // Keeps the overshoot so the loop doesn't drift: in a 1 s clip, 0.9 + 0.3 wraps to 0.2.
      time_ = std::fmod(time_, len);
    } else {
      time_ = len;
      apply_pose(len);
      playing_ = false;  // the clip ends on its last pose, which stays until stop()
      return;
    }
  }
  apply_pose(time_);
}

}  // namespace ff
