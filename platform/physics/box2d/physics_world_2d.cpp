// PhysicsWorld2D on Box2D: one static body with one fixture per collider; ray casts through
// the library's tree, containment first.
#include "platform/physics/physics_world_2d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <functional>
#include <box2d/box2d.h>
#include "platform/core/errors.h"
#include "platform/physics/slot_reuse.h"

namespace ff {
namespace {

// Lower bound for half extents and radii. A scale of 0 on an axis would otherwise flatten the
// shape to nothing, and Box2D needs a polygon with some area.
constexpr float kSmallestSize = 1e-4f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Being noreturn lets get() end in a call to it without a return value.
[[noreturn]] void refuse(const std::string& what) { throw ContractError("Physics 2D: " + what); }

bool positive_finite(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

// Colliders live in numbered slots that are reused. A handle is a slot number plus the generation
// it was issued under, and it is good only while both match a live record.
struct PhysicsWorld2D::Impl {
  struct Record {
    // Raised each time the slot is vacated, so handles to the former collider stop matching once
    // the slot is used again.
    uint32_t generation = 1;
    bool alive = false;
    Collider2DDesc desc;
    // Owned by `world`, as the fixture is by its body; both pointers are null while the slot is
    // free.
    b2Body* body = nullptr;
    b2Fixture* fixture = nullptr;
  };

  b2World world{b2Vec2(0, 0)};
  std::vector<Record> records{Record{}};  // slot 0 unused
  std::vector<uint32_t> free_slots;
  size_t live = 0;

  // The bounds test comes before the indexing, so a handle with any index can be asked about. Use
  // this where a dead handle is acceptable and get() where it is a caller's error.
  Record* find(Collider2DHandle h) {
    if (h.index == 0 || h.index >= records.size()) return nullptr;
    Record& r = records[h.index];
    return r.alive && r.generation == h.generation ? &r : nullptr;
  }
  Record& get(Collider2DHandle h, const char* what) {
    if (Record* r = find(h)) return *r;
    refuse(std::string(what) + " was given a 2D collider handle that is empty or whose collider is gone.");
  }

  // Builds the fixture anew from r.desc, because scale is baked into the shape's geometry. The
  // description must be up to date and the body must exist before the call. CreateFixture clones
  // the shape, so the local shapes may go out of scope afterwards.
  void make_fixture(Record& r, uint32_t index) {
    if (r.fixture) r.body->DestroyFixture(r.fixture);
    const Collider2DDesc& d = r.desc;
    const float sx = std::abs(d.pose.scale.x), sy = std::abs(d.pose.scale.y);
    // The centre keeps the sign of the scale while the extents use its magnitude, so a mirrored
    // collider moves across its origin but keeps a positive size. Offset (1, 0), size (1, 1) and
    // scale (-2, 1) give centre (-2, 0) and half extents (1, 0.5).
    const b2Vec2 center(d.offset.x * d.pose.scale.x, d.offset.y * d.pose.scale.y);
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (d.kind == Shape2DKind::Box) {
      box.SetAsBox(std::max(d.size.x * sx * 0.5f, kSmallestSize), std::max(d.size.y * sy * 0.5f, kSmallestSize), center, 0);
      def.shape = &box;
    } else {
      // A circle cannot become an ellipse, so the larger axis scale wins: radius 0.5 under scale
      // (2, 3) becomes 1.5.
      circle.m_radius = std::max(d.radius * std::max(sx, sy), kSmallestSize);
      circle.m_p = center;
      def.shape = &circle;
    }
    def.isSensor = d.trigger;
    // The way back from a fixture to its record: the ray queries read the slot number from here.
    def.userData.pointer = index;
    r.fixture = r.body->CreateFixture(&def);
  }
};

// Runs before anything is stored, so a refused description leaves the world as it was. The layer
// range matters because raycast() shifts a mask by it.
static void check(const Collider2DDesc& d) {
  if (d.layer < 0 || d.layer >= kLayerCount) refuse("layer " + std::to_string(d.layer) + " is outside 0..31.");
  if (d.kind == Shape2DKind::Box && (!positive_finite(d.size.x) || !positive_finite(d.size.y)))
    refuse("a 2D box needs a positive, finite size.");
  if (d.kind == Shape2DKind::Circle && !positive_finite(d.radius)) refuse("a 2D circle needs a positive, finite radius.");
  if (!is_finite(d.offset) || !is_finite(d.pose.position) || !is_finite(d.pose.scale) || !std::isfinite(d.pose.angle))
    refuse("a 2D collider's offset and pose must be finite.");
}

PhysicsWorld2D::PhysicsWorld2D() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

Collider2DHandle PhysicsWorld2D::create(const Collider2DDesc& desc) {
  check(desc);
  Impl& w = *impl_;
  const uint32_t index = take_slot(w.free_slots, w.records, [&w] { w.records.emplace_back(); });
  // Taken only after take_slot(), since growing `records` can move every record and leave an
  // earlier reference dangling.
  Impl::Record& r = w.records[index];
  r.alive = true;
  r.desc = desc;
  b2BodyDef body;
  body.type = b2_staticBody;  // nothing is simulated; static bodies keep the tree cheapest
  body.position.Set(desc.pose.position.x, desc.pose.position.y);
  body.angle = desc.pose.angle * kDegToRad;
  r.body = w.world.CreateBody(&body);
  // A null fixture tells make_fixture() that there is nothing to destroy on this new body.
  r.fixture = nullptr;
  w.make_fixture(r, index);
  ++w.live;
  return {index, r.generation};
}

void PhysicsWorld2D::destroy(Collider2DHandle h) {
  Impl& w = *impl_;
  Impl::Record* r = w.find(h);
  // A dead or empty handle is ignored, so destroying a collider twice does nothing the second
  // time.
  if (!r) return;
  // Destroying the body destroys its fixture as well, so the record's pointers are just cleared.
  w.world.DestroyBody(r->body);
  r->body = nullptr;
  r->fixture = nullptr;
  r->alive = false;
  ++r->generation;
  w.free_slots.push_back(h.index);
  --w.live;
}

bool PhysicsWorld2D::valid(Collider2DHandle h) const { return impl_->find(h) != nullptr; }
size_t PhysicsWorld2D::size() const { return impl_->live; }

bool PhysicsWorld2D::set_pose(Collider2DHandle h, const Pose2D& pose) {
  Impl& w = *impl_;
  Impl::Record& r = w.get(h, "set_pose");
  // This can come before the finiteness test because the stored pose is always finite: a pose
  // holding a NaN or an infinity cannot equal it and goes on to be refused.
  if (pose == r.desc.pose) return false;
  if (!is_finite(pose.position) || !is_finite(pose.scale) || !std::isfinite(pose.angle))
    refuse("set_pose was given a pose that is not finite.");
  // Decided before the old pose is overwritten. A Box2D transform holds position and angle but no
  // scale, so only a change of scale needs a new fixture.
  const bool rescaled = !(pose.scale == r.desc.pose.scale);
  r.desc.pose = pose;
  r.body->SetTransform(b2Vec2(pose.position.x, pose.position.y), pose.angle * kDegToRad);
  if (rescaled) w.make_fixture(r, h.index);
  return true;
}

void PhysicsWorld2D::set_shape(Collider2DHandle h, const Collider2DDesc& desc) {
  Impl& w = *impl_;
  Impl::Record& r = w.get(h, "set_shape");
  Collider2DDesc d = desc;
  // The pose in `desc` is ignored and the current one kept. The check runs on the merged copy, so
  // a refusal leaves the record untouched.
  d.pose = r.desc.pose;
  check(d);
  r.desc = d;
  w.make_fixture(r, h.index);
}

std::optional<RayHit2D> PhysicsWorld2D::raycast(Vec2 origin, Vec2 direction, float max_distance,
                                                const QueryFilter& filter) const {
  Impl& w = *impl_;
  const Vec2 dir = normalize(direction);
  // An infinite max_distance is let through and given a finite length further down. The empty
  // world leaves here too.
  if (dir == Vec2{} || !is_finite(origin) || std::isnan(max_distance) || max_distance < 0 || w.live == 0)
    return std::nullopt;
  auto passes = [&](b2Fixture* f) {
    const Impl::Record& r = w.records[f->GetUserData().pointer];
    if (!(filter.layer_mask >> r.desc.layer & 1u)) return false;
    return !r.desc.trigger || filter.include_triggers;
  };

  // A shape under the origin is the first hit (lowest slot first, so the answer is repeatable).
  struct Containing final : b2QueryCallback {
    bool ReportFixture(b2Fixture* f) override {
      if (accept(f) && f->TestPoint(point)) {
        uint32_t slot = static_cast<uint32_t>(f->GetUserData().pointer);
        if (!found || slot < best) best = slot;
        found = true;
      }
      // Returning true continues the query; stopping at the first match would make the answer
      // depend on the tree's order instead of on the lowest slot.
      return true;
    }
    std::function<bool(b2Fixture*)> accept;
    b2Vec2 point;
    bool found = false;
    uint32_t best = 0;
  } containing;
  containing.accept = passes;
  containing.point = b2Vec2(origin.x, origin.y);
  b2AABB at;
  // A small box around the origin gathers candidates from the tree; TestPoint then decides
  // exactly.
  at.lowerBound = containing.point - b2Vec2(1e-4f, 1e-4f);
  at.upperBound = containing.point + b2Vec2(1e-4f, 1e-4f);
  w.world.QueryAABB(&containing, at);
  if (containing.found) {
    RayHit2D hit;
    hit.point = origin;
    // No surface was crossed, so the normal simply faces back along the ray.
    hit.normal = -dir;
    hit.collider = {containing.best, w.records[containing.best].generation};
    hit.user = w.records[containing.best].desc.user;
    return hit;
  }

  float length = max_distance;
  if (!std::isfinite(length)) {
    // Long enough to leave every shape there is behind, from wherever the ray starts.
    length = 1.0f;
    for (const Impl::Record& r : w.records)
      if (r.alive) {
        const b2AABB& box = r.fixture->GetAABB(0);
        // The distance to the farther side on each axis bounds the distance to the farthest
        // corner. From (0, 0), a box spanning x 3..5 and y -1..1 gives dx 5, dy 1 and a length of
        // about 6.1 with the extra 1.
        float dx = std::max(std::abs(box.lowerBound.x - origin.x), std::abs(box.upperBound.x - origin.x));
        float dy = std::max(std::abs(box.lowerBound.y - origin.y), std::abs(box.upperBound.y - origin.y));
        length = std::max(length, std::sqrt(dx * dx + dy * dy) + 1.0f);
      }
  }
  // A max_distance of 0 still gets the containment answer above, but Box2D's ray cast needs two
  // distinct end points.
  if (length <= 0) return std::nullopt;
  struct Nearest final : b2RayCastCallback {
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
      if (!accept(f)) return -1;  // skip it, go on
      fixture = f;
      point = p;
      normal = n;
      best = fraction;
      // The tree reports fixtures in no order of distance; since each accepted hit shortens the
      // ray, the last one recorded is the nearest.
      return fraction;  // clip the ray: only nearer hits from now on
    }
    std::function<bool(b2Fixture*)> accept;
    b2Fixture* fixture = nullptr;
    b2Vec2 point, normal;
    float best = 1;
  } nearest;
  nearest.accept = passes;
  const b2Vec2 from(origin.x, origin.y);
  const b2Vec2 to(origin.x + dir.x * length, origin.y + dir.y * length);
  w.world.RayCast(&nearest, from, to);
  if (!nearest.fixture) return std::nullopt;
  const uint32_t slot = static_cast<uint32_t>(nearest.fixture->GetUserData().pointer);
  RayHit2D hit;
  hit.point = {nearest.point.x, nearest.point.y};
  hit.normal = {nearest.normal.x, nearest.normal.y};
  // `dir` has unit length, so the fraction scales directly: 0.25 of a ray of length 10 is a
  // distance of 2.5.
  hit.distance = nearest.best * length;
  hit.collider = {slot, w.records[slot].generation};
  hit.user = w.records[slot].desc.user;
  return hit;
}

}  // namespace ff
