#include "arena/billboard.h"

#include <array>
#include <bit>
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/fx/camera.h"
#include "platform/math/level_turn.h"
#include "platform/services/log.h"

namespace game {

// The turn that faces the way a camera looks, kept for the last direction seen (per engine).
struct Billboard::LastFacing {
  uint64_t number = 0;  // counts the directions seen, so a billboard knows the facing it last took
  // The camera whose forward was read last, and the change clock then: while neither it nor a
  // parent has changed since, its forward is the one below and is not worked out again.
  const ff::Transform* camera = nullptr;
  uint64_t camera_read_at = 0;
  ff::Vec3 forward;
  ff::Quat facing;
  // What a transform keeps when given the facing (unit_rotation), worked out once for every
  // billboard; a facing that is not finite has none and is set the checked way (which refuses it).
  bool finite = false;
  ff::Quat unit;
};

namespace {

// Equal to the last bit: a turn worked out again from these same bits gives the same bits.
bool same_bits(const ff::Quat& a, const ff::Quat& b) {
  return std::bit_cast<std::array<uint32_t, 4>>(a) == std::bit_cast<std::array<uint32_t, 4>>(b);
}

}  // namespace

void Billboard::describe(ff::TypeBuilder<Billboard>& t) { t.field("cam", &Billboard::cam); }

// The late walk asks ahead for a component's first lines; what the turn was last worked out
// from ends a line further on, so that end is named too (a health bar per enemy, each read
// every frame).
Billboard::Billboard() { set_walk_hint(reinterpret_cast<const char*>(&turned_to_) + sizeof(turned_to_) - 1); }

void Billboard::on_late_frame() {
  const ff::SceneObject* camera = cam.is_set() ? cam.get() : main_camera();
  if (!camera) {
    if (!warned_no_camera_) {
      warned_no_camera_ = true;
      ff::log().error("arena", "The billboard on '" + object().path() + "' has no camera to face: " +
                                   (cam.is_set() ? "its cam object is gone." : "cam is unset and the scene has no main camera."));
    }
    return;
  }
  // Facing the way the camera looks is the look at (position + camera forward) without the two
  // walks up the parents that finding the position takes (a health bar sits four levels deep).
  // Every billboard facing one camera turns the same way: the turn is worked out once per
  // direction the camera looks, not once per health bar, and that direction is read again only
  // once the camera (or a parent of it) has changed.
  if (!last_facing_) last_facing_ = &engine().class_wide<LastFacing>();
  LastFacing& last = *last_facing_;
  const ff::Transform& eye = camera->transform();
  if (last.camera != &eye || eye.moved_since(last.camera_read_at)) {
    const ff::Vec3 forward = eye.forward();
    if (last.number == 0 || !(last.forward == forward)) {
      const ff::Quat facing = ff::Quat::look_rotation(forward, ff::Vec3::up());
      const bool finite = ff::is_finite(facing);
      last = {last.number + 1, nullptr, 0, forward, facing, finite, finite ? ff::unit_rotation(facing) : facing};
    }
    last.camera = &eye;
    last.camera_read_at = ff::Transform::change_clock();
  }
  ff::Transform& t = transform();
  const ff::Transform* parent = t.parent();
  const ff::Quat parents_turn = parent ? parent->rotation() : ff::Quat::identity();
  if (turned_for_ == last.number && same_bits(parents_turn, parents_turn_) && same_bits(t.local_rotation(), turned_to_))
    return;
  // The parents' rotation just read is the one setting the facing would walk up for again.
  if (last.finite) t.set_rotation_under(parents_turn, last.unit);
  else t.set_rotation(last.facing);
  turned_for_ = last.number;
  parents_turn_ = parents_turn;
  turned_to_ = t.local_rotation();
}

// The main camera as found this frame, shared by every billboard of the engine: a wave of new
// health bars walks the scene once, not once each.
struct MainCameraOfFrame {
  uint64_t frame = 0;
  bool found = false;
  ff::Ref<ff::Camera> camera;
};

const ff::SceneObject* Billboard::main_camera() {
  ff::Camera* kept = main_.get();
  if (!kept || !kept->active_and_enabled()) {
    MainCameraOfFrame& shared = engine().class_wide<MainCameraOfFrame>();
    const bool this_frame = shared.found && shared.frame == engine().frame_count();
    ff::Camera* seen = this_frame ? shared.camera.get() : nullptr;
    if (!this_frame || (seen && !seen->active_and_enabled())) {
      seen = ff::Camera::main(engine());
      shared = {engine().frame_count(), true, seen};
    }
    kept = seen;
    main_ = kept;
  }
  return kept ? &kept->object() : nullptr;
}

}  // namespace game
