// Where an object is: local position, rotation and scale relative to its parent; world values
// derived through the parents. Setting a world value changes the local one so that the world
// value is what was set.
//
// Change stamps: every change of a local value (one that really changes it) and every re-parent
// takes a new stamp from one process-wide clock, so a system that follows objects (physics)
// keeps the clock's reading from when it last looked and asks moved_since(reading): still
// objects cost a walk up a few stamps instead of a recomputed pose. A moved parent needs no
// marking of its subtree: the walk up sees its stamp.
#pragma once
#include <cstdint>
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace ff {

class SceneObject;

// One cache line: a walk up the parents reads nothing else of an object.
class alignas(64) Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  Vec3 local_euler() const { return local_rotation_.euler(); }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat q);
  void set_local_euler(Vec3 degrees) { set_local_rotation(Quat::from_euler(degrees)); }
  void set_local_scale(Vec3 s);

  Vec3 position() const;  // world
  Quat rotation() const;  // world
  Vec3 euler() const { return rotation().euler(); }
  Vec3 lossy_scale() const;
  void set_position(Vec3 world);
  void set_rotation(Quat world);
  void set_euler(Vec3 degrees) { set_rotation(Quat::from_euler(degrees)); }
  // set_rotation(world) for a `unit` computed ahead as unit_rotation(world) (level_turn.h) of a
  // finite world, and `parents` the parents' world rotation as parent()->rotation() gives it
  // now (identity with no parent): the same bits, without walking up the parents again (a
  // billboard has just read their rotation to see whether it must turn at all).
  void set_rotation_under(const Quat& parents, Quat unit);

  // Both world values, and both set, with one walk up the parents instead of one each: the
  // same results, bit for bit, as the separate calls (a chasing crowd does this every frame).
  struct Placement {
    Vec3 position;
    Quat rotation;
  };
  Placement placement() const;
  void set_placement(Vec3 world_position, Quat world_rotation);  // as set_rotation, then set_position
  // set_placement(p, q) for a `unit` computed ahead as unit_rotation(q) (level_turn.h) of a
  // finite q: the same bits, without waiting here on the normalize's root and divisions (a
  // crowd's chase does those many at a time). A `unit` not so made is kept as given.
  void set_placement_unit(Vec3 world_position, Quat unit);

  // A read of placement() that keeps what setting it again needs (its mark): how many parents
  // stand above when none of them turns or scales (kPlainDepth at most; -1 otherwise) and the
  // change clock when read. place_after(mark, p, unit) is then set_placement_unit(p, unit), the
  // same bits and errors; when neither this transform nor a parent has changed since the read
  // (their stamps tell), it takes the parents as the read found them instead of checking each
  // again (a chasing crowd reads and sets every mover every frame). place_finite_after is
  // place_after for a p and unit the caller has found finite (the crowd's vector lanes test
  // eight movers' numbers at once): the same, without testing them again. place_if_unchanged
  // is its fast form alone: when nothing has changed since the read it sets and returns true,
  // else it sets nothing and returns false (it calls nothing and cannot fail).
  static constexpr int kPlainDepth = 4;  // deeper plain chains take the general form
  struct PlacementMark {
    uint64_t reading = 0;
    int plain_depth = -1;
  };
  struct PlacementRead : PlacementMark {
    Placement placement;
  };
  PlacementRead read_placement() const;
  // What reads of many transforms in a row keep of the plain parents the last of them found,
  // so that a read under the same parent, with the change clock where it was then (nothing
  // has changed anywhere since), takes them without checking or walking them again.
  struct PlainParents {
    const Transform* parent = nullptr;
    uint64_t clock = 0;  // 0: knows nothing (every transform made takes a stamp)
    int depth = 0;
    Vec3 positions[kPlainDepth];  // the parents' local positions, nearest first
  };
  PlacementRead read_placement(PlainParents& known) const;  // read_placement(), the same bits
  void place_after(const PlacementMark& read, Vec3 world_position, Quat unit);
  void place_finite_after(const PlacementMark& read, Vec3 world_position, Quat unit);
  bool place_if_unchanged(const PlacementMark& read, Vec3 world_position, const Quat& unit);

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  // Turns so that forward points at `target`, keeping `world_up` as up.
  void look_at(Vec3 target, Vec3 world_up = Vec3::up());
  // Rotates by Euler angles (degrees) about the object's own axes.
  void rotate_local(Vec3 degrees);
  void translate(Vec3 world_delta) { set_position(position() + world_delta); }

  Vec3 transform_point(Vec3 local) const;          // local → world
  Vec3 inverse_transform_point(Vec3 world) const;  // world → local

  SceneObject& object() const { return *owner_; }
  const Transform* parent() const { return parent_; }  // the parent object's, or null

  // The change clock now: a reading later than every stamp taken so far.
  static uint64_t change_clock() { return clock_; }
  // Whether this transform or one above it changed after `reading` (a change_clock() value).
  bool moved_since(uint64_t reading) const;

 private:
  friend class SceneObject;  // sets parent_; a re-parent moves the world pose without a local change
  Placement general_placement() const;  // placement() when a parent turns or scales
  PlacementRead general_read() const;   // read_placement() past the plain fast walk
  PlacementRead learning_read(PlainParents& known) const;  // read_placement(known) that misses
  void checked_place(Vec3 world_position, Quat unit);  // set_placement_unit's body
  bool plain_level() const {
    return local_rotation_ == Quat::identity() && local_scale_.x == 1 && local_scale_.y == 1 && local_scale_.z == 1;
  }
  static bool all_finite(const Vec3& v, const Quat& q) {
    const float f[7] = {v.x, v.y, v.z, q.x, q.y, q.z, q.w};
    return ff::all_finite(f, 7);
  }
  void place(Vec3 world_position, Quat unit);  // set_placement's body, the rotation normalized
  void stamp() { changed_at_ = ++clock_; }
  // Sets and stamps only a real change, so writing back the value an object already has (a
  // turn that has converged, a body at rest) leaves it still for the systems that follow it.
  template <class T>
  void assign(T& slot, const T& value) {
    if (slot == value) return;
    slot = value;
    stamp();
  }
  static inline uint64_t clock_ = 0;
  const Transform* parent_ = nullptr;  // follows the owner's parent (SceneObject keeps it)
  uint64_t changed_at_ = ++clock_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
  SceneObject* owner_;
};

