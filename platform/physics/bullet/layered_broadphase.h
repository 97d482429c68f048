// The broadphase behind the 3D world: which colliders are near enough to be tested exactly.
//
// The library's own broadphases keep one tree of everything and pair whatever overlaps, then
// filter; a crowd bunched on one point then costs n^2 even when none of its members may meet.
// This one keeps one bounds tree per (layer, kind) and a moved collider queries only the trees
// whose kind and layer can meet it, so pairs that the rules exclude are never even visited:
// plain solids never pair with plain solids, static never with static, layers that do not meet
// never at all. Static trees are queried only by colliders that move, so a static collider
// costs nothing per step.
//
// A moving collider's bounds are "fat" (grown by a margin and by its last motion) so one that
// creeps does not touch its tree every step. A pair lives while the fat bounds overlap; its
// exact contact state is the world's business (world_contacts.cpp).
// Only solid pairs go into the library's pair table (its narrowphase, solver and islands need
// them there). A pair with a trigger on either side lives only in the two proxies' partner
// lists, with its touching bit beside it: the library never walks, hashes or dispatches it,
// and the world's contact pass reads it from the proxies that moved.
// Pitfall: every proxy's client object must carry a BodyTag as its user pointer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>
#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include "platform/physics/bullet/body_grid.h"
#include "platform/physics/bullet/tree_update.h"
#include "platform/physics/physics_types.h"

namespace ff::physics_detail {

enum class ProxyKind : uint8_t { StaticSolid, StaticTrigger, MovingSolid, MovingTrigger, Dynamic };
inline constexpr int kProxyKinds = 5;

// What the broadphase needs to know about a collider; the first base of the world's record.
struct BodyTag {
  ProxyKind kind = ProxyKind::MovingSolid;
  uint8_t layer = 0;
  uint32_t group = 0;
};

inline bool kind_is_trigger(ProxyKind k) {
  return k == ProxyKind::StaticTrigger || k == ProxyKind::MovingTrigger;
}
inline bool kind_is_static(ProxyKind k) {
  return k == ProxyKind::StaticSolid || k == ProxyKind::StaticTrigger;
}
constexpr uint32_t kind_bit(ProxyKind k) { return 1u << static_cast<uint32_t>(k); }
inline constexpr uint32_t kAllKinds = (1u << kProxyKinds) - 1;
inline constexpr uint32_t kSolidKinds =
    kind_bit(ProxyKind::StaticSolid) | kind_bit(ProxyKind::MovingSolid) | kind_bit(ProxyKind::Dynamic);
// Whether colliders of these kinds can ever report anything to each other or push each other.
bool kinds_meet(ProxyKind a, ProxyKind b);

struct Proxy;

// The collider's shape where it is now, kept beside its bounds (filled by the world) so the
// per-pair contact test reads one small record per side, not the library's objects. What a
// sphere needs comes first, so a sphere is read from one cache line.
struct ContactShape {
  // A sphere's whole record (its basis and box extents are never read).
  btVector3 origin{0, 0, 0};
  float radius = 0;        // sphere, capsule
  float half_segment = 0;  // capsule: half the distance between the cap centres
  ShapeKind kind = ShapeKind::Sphere;
  btMatrix3x3 basis = btMatrix3x3::getIdentity();
  btVector3 half_extents{0, 0, 0};  // box
  btTransform transform() const { return btTransform(basis, origin); }
};

// One end of a pair in a proxy's partner list; `mirror` is where the other end sits in the
// other proxy's list, so dropping a pair costs the same however crowded either side is (a
// trigger zone with thousands of visitors loses one without searching for it). Packed, so a
// proxy's count and first four partners share one cache line.
struct __attribute__((packed)) Partner {
  Proxy* other;
  uint32_t mirror;
  bool touching = false;  // trigger pairs: the shapes touch (kept by the world, on both ends)
  // The other's kind (fixed for a proxy's life), so a pass over the list passes over the pairs
  // it has no business with, or finds a dynamic partner, without a visit to the other proxy.
  ProxyKind kind = ProxyKind::MovingSolid;
};

// A proxy's partners: the first few inline (a mover is near a handful of things), the rest on
// the heap, so the contact pass over a mover reads no separate block in the common case. The
// count and the inline partners come first and fill one cache line.
class alignas(64) PartnerList {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Partner& operator[](size_t i) { return i < kInline ? inline_[i] : spill_[i - kInline]; }
  const Partner& operator[](size_t i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }
  void push_back(const Partner& p) {
    if (size_ < kInline)
      inline_[size_] = p;
    else
      spill_.push_back(p);
    ++size_;
  }
  void pop_back() {
    --size_;
    if (size_ >= kInline) spill_.pop_back();
  }

