/*
 * Moves an object by a fading sum of sines while remembering exactly what was added and to which
 * object. play() only arms the state; advance() works out a fresh offset from the elapsed time,
 * and set_offset() is the one place that touches a transform. stop() takes the same path with a
 * zero offset, so running out, being disabled and losing the target all undo the last
 * displacement.
 */
#include "platform/fx/camera_shake.h"
#include <cmath>
#include "platform/core/engine.h"
#include "platform/fx/fx_module.h"
#include "platform/math/functions.h"

namespace ff {

void CameraShake::describe(TypeBuilder<CameraShake>& t) {
  t.field("target", &CameraShake::target);
  t.field("duration", &CameraShake::duration);
  t.field("amplitude", &CameraShake::amplitude);
  t.field("frequency", &CameraShake::frequency);
  t.state("playing", &CameraShake::playing_);
  t.validate([](const CameraShake& s, Validation& v) {
    // The negated comparison also rejects NaN, for which every ordering test is false.
    if (!(s.duration > 0) || !std::isfinite(s.duration)) v.error("duration", "The shake duration must be a positive number of seconds.");
    if (!(s.amplitude >= 0) || !std::isfinite(s.amplitude)) v.error("amplitude", "The shake amplitude must be zero or more world units.");
    if (!(s.frequency > 0) || !std::isfinite(s.frequency)) v.error("frequency", "The shake frequency must be positive.");
  });
}

void CameraShake::on_enable() { engine().service<FxModule>().camera_shakes().add(*this); }

void CameraShake::on_disable() { stop(); }

SceneObject* CameraShake::shaken() const { return target.is_set() ? target.get() : &object(); }

void CameraShake::set_offset(Vec3 offset) {
  // Take the last offset off the object it was put on (the target may have changed since).
  if (SceneObject* was = applied_to_.get()) {
    Transform& t = was->transform();
    t.set_local_position(t.local_position() - applied_);
  }
  applied_ = {};
  // Forgotten before the early return below, so a zero offset or a lost target leaves nothing to
  // be subtracted a second time.
  applied_to_.reset();
  SceneObject* o = shaken();
  if (!o || offset == Vec3{}) return;
  Transform& t = o->transform();
  t.set_local_position(t.local_position() + offset);
  applied_ = offset;
  applied_to_ = ObjectRef(o);
}

void CameraShake::play() {
  playing_ = true;
  time_ = 0;
}

void CameraShake::stop() {
  playing_ = false;
  time_ = 0;
  set_offset({});
}

void CameraShake::advance(float dt) {
  if (!playing_ || !(dt > 0)) return;
  time_ += dt;
  // Stopping here also keeps a zero duration from reaching the division below.
  if (time_ >= duration || !shaken()) {
    stop();
    return;
  }
  // Three sines of unrelated frequencies per axis read as noise, and repeat exactly run to run.
  const float fade = 1 - time_ / duration;
  const float w = 2 * kPi * frequency * time_;
  Vec3 offset{std::sin(w) * 0.6f + std::sin(w * 2.31f + 1.3f) * 0.4f,
              std::sin(w * 1.17f + 2.1f) * 0.6f + std::sin(w * 2.73f + 0.4f) * 0.4f,
              std::sin(w * 0.93f + 4.2f) * 0.6f + std::sin(w * 2.07f + 3.3f) * 0.4f};
  // The weights 0.6 and 0.4 add up to 1, so each axis stays within amplitude * fade: with
  // amplitude 0.2, halfway through, within 0.1.
  set_offset(offset * (amplitude * fade));
}

}  // namespace ff