// Inline: the physics pose pass asks it of every moving collider every fixed step.
inline bool Transform::moved_since(uint64_t reading) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t->changed_at_ > reading) return true;
  return false;
}

// Inline with their fast forms (parents that neither turn nor scale), as the chase pass reads
// and sets every mover every frame: built into its loops, the read's numbers go straight to
// where the pass keeps them, and the set waits on nothing but the stamps and its two stores.
inline Transform::PlacementRead Transform::read_placement() const {
  Vec3 p = local_position_;
  int depth = 0;
  for (const Transform* t = parent_; t; t = t->parent_, ++depth) {
    if (depth == kPlainDepth || !t->plain_level()) [[unlikely]]
      return general_read();
    p = t->local_position_ + p;
  }
  PlacementRead read;
  read.reading = clock_;
  read.plain_depth = depth;
  read.placement = {p, local_rotation_};
  return read;
}

inline Transform::PlacementRead Transform::read_placement(PlainParents& known) const {
  if (parent_ != known.parent || clock_ != known.clock) [[unlikely]]
    return learning_read(known);
  Vec3 p = local_position_;
  for (int i = 0; i < known.depth; ++i) p = known.positions[i] + p;
  PlacementRead read;
  read.reading = clock_;
  read.plain_depth = known.depth;
  read.placement = {p, local_rotation_};
  return read;
}

inline void Transform::place_after(const PlacementMark& read, Vec3 world_position, Quat unit) {
  if (all_finite(world_position, unit))
    place_finite_after(read, world_position, unit);
  else
    checked_place(world_position, unit);  // reports the number that is not finite
}

inline void Transform::place_finite_after(const PlacementMark& read, Vec3 world_position, Quat unit) {
  if (!place_if_unchanged(read, world_position, unit)) [[unlikely]]
    checked_place(world_position, unit);
}

inline bool Transform::place_if_unchanged(const PlacementMark& read, Vec3 world_position, const Quat& unit) {
  // Unchanged since the read: the same parents, still plain, in the same places (a re-parent
  // stamps the object re-parented, a change of a parent's turn, scale or place stamps it).
  const Transform* up[kPlainDepth];
  const int depth = read.plain_depth;
  bool same = depth >= 0 && changed_at_ <= read.reading;
  const Transform* t = parent_;
  for (int i = 0; same && i < depth; ++i, t = t->parent_) {
    same = t->changed_at_ <= read.reading;
    up[i] = t;
  }
  if (!same) [[unlikely]]
    return false;
  Vec3 p = world_position;
  for (int i = depth; i > 0;) p = p - up[--i]->local_position_;
  // assign() of the rotation, then of the position, with the clock moved once for both: the
  // same stamps.
  const bool turned = !components_equal(local_rotation_, unit), moved = !(local_position_ == p);
  if (turned) local_rotation_ = unit;
  if (moved) local_position_ = p;
  if (turned || moved) changed_at_ = clock_ += static_cast<uint64_t>(turned) + static_cast<uint64_t>(moved);
  return true;
}

}  // namespace ff