  struct Iterator {
    const PartnerList* list;
    size_t i;
    const Partner& operator*() const { return (*list)[i]; }
    Iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return i != o.i; }
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }

 private:
  static constexpr size_t kInline = 4;
  uint32_t size_ = 0;
  std::array<Partner, kInline> inline_{};
  std::vector<Partner> spill_;
};

struct Proxy : btBroadphaseProxy {
  // The library's proxy brings its own allocator, aligned to 16 bytes only, which would place
  // the cache-line fields below off their 64-byte boundary (undefined behaviour).
  static void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new[](size, align); }
  static void operator delete[](void* p, std::align_val_t align) noexcept { ::operator delete[](p, align); }
  // Read every step by the bounds upkeep and the contact pass, so kept together and first: a
  // moved sphere's kind, flags, leaf bounds, centre and radius share one cache line (the one
  // after the library's fields), its partners the next but one; a sphere never reads its
  // shape's basis and box extents, which lie between.
  alignas(64) ProxyKind kind = ProxyKind::MovingSolid;  // the tag's, kept here
  bool awake = false;   // a static or kinematic proxy moved or changed this step (the world sets it)
  bool queued = false;  // in the list of proxies to re-pair at the next step
  bool bodies_awake = false;  // a static or kinematic proxy's library object is active this step (the world sets it)
  // The library's m_uniqueId, kept on this line too: the contact pass orders two movers by their
  // ids, and a visit to each partner's first line for it cost a cache miss per pair.
  uint32_t id = 0;
  FatBounds fat;  // the leaf's bounds, without walking to the leaf (plain floats, see body_grid.h)
  ContactShape shape;
  PartnerList partners;  // the proxies it has a pair with
  btDbvtNode* leaf = nullptr;
  const BodyTag* tag = nullptr;
  uint32_t all_index = 0;  // slot in the broadphase's list of every proxy
  // Dynamic bodies and moving solids: the cells its leaf bounds cover in its grid, and its
  // member number there.
  GridRange grid;
  uint32_t grid_member = 0;
  uint16_t tree = 0;  // its tree (tree_index), read when its leaf is re-inserted or removed
};

static_assert(sizeof(Partner) * 4 + sizeof(uint32_t) <= 64, "a proxy's first four partners must share one line");

// The library's pair table, except that freeing the narrowphase state of a proxy's pairs (each
// removed body asks for it) reads the proxy's own partner list instead of every pair in the table.
class PairTable final : public btHashedOverlappingPairCache {
 public:
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

 private:
  std::vector<btBroadphasePair*> found_;
};

