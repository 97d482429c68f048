// World values are derived on demand through the parent chain (position, rotation, scale
// composed as translate * rotate * scale per level); nothing is cached, so a re-parent or a
// parent's move is seen at once. Levels without a turn or a scale (most holders and sets) are
// passed through without the quaternion work, which is most of a chase's cost otherwise.
#include "platform/core/transform.h"

#include <string>
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"
#include "platform/math/level_turn.h"

namespace ff {
namespace {

void require_finite(Vec3 v, const char* what) {
  if (!is_finite(v))
    throw ContractError(std::string("Tried to set a ") + what + " that is not a finite number.");
}

void require_finite(const Quat& q) {
  if (!is_finite(q)) throw ContractError("Tried to set a rotation that is not a finite number.");
}

Quat checked_rotation(Quat q) {
  require_finite(q);
  // Most rotations set are turns about up (walkers facing their way): the level form skips the
  // divisions of their zero components and gives the same bits.
  return unit_rotation(q);
}

bool unturned(const Quat& q) { return q == Quat::identity(); }
bool unscaled_one(const Vec3& s) { return s.x == 1 && s.y == 1 && s.z == 1; }

Vec3 scaled(Vec3 v, Vec3 s) { return {v.x * s.x, v.y * s.y, v.z * s.z}; }
float safe_div(float a, float b) { return b == 0 ? 0 : a / b; }
Vec3 unscaled(Vec3 v, Vec3 s) { return {safe_div(v.x, s.x), safe_div(v.y, s.y), safe_div(v.z, s.z)}; }


// The parents of a transform from the nearest up, gathered once so the world values can be
// composed top-down (rotation, inverse point) and bottom-up (point) without walking again.
// Deeper hierarchies than this (none in the game) fall back to the walking calls.
struct ParentChain {
  static constexpr int kMax = 32;
  const Transform* at[kMax];
  int size = 0;
  bool complete = true;
  explicit ParentChain(const Transform& t) {
    for (const Transform* p = t.parent(); p; p = p->parent()) {
      if (size == kMax) {
        complete = false;
        return;
      }
      at[size++] = p;
    }
  }
  // World rotation of at[i] (as Transform::rotation computes it).
  Quat rotation_of(int i) const {
    Quat r = at[size - 1]->local_rotation();
    for (int k = size - 2; k >= i; --k) {
      const Quat local = at[k]->local_rotation();
      if (unturned(r)) r = local;
      else if (!unturned(local)) r = normalize(r * local);
    }
    return r;
  }
};

// Parents that neither turn nor scale (a crowd's holders and sets): the general composition then
// only adds their positions, nearest first, and the world rotation is the local one. These fast
// forms give the general results bit for bit; a parent that turns or scales sends the call to
// the general form.
bool plain(const Transform& t) { return unturned(t.local_rotation()) && unscaled_one(t.local_scale()); }

Transform::PlacementRead made_read(const Transform::Placement& placement, int plain_depth) {
  Transform::PlacementRead read;
  read.reading = Transform::change_clock();
  read.plain_depth = plain_depth;
  read.placement = placement;
  return read;
}

}  // namespace

Transform::Placement Transform::placement() const {
  Vec3 p = local_position_;
  for (const Transform* t = parent_; t; t = t->parent_) {
    if (!plain(*t)) return general_placement();
    p = t->local_position_ + p;
  }
  return {p, local_rotation_};
}

Transform::Placement Transform::general_placement() const {
  const ParentChain chain(*this);
  if (!chain.complete) return {position(), rotation()};
  if (chain.size == 0) return {local_position_, local_rotation_};
  Vec3 p = local_position_;
  for (int i = 0; i < chain.size; ++i) {
    const Transform& t = *chain.at[i];
    const Vec3 s = unscaled_one(t.local_scale_) ? p : scaled(p, t.local_scale_);
    p = t.local_position_ + (unturned(t.local_rotation_) ? s : t.local_rotation_ * s);
  }
  const Quat above = chain.rotation_of(0);
  Quat r = local_rotation_;
  if (!unturned(above)) r = unturned(local_rotation_) ? above : normalize(above * local_rotation_);
  return {p, r};
}

void Transform::set_placement(Vec3 world_position, Quat world_rotation) {
  require_finite(world_position, "position");
  place(world_position, checked_rotation(world_rotation));
}

void Transform::set_placement_unit(Vec3 world_position, Quat unit) { checked_place(world_position, unit); }

void Transform::checked_place(Vec3 world_position, Quat unit) {
  require_finite(world_position, "position");
  require_finite(unit);
  place(world_position, unit);
}

Transform::PlacementRead Transform::general_read() const {
  Vec3 p = local_position_;
  int depth = 0;
  for (const Transform* t = parent_; t; t = t->parent_, ++depth) {
    if (!plain(*t)) return made_read(general_placement(), -1);
    p = t->local_position_ + p;
  }
  return made_read({p, local_rotation_}, depth <= kPlainDepth ? depth : -1);
}

Transform::PlacementRead Transform::learning_read(PlainParents& known) const {
  const PlacementRead read = read_placement();
  known.clock = read.plain_depth >= 0 ? clock_ : 0;
  known.parent = parent_;
  known.depth = read.plain_depth;
  const Transform* t = parent_;
  for (int i = 0; i < read.plain_depth; ++i, t = t->parent_) known.positions[i] = t->local_position_;
  return read;
}

void Transform::place(Vec3 world_position, Quat q) {
  const Transform* up[kPlainDepth];
  int depth = 0;
  const Transform* above_plain = parent_;
  for (; above_plain && depth < kPlainDepth && plain(*above_plain); above_plain = above_plain->parent_)
    up[depth++] = above_plain;
  if (!above_plain) {
    assign(local_rotation_, q);
    Vec3 p = world_position;
    while (depth > 0) p = p - up[--depth]->local_position_;
    assign(local_position_, p);
    return;
  }
  const ParentChain chain(*this);
  if (!chain.complete) {
    set_rotation(q);
    set_position(world_position);
    return;
  }
  if (chain.size == 0) {
    assign(local_rotation_, q);
    assign(local_position_, world_position);
    return;
  }
  const Quat above = chain.rotation_of(0);
  assign(local_rotation_, unturned(above) ? q : normalize(above.inverse() * q));
  Vec3 p = world_position;
  for (int i = chain.size - 1; i >= 0; --i) {
    const Transform& t = *chain.at[i];
    const Vec3 d = p - t.local_position_;
    const Vec3 r = unturned(t.local_rotation_) ? d : t.local_rotation_.inverse() * d;
    p = unscaled_one(t.local_scale_) ? r : unscaled(r, t.local_scale_);
  }
  assign(local_position_, p);
}

void Transform::set_local_position(Vec3 p) {
  require_finite(p, "position");
  assign(local_position_, p);
}

void Transform::set_local_rotation(Quat q) { assign(local_rotation_, checked_rotation(q)); }

void Transform::set_local_scale(Vec3 s) {
  require_finite(s, "scale");
  assign(local_scale_, s);
}

Vec3 Transform::position() const {
  const Transform* p = parent_;
  return p ? p->transform_point(local_position_) : local_position_;
}

Quat Transform::rotation() const {
  const Transform* p = parent_;
  if (!p) return local_rotation_;
  const Quat above = p->rotation();
  if (unturned(above)) return local_rotation_;
  return unturned(local_rotation_) ? above : normalize(above * local_rotation_);
}

Vec3 Transform::lossy_scale() const {
  const Transform* p = parent_;
  return p ? scaled(p->lossy_scale(), local_scale_) : local_scale_;
}

void Transform::set_position(Vec3 world) {
  require_finite(world, "position");
  const Transform* p = parent_;
  assign(local_position_, p ? p->inverse_transform_point(world) : world);
}

void Transform::set_rotation(Quat world) {
  Quat q = checked_rotation(world);
  const Transform* p = parent_;
  if (!p) {
    assign(local_rotation_, q);
    return;
  }
  const Quat above = p->rotation();
  assign(local_rotation_, unturned(above) ? q : normalize(above.inverse() * q));
}

void Transform::set_rotation_under(const Quat& parents, Quat unit) {
  require_finite(unit);
  assign(local_rotation_, unturned(parents) ? unit : normalize(parents.inverse() * unit));
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
  Vec3 dir = target - position();
  if (normalize(dir) == Vec3{}) return;  // looking at itself: keep the rotation it has
  set_rotation(Quat::look_rotation(dir, world_up));
}

void Transform::rotate_local(Vec3 degrees) {
  set_local_rotation(local_rotation_ * Quat::from_euler(degrees));
}

Vec3 Transform::transform_point(Vec3 local) const {
  const Vec3 s = unscaled_one(local_scale_) ? local : scaled(local, local_scale_);
  Vec3 in_parent = local_position_ + (unturned(local_rotation_) ? s : local_rotation_ * s);
  const Transform* p = parent_;
  return p ? p->transform_point(in_parent) : in_parent;
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
  const Transform* p = parent_;
  Vec3 in_parent = p ? p->inverse_transform_point(world) : world;
  const Vec3 d = in_parent - local_position_;
  const Vec3 r = unturned(local_rotation_) ? d : local_rotation_.inverse() * d;
  return unscaled_one(local_scale_) ? r : unscaled(r, local_scale_);
}

}  // namespace ff