class LayeredBroadphase final : public btBroadphaseInterface {
 public:
  // Told about each trigger pair just before it is dropped, while both proxies still exist.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void trigger_pair_dropping(const Proxy& a, const Proxy& b, bool touching) = 0;
    // A static or kinematic collider that moved this step was just paired with a dynamic body.
    virtual void moving_collider_meets_body(Proxy& collider) = 0;
  };

  LayeredBroadphase();
  ~LayeredBroadphase() override;
  void set_listener(Listener* l) { listener_ = l; }
  // Which layers each layer meets (32 masks). Pairs that no longer meet are dropped at the next
  // step and every proxy looks for new partners.
  void set_layer_masks(const std::array<uint32_t, 32>& masks);
  bool pair_wanted(const Proxy& a, const Proxy& b) const;
  // The part of pair_wanted past the kinds: a's group and layer against b's.
  bool layers_and_groups_meet(const BodyTag& a, uint8_t b_layer, uint32_t b_group) const {
    if (a.group != 0 && a.group == b_group) return false;
    return (layer_masks_[a.layer] >> b_layer & 1u) && (layer_masks_[b_layer] >> a.layer & 1u);
  }

  // btBroadphaseInterface
  btBroadphaseProxy* createProxy(const btVector3& aabb_min, const btVector3& aabb_max, int shape_type,
                                 void* user, int group, int mask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabb_min, const btVector3& aabb_max,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabb_min, btVector3& aabb_max) const override;
  // What setAabb reads, asked for in stages a few bodies ahead of it (each stage reads what the
  // one before asked for): first the proxy's lines (its library bounds, its kind and fat bounds,
  // its leaf, tag and grid fields), then its leaf and tag, then the leaf's parent.
  static void prefetch_for_bounds(const btBroadphaseProxy* proxy);
  static void prefetch_leaf_for_bounds(const btBroadphaseProxy* proxy);
  static void prefetch_parent_for_bounds(const btBroadphaseProxy* proxy);
  // With the leaf: the grid cells a moved proxy leaves.
  void prefetch_cells_for_bounds(const btBroadphaseProxy* proxy) const {
    const auto* p = static_cast<const Proxy*>(proxy);
    if (const BodyGrid* grid = grid_of(p->kind)) grid->prefetch_cells(p->grid);
  }
  void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
               const btVector3& aabb_min = btVector3(0, 0, 0),
               const btVector3& aabb_max = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabb_min, const btVector3& aabb_max, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
  const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
  void getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const override;
  void printStats() override {}

  // Our own ray walk: only the trees of the layers in `layer_mask`, triggers only when asked.
  // The callback's ray fields (inverse direction, signs, lambda_max) must be set (set_ray).
  void ray_test(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                uint32_t layer_mask, bool include_triggers, const btVector3& aabb_min = btVector3(0, 0, 0),
                const btVector3& aabb_max = btVector3(0, 0, 0));
  // The same walk over the trees of the kinds in `kind_mask` (bits of kind_bit) only; trees are
  // visited kind by kind, layers in ascending order, as ray_test does.
  void ray_test_kinds(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                      uint32_t layer_mask, uint32_t kind_mask, const btVector3& aabb_min, const btVector3& aabb_max);
  // The walk behind the sweeps of fast bodies and short rays: ray_test_kinds with the swept
  // shape's bounds about the ray, except that moving solids and dynamic bodies are found through
  // their grids (the same candidates, met in another order) unless the ray covers many cells.
  // `skip` (the swept body's own proxy, which the callback would turn away) need not be handed
  // over from the grids.
  void sweep_test(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                  uint32_t layer_mask, uint32_t kind_mask, const btVector3& aabb_min, const btVector3& aabb_max,
                  const btBroadphaseProxy* skip = nullptr);
  // The ray fields of a callback for a ray from `from` to `to`, as the library sets them.
  static void set_ray(btBroadphaseRayCallback& callback, const btVector3& from, const btVector3& to);

  // Frees the cached narrowphase state of the proxy's pairs (after its shape changed), keeping
  // the pairs and their contact flags.
  void reset_pair_algorithms(btBroadphaseProxy& proxy, btDispatcher* dispatcher);

  // A re-inserted dynamic body finds its new partners among moving solids and dynamic bodies
  // through their grids (on by default; tests compare both ways).
  void set_partners_from_grids(bool on) { partners_from_grids_ = on; }

  size_t proxy_count() const { return proxy_count_; }
  size_t trigger_pair_count() const { return trigger_pairs_; }
  size_t touching_trigger_pair_count() const;

  // The touching bit of p's trigger pair with p.partners[i], on both ends.
  static void set_touching(Proxy& p, size_t i, bool touching) {
    Partner& e = p.partners[i];
    e.touching = touching;
    e.other->partners[e.mirror].touching = touching;
  }
  static bool is_trigger_pair(const Proxy& a, const Proxy& b) { return kind_is_trigger(a.kind) || kind_is_trigger(b.kind); }

 private:
  static int tree_index(const BodyTag& tag) { return tag.layer * kProxyKinds + static_cast<int>(tag.kind); }
  void queue(Proxy& p);
  void add_pair(Proxy& a, Proxy& b);
  void drop_pair(Proxy& p, size_t partner, btDispatcher* dispatcher);  // p's pair with p.partners[partner]
  static void erase_partner(Proxy& p, size_t i);  // keeps the mirrors of moved entries right
  void find_partners(Proxy& p);
  void drop_unwanted_pairs(btDispatcher* dispatcher);

  std::array<btDbvt, 32 * kProxyKinds> trees_;
  std::array<int, 32 * kProxyKinds> inserted_since_rebuild_{};
  std::array<uint32_t, kProxyKinds> layers_present_{};  // per kind: layers whose tree is not empty
  std::array<uint32_t, 32> layer_masks_{};
  PairTable pairs_;
  std::vector<Proxy*> queued_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
  std::vector<const btDbvtNode*> walk_stack_;  // find_partners' own
  std::vector<const Proxy*> known_;  // find_partners: a long partner list, sorted
  std::vector<Proxy*> newcomers_;    // find_partners: new partners found in a grid
  std::vector<const btDbvtNode*> up_a_, up_b_;  // find_partners: paths to the root
  bool partners_from_grids_ = true;
  // The new partners found in a grid, in the order the walks of the kind's trees would meet
  // them: tree by tree (layers ascending), each tree's leaves in its walk's order.
  void order_as_walks(std::vector<Proxy*>& found);
  Listener* listener_ = nullptr;
  btDispatcher* last_dispatcher_ = nullptr;
  int next_uid_ = 1;
  size_t proxy_count_ = 0;
  size_t trigger_pairs_ = 0;
  bool masks_changed_ = false;
  std::vector<Proxy*> all_;  // every live proxy, for re-pairing after a layer change
  // Every moving solid (a crowd's bodies, which every sweep and particle ray passes among) and
  // every dynamic proxy, under its leaf bounds.
  BodyGrid movers_, bodies_;
  BodyGrid* grid_of(ProxyKind k) {
    return k == ProxyKind::Dynamic ? &bodies_ : k == ProxyKind::MovingSolid ? &movers_ : nullptr;
  }
  const BodyGrid* grid_of(ProxyKind k) const { return const_cast<LayeredBroadphase*>(this)->grid_of(k); }

  // Proxies live side by side in fixed blocks (never moved), reused once freed, so the per-step
  // passes over a crowd walk dense memory instead of one scattered allocation per collider.
  static constexpr size_t kProxiesPerBlock = 256;
  Proxy* allocate_proxy();
  void free_proxy(Proxy* p);
  std::vector<std::unique_ptr<Proxy[]>> proxy_blocks_;
  size_t proxies_used_in_last_block_ = kProxiesPerBlock;
  std::vector<Proxy*> free_proxies_;
};

inline void LayeredBroadphase::prefetch_for_bounds(const btBroadphaseProxy* proxy) {
  const auto* p = static_cast<const Proxy*>(proxy);
  __builtin_prefetch(p);
  __builtin_prefetch(&p->kind);
  __builtin_prefetch(&p->leaf);
  __builtin_prefetch(&p->tree);
}
inline void LayeredBroadphase::prefetch_leaf_for_bounds(const btBroadphaseProxy* proxy) {
  const auto* p = static_cast<const Proxy*>(proxy);
  if (!p->leaf) return;
  prefetch_node(p->leaf);
  __builtin_prefetch(p->tag);
}
inline void LayeredBroadphase::prefetch_parent_for_bounds(const btBroadphaseProxy* proxy) {
  const auto* p = static_cast<const Proxy*>(proxy);
  if (p->leaf) prefetch_leaf_surroundings(p->leaf);
}

}  // namespace ff::physics_detail
