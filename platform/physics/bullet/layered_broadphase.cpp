#include "platform/physics/bullet/layered_broadphase.h"

#include <algorithm>
#include <functional>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <LinearMath/btAabbUtil2.h>
#include "platform/core/prefetch.h"
#include "platform/physics/bullet/tree_rebuild.h"

namespace ff::physics_detail {
namespace {

// Fat bounds: grown by a fixed margin plus eight times the last motion in its direction, so a
// collider walking at a steady pace re-inserts itself (a walk down its tree and a search for
// partners) every fifty steps or so, not every step. A re-insertion walks a tree that deepens
// and spills out of the cache as the crowd grows, so doing it rarely is what keeps a big
// crowd's cost per walker near a small one's; the price, a pair or so more per walker, each
// one a cheap exact test, is the same at every size. Dynamic bodies keep a thinner margin:
// fast ones re-insert every step anyway, and each extra pair of theirs goes through the
// library's narrowphase. Static colliders are not grown: they do not move, and a fatter leaf
// only sends more rays and sweeps to their exact tests. The look ahead is capped: a fast
// projectile re-inserts itself every step anyway, and an uncapped box would pair it with
// everything along its next several steps.
constexpr btScalar kKinematicFatMargin = 1.5f;
constexpr btScalar kDynamicFatMargin = 0.5f;
constexpr btScalar kMotionLookahead = 8.0f;
constexpr btScalar kMostLookahead = 1.0f;

btVector3 lookahead(const btVector3& motion) {
  btVector3 ahead = motion * kMotionLookahead;
  for (int a = 0; a < 3; ++a) ahead[a] = std::clamp(ahead[a], -kMostLookahead, kMostLookahead);
  return ahead;
}

btScalar fat_margin(ProxyKind kind) {
  if (kind_is_static(kind)) return 0;
  return kind == ProxyKind::Dynamic ? kDynamicFatMargin : kKinematicFatMargin;
}

// The pair cache must not filter again: pairs reach it only through pair_wanted().
struct AcceptEveryPair final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return true; }
};
AcceptEveryPair g_accept_every_pair;

constexpr bool kMeet[kProxyKinds][kProxyKinds] = {
    //              SS     ST     MS     MT     D
    /* SS */ {false, false, false, true, true},
    /* ST */ {false, false, true, true, true},
    /* MS */ {false, true, false, true, true},
    /* MT */ {true, true, true, true, true},
    /* D  */ {true, true, true, true, true},
};

struct LeafToRay final : btDbvt::ICollide {
  explicit LeafToRay(btBroadphaseRayCallback& cb) : callback(cb) {}
  void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
  btBroadphaseRayCallback& callback;
};

struct LeafToAabb final : btDbvt::ICollide {
  explicit LeafToAabb(btBroadphaseAabbCallback& cb) : callback(cb) {}
  void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
  btBroadphaseAabbCallback& callback;
};

}  // namespace

void PairTable::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  const auto& p = static_cast<const Proxy&>(*proxy);
  found_.clear();
  for (const Partner& e : p.partners)
    if (!LayeredBroadphase::is_trigger_pair(p, *e.other))
      if (btBroadphasePair* pair = findPair(proxy, e.other)) found_.push_back(pair);
  // The library frees them in the table's order, which decides where each freed contact
  // manifold's slot is filled from in the dispatcher's list, and so the solver's order: keep it.
  std::sort(found_.begin(), found_.end());
  for (btBroadphasePair* pair : found_) cleanOverlappingPair(*pair, dispatcher);
}

bool kinds_meet(ProxyKind a, ProxyKind b) { return kMeet[static_cast<int>(a)][static_cast<int>(b)]; }

LayeredBroadphase::LayeredBroadphase() {
  layer_masks_.fill(0xFFFFFFFFu);
  pairs_.setOverlapFilterCallback(&g_accept_every_pair);
}

LayeredBroadphase::~LayeredBroadphase() = default;  // the blocks take every proxy with them

Proxy* LayeredBroadphase::allocate_proxy() {
  if (!free_proxies_.empty()) {
    Proxy* p = free_proxies_.back();
    free_proxies_.pop_back();
    return p;
  }
  if (proxies_used_in_last_block_ == kProxiesPerBlock) {
    proxy_blocks_.push_back(std::make_unique<Proxy[]>(kProxiesPerBlock));
    proxies_used_in_last_block_ = 0;
  }
  return &proxy_blocks_.back()[proxies_used_in_last_block_++];
}

void LayeredBroadphase::free_proxy(Proxy* p) {
  *p = Proxy();  // fresh fields (and no partner storage kept) for whoever takes it next
  free_proxies_.push_back(p);
}

void LayeredBroadphase::set_layer_masks(const std::array<uint32_t, 32>& masks) {
  layer_masks_ = masks;
  for (Proxy* p : all_) {
    p->m_collisionFilterMask = static_cast<int>(layer_masks_[p->tag->layer]);
    queue(*p);
  }
  masks_changed_ = true;
}

bool LayeredBroadphase::pair_wanted(const Proxy& a, const Proxy& b) const {
  if (&a == &b || !kinds_meet(a.tag->kind, b.tag->kind)) return false;
  return layers_and_groups_meet(*a.tag, b.tag->layer, b.tag->group);
}

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabb_min, const btVector3& aabb_max, int /*shape_type*/,
                                                  void* user, int group, int mask, btDispatcher* dispatcher) {
  auto* object = static_cast<btCollisionObject*>(user);
  Proxy* p = allocate_proxy();
  p->m_clientObject = user;
  p->m_collisionFilterGroup = group;
  p->m_collisionFilterMask = mask;
  p->m_uniqueId = next_uid_++;
  p->id = static_cast<uint32_t>(p->m_uniqueId);
  p->m_aabbMin = aabb_min;
  p->m_aabbMax = aabb_max;
  p->tag = static_cast<const BodyTag*>(object->getUserPointer());
  p->tree = static_cast<uint16_t>(tree_index(*p->tag));
  p->kind = p->tag->kind;
  btDbvtVolume fat = btDbvtVolume::FromMM(aabb_min, aabb_max);
  const btScalar margin = fat_margin(p->kind);
  fat.Expand(btVector3(margin, margin, margin));
  p->leaf = trees_[p->tree].insert(fat, p);
  p->fat.set(fat.Mins(), fat.Maxs());
  if (BodyGrid* grid = grid_of(p->kind)) {
    p->grid = BodyGrid::range_of(fat.Mins(), fat.Maxs());
    p->grid_member = grid->insert(*p, user, p->tag->layer, p->grid, p->fat, p->tag->group);
  }
  ++inserted_since_rebuild_[p->tree];
  layers_present_[static_cast<int>(p->tag->kind)] |= 1u << p->tag->layer;
  p->all_index = static_cast<uint32_t>(all_.size());
  all_.push_back(p);
  ++proxy_count_;
  last_dispatcher_ = dispatcher;
  queue(*p);
  return p;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  auto* p = static_cast<Proxy*>(proxy);
  while (!p->partners.empty()) drop_pair(*p, p->partners.size() - 1, dispatcher);
  if (BodyGrid* grid = grid_of(p->kind)) grid->remove(p->grid_member, p->grid);
  btDbvt& tree = trees_[p->tree];
  tree.remove(p->leaf);
  if (tree.empty()) layers_present_[static_cast<int>(p->tag->kind)] &= ~(1u << p->tag->layer);
  if (p->queued) {
    for (Proxy*& q : queued_)
      if (q == p) {
        q = queued_.back();
        queued_.pop_back();
        break;
      }
  }
  all_[p->all_index] = all_.back();
  all_[p->all_index]->all_index = p->all_index;
  all_.pop_back();
  --proxy_count_;
  free_proxy(p);
}

void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabb_min, const btVector3& aabb_max,
                                btDispatcher* dispatcher) {
  auto* p = static_cast<Proxy*>(proxy);
  btVector3 motion = aabb_min - p->m_aabbMin;
  p->m_aabbMin = aabb_min;
  p->m_aabbMax = aabb_max;
  last_dispatcher_ = dispatcher;
  // Still inside its fat bounds (most steps of most movers): the tree is not touched.
  if (p->fat.contains(aabb_min, aabb_max)) return;
  btDbvtVolume tight = btDbvtVolume::FromMM(aabb_min, aabb_max);
  move_leaf(trees_[p->tree], p->leaf, tight, lookahead(motion), fat_margin(p->kind));
  p->fat.set(p->leaf->volume.Mins(), p->leaf->volume.Maxs());
  if (BodyGrid* grid = grid_of(p->kind)) {
    const GridRange cells = BodyGrid::range_of(p->leaf->volume.Mins(), p->leaf->volume.Maxs());
    grid->move(p->grid_member, p->tag->layer, p->grid, cells, p->fat);
    p->grid = cells;
  }
  queue(*p);
}

void LayeredBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabb_min, btVector3& aabb_max) const {
  aabb_min = proxy->m_aabbMin;
  aabb_max = proxy->m_aabbMax;
}

void LayeredBroadphase::queue(Proxy& p) {
  if (p.queued) return;
  p.queued = true;
  queued_.push_back(&p);
}

// The caller knows the pair is new (find_partners looks in the partner list first).
void LayeredBroadphase::add_pair(Proxy& a, Proxy& b) {
  if (is_trigger_pair(a, b)) {
    ++trigger_pairs_;
  } else {
    pairs_.addOverlappingPair(&a, &b);
    if (listener_) {
      if (a.kind == ProxyKind::Dynamic && b.kind != ProxyKind::Dynamic && b.awake) listener_->moving_collider_meets_body(b);
      if (b.kind == ProxyKind::Dynamic && a.kind != ProxyKind::Dynamic && a.awake) listener_->moving_collider_meets_body(a);
    }
  }
  a.partners.push_back({&b, static_cast<uint32_t>(b.partners.size()), false, b.kind});
  b.partners.push_back({&a, static_cast<uint32_t>(a.partners.size() - 1), false, a.kind});
}

size_t LayeredBroadphase::touching_trigger_pair_count() const {
  size_t ends = 0;
  for (const Proxy* p : all_)
    for (const Partner& e : p->partners) ends += e.touching;
  return ends / 2;
}

void LayeredBroadphase::erase_partner(Proxy& p, size_t i) {
  const size_t last = p.partners.size() - 1;
  if (i != last) {
    p.partners[i] = p.partners[last];
    const Partner& moved = p.partners[i];
    moved.other->partners[moved.mirror].mirror = static_cast<uint32_t>(i);
  }
  p.partners.pop_back();
}

void LayeredBroadphase::drop_pair(Proxy& p, size_t partner, btDispatcher* dispatcher) {
  Proxy& q = *p.partners[partner].other;
  if (is_trigger_pair(p, q)) {
    --trigger_pairs_;
    if (listener_) listener_->trigger_pair_dropping(p, q, p.partners[partner].touching);
  } else {
    pairs_.removeOverlappingPair(&p, &q, dispatcher);
  }
  erase_partner(q, p.partners[partner].mirror);  // may re-point p's entries' mirrors, never move them
  erase_partner(p, partner);
}

void LayeredBroadphase::reset_pair_algorithms(btBroadphaseProxy& proxy, btDispatcher* dispatcher) {
  auto& p = static_cast<Proxy&>(proxy);
  for (const Partner& q : p.partners) {
    if (is_trigger_pair(p, *q.other)) continue;  // no narrowphase state to free
    if (btBroadphasePair* pair = pairs_.findPair(&p, q.other)) pairs_.cleanOverlappingPair(*pair, dispatcher);
  }
}

void LayeredBroadphase::find_partners(Proxy& p) {
  // Most of what a re-inserted proxy finds it already had: its own list answers that without a
  // lookup in the pair table. A short list is scanned; a long one (a crowd's member among its
  // neighbours, a zone full of visitors) is looked up in a sorted copy, taken before the walks
  // add to it (a walk meets each proxy once, so what it adds is never met again).
  constexpr size_t kScanned = 8;
  const bool sorted = p.partners.size() > kScanned;
  if (sorted) {
    known_.clear();
    for (const Partner& e : p.partners) known_.push_back(e.other);
    std::sort(known_.begin(), known_.end(), std::less<const Proxy*>());
  }
  auto is_known = [this, &p, sorted](const Proxy& other) {
    if (sorted) return std::binary_search(known_.begin(), known_.end(), &other, std::less<const Proxy*>());
    for (const Partner& known : p.partners)
      if (known.other == &other) return true;
    return false;
  };
  auto collect = [this, &p, &is_known](Proxy& other) {
    if (!is_known(other) && pair_wanted(p, other)) add_pair(p, other);
  };
  const uint32_t layers = layer_masks_[p.tag->layer];
  // A bullet leaves its fat bounds nearly every step, and walking the crowd's tree and the
  // other bullets' for it waits on one scattered node after another. The grids of those kinds
  // hold the very leaves (under the bounds their trees hold), and the few cells about a bullet
  // name those its bounds overlap: the same leaves a walk would meet, put in its order.
  const bool from_grids = partners_from_grids_ && p.kind == ProxyKind::Dynamic && BodyGrid::few_cells(p.grid);
  for (int kind = 0; kind < kProxyKinds; ++kind) {
    if (!kinds_meet(p.tag->kind, static_cast<ProxyKind>(kind))) continue;
    const uint32_t present = layers & layers_present_[kind];
    if (!present) continue;
    const BodyGrid* grid = from_grids ? grid_of(static_cast<ProxyKind>(kind)) : nullptr;
    if (grid && grid->never_held_nan() && grid->complete()) {
      newcomers_.clear();
      const btDbvtVolume& volume = p.leaf->volume;
      // A bullet among a crowd bunched in its cells walks the tree instead, which passes over
      // most of the crowd a node at a time.
      constexpr uint32_t kMostEntries = 32;
      const bool listed = grid->for_each_in_few(p.grid, present, kMostEntries, [&](const BodyGrid::Member& m) {
        const btDbvtVolume leaf = btDbvtVolume::FromMM(btVector3(m.fat.lo[0], m.fat.lo[1], m.fat.lo[2]),
                                                       btVector3(m.fat.hi[0], m.fat.hi[1], m.fat.hi[2]));
        if (!Intersect(leaf, volume)) return;  // the walk's own test of a leaf
        // pair_wanted(p, other) from the grid's copies: every member is of the grid's kind, which
        // p's kind meets (the loop's test).
        Proxy& other = *m.proxy;
        if (&other != &p && layers_and_groups_meet(*p.tag, m.layer, m.group) && !is_known(other))
          newcomers_.push_back(&other);
      });
      if (listed) {
        order_as_walks(newcomers_);
        for (Proxy* other : newcomers_) add_pair(p, *other);
        continue;
      }
    }
    for (uint32_t bits = present; bits; bits &= bits - 1) {
      int layer = __builtin_ctz(bits);
      walk_overlapping(trees_[layer * kProxyKinds + kind], p.leaf->volume, walk_stack_,
                       [&](const btDbvtNode* leaf) { collect(*static_cast<Proxy*>(leaf->data)); });
    }
  }
}

void LayeredBroadphase::order_as_walks(std::vector<Proxy*>& found) {
  if (found.size() < 2) return;
  // A walk takes an overlapping node's second child's side before its first, so of two leaves
  // it meets first the one under the second child where their paths to the root part. The two
  // paths are climbed a node at a time each, until one reaches a node the other passed: leaves
  // found together lie near each other, and their paths mostly part far below the root, so
  // neither climb (a wait on memory per node) need go all the way up.
  auto walk_meets_first = [this](const Proxy* a, const Proxy* b) {
    if (a->tree != b->tree) return a->tree < b->tree;
    up_a_.assign(1, a->leaf);
    up_b_.assign(1, b->leaf);
    auto passed = [](const std::vector<const btDbvtNode*>& path, const btDbvtNode* n) {
      return static_cast<size_t>(std::find(path.begin(), path.end(), n) - path.begin());
    };
    for (;;) {
      if (const btDbvtNode* x = up_a_.back()->parent) {
        const size_t j = passed(up_b_, x);
        if (j < up_b_.size()) return x->childs[1] == up_a_.back();  // x parts them
        up_a_.push_back(x);
      }
      if (const btDbvtNode* y = up_b_.back()->parent) {
        const size_t j = passed(up_a_, y);
        if (j < up_a_.size()) return y->childs[1] == up_a_[j - 1];  // y parts them
        up_b_.push_back(y);
      }
    }
  };
  // Few are found at once (one or two): an insertion sort.
  for (size_t k = 1; k < found.size(); ++k)
    for (size_t m = k; m > 0 && walk_meets_first(found[m], found[m - 1]); --m) std::swap(found[m], found[m - 1]);
}

void LayeredBroadphase::drop_unwanted_pairs(btDispatcher* dispatcher) {
  for (Proxy* p : all_)
    for (size_t i = 0; i < p->partners.size();) {
      if (pair_wanted(*p, *p->partners[i].other))
        ++i;
      else
        drop_pair(*p, i, dispatcher);  // swaps another partner into slot i
    }
}

void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  last_dispatcher_ = dispatcher;
  if (masks_changed_) {
    drop_unwanted_pairs(dispatcher);
    masks_changed_ = false;
  }
  // Pairs can only end where fat bounds changed, so only the moved proxies' partners are checked.
  // The moved proxies and their partners lie scattered: a proxy's list is asked for a few
  // proxies ahead, then the fat bounds of its first partners (the rest are rare).
  constexpr size_t kListsAhead = 4, kPartnersAhead = 2;
  const size_t queued = queued_.size();
  for (size_t k = 0; k < queued; ++k) {
    if (k + kListsAhead < queued) {
      const Proxy* ahead = queued_[k + kListsAhead];
      __builtin_prefetch(&ahead->fat);
      __builtin_prefetch(&ahead->partners);
    }
    if (k + kPartnersAhead < queued) {
      const PartnerList& ahead = queued_[k + kPartnersAhead]->partners;
      for (size_t i = 0; i < std::min<size_t>(ahead.size(), 4); ++i) __builtin_prefetch(&ahead[i].other->fat);
    }
    Proxy* p = queued_[k];
    for (size_t i = 0; i < p->partners.size();) {
      const Proxy& q = *p->partners[i].other;
      if (p->fat.overlaps(q.fat)) {
        ++i;
      } else {
        drop_pair(*p, i, dispatcher);  // swaps another partner into slot i
      }
    }
  }
  for (size_t k = 0; k < queued; ++k) {
    if (k + kPartnersAhead < queued) {
      const Proxy* ahead = queued_[k + kPartnersAhead];
      __builtin_prefetch(ahead->tag);
      __builtin_prefetch(ahead->leaf);
      // A bullet looks its new partners up in the grids, in the cells its bounds cover.
      if (partners_from_grids_ && ahead->kind == ProxyKind::Dynamic) {
        movers_.prefetch_cells(ahead->grid);
        bodies_.prefetch_cells(ahead->grid);
      }
    }
    find_partners(*queued_[k]);
  }
  std::array<int, 32 * kProxyKinds> moved{};
  for (Proxy* p : queued_) {
    p->queued = false;
    ++moved[p->tree];
  }
  queued_.clear();
  for (size_t t = 0; t < trees_.size(); ++t) {
    if (moved[t] == 0) continue;
    btDbvt& tree = trees_[t];
    int& inserted = inserted_since_rebuild_[t];
    // Leaves inserted one by one make a poor tree; once half its leaves came that way (a scene
    // load at once, or a gun's bullets over a second or two) rebuild it whole, which pays for
    // itself in every ray and sweep that follows. Sooner costs more than it saves: with a
    // thousand bullets and a few dozen new ones a step, rebuilding at an eighth spent more on
    // rebuilds than the better tree saved. Otherwise a few re-insertions a step keep it in
    // shape (each one walks the tree, so not one per mover).
    if (inserted > 0 && tree.m_leaves >= 64 && inserted * 2 >= tree.m_leaves) {
      rebuild_tree(tree);
      inserted = 0;
    } else {
      tree.optimizeIncremental(1 + moved[t] / 64);
    }
  }
}

void LayeredBroadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                                const btVector3& aabb_min, const btVector3& aabb_max) {
  ray_test(from, to, callback, 0xFFFFFFFFu, true, aabb_min, aabb_max);
}

void LayeredBroadphase::ray_test(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                                 uint32_t layer_mask, bool include_triggers, const btVector3& aabb_min,
                                 const btVector3& aabb_max) {
  ray_test_kinds(from, to, callback, layer_mask, include_triggers ? kAllKinds : kSolidKinds, aabb_min, aabb_max);
}

void LayeredBroadphase::ray_test_kinds(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                                       uint32_t layer_mask, uint32_t kind_mask, const btVector3& aabb_min,
                                       const btVector3& aabb_max) {
  LeafToRay leaf_to_ray(callback);
  for (int kind = 0; kind < kProxyKinds; ++kind) {
    if (!(kind_mask >> kind & 1u)) continue;
    for (uint32_t bits = layer_mask & layers_present_[kind]; bits; bits &= bits - 1) {
      const btDbvt& tree = trees_[__builtin_ctz(bits) * kProxyKinds + kind];
      tree.rayTestInternal(tree.m_root, from, to, callback.m_rayDirectionInverse, callback.m_signs,
                           callback.m_lambda_max, aabb_min, aabb_max, stack_, leaf_to_ray);
    }
  }
}

void LayeredBroadphase::sweep_test(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                                   uint32_t layer_mask, uint32_t kind_mask, const btVector3& aabb_min,
                                   const btVector3& aabb_max, const btBroadphaseProxy* skip) {
  constexpr uint32_t kGridKinds = kind_bit(ProxyKind::MovingSolid) | kind_bit(ProxyKind::Dynamic);
  ray_test_kinds(from, to, callback, layer_mask, kind_mask & ~kGridKinds, aabb_min, aabb_max);
  uint32_t grid_kinds = 0;
  for (ProxyKind k : {ProxyKind::MovingSolid, ProxyKind::Dynamic})
    if ((kind_mask & kind_bit(k)) && (layer_mask & layers_present_[static_cast<int>(k)])) grid_kinds |= kind_bit(k);
  if (!grid_kinds) return;
  // Every leaf the ray test below accepts lies in the box the swept bounds cover (a hair wider
  // for rounding), so the cells of that box hold all of them.
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  btVector3 far = lo.absolute();
  far.setMax(hi.absolute());
  const btScalar slack = btScalar(0.01) + btScalar(1e-5) * far[far.maxAxis()];
  lo += aabb_min - btVector3(slack, slack, slack);
  hi += aabb_max + btVector3(slack, slack, slack);
  // Candidates go to the callback a few at a time, in the order found, after what it reads of
  // each (the proxy, the collision object's first lines, then its shape) was asked for: the
  // candidates lie scattered, and their waits on memory then overlap instead of adding up.
  constexpr size_t kBatch = 16;
  std::array<const BodyGrid::Member*, kBatch> batch;
  size_t found = 0;
  auto hand_over = [&] {
    for (size_t k = 0; k < found; ++k) {
      __builtin_prefetch(batch[k]->proxy);
      prefetch_lines(batch[k]->client, 5);
    }
    for (size_t k = 0; k < found; ++k)
      __builtin_prefetch(static_cast<const btCollisionObject*>(batch[k]->client)->getCollisionShape());
    for (size_t k = 0; k < found; ++k) callback.process(batch[k]->proxy);
    found = 0;
  };
  auto leaf_test = [&](const BodyGrid::Member& m) {
    if (m.proxy == skip) return;
    // A leaf clear of the box fails the ray test too (the box holds every leaf that test
    // accepts): most leaves in the cells are, and six comparisons turn them away.
    if (m.fat.lo[0] > hi.x() || m.fat.lo[1] > hi.y() || m.fat.lo[2] > hi.z() || m.fat.hi[0] < lo.x() ||
        m.fat.hi[1] < lo.y() || m.fat.hi[2] < lo.z())
      return;
    // The tree walk's own test of a leaf, on the grid's copy of its bounds.
    const btVector3 bounds[2] = {btVector3(m.fat.lo[0], m.fat.lo[1], m.fat.lo[2]) - aabb_max,
                                 btVector3(m.fat.hi[0], m.fat.hi[1], m.fat.hi[2]) - aabb_min};
    btScalar tmin = 1;
    if (btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0, callback.m_lambda_max)) {
      if (found == kBatch) hand_over();
      batch[found++] = &m;
    }
  };
  const GridRange cells = BodyGrid::range_of(lo, hi);
  if (!BodyGrid::few_cells(cells)) {
    ray_test_kinds(from, to, callback, layer_mask, grid_kinds, aabb_min, aabb_max);
    return;
  }
  for (ProxyKind k : {ProxyKind::MovingSolid, ProxyKind::Dynamic}) {
    if (!(grid_kinds & kind_bit(k))) continue;
    if (grid_of(k)->complete()) {
      grid_of(k)->for_each_in(cells, layer_mask, leaf_test);
    } else {
      hand_over();
      ray_test_kinds(from, to, callback, layer_mask, kind_bit(k), aabb_min, aabb_max);
    }
  }
  hand_over();
}

void LayeredBroadphase::set_ray(btBroadphaseRayCallback& cb, const btVector3& from, const btVector3& to) {
  btVector3 delta = to - from;
  btVector3 dir = delta.fuzzyZero() ? btVector3(0, 0, 0) : delta.normalized();
  for (int i = 0; i < 3; ++i) {
    cb.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0 ? 1u : 0u;
  }
  cb.m_lambda_max = dir.dot(delta);
}

void LayeredBroadphase::aabbTest(const btVector3& aabb_min, const btVector3& aabb_max,
                                 btBroadphaseAabbCallback& callback) {
  LeafToAabb leaf_to_aabb(callback);
  const btDbvtVolume volume = btDbvtVolume::FromMM(aabb_min, aabb_max);
  for (int kind = 0; kind < kProxyKinds; ++kind)
    for (uint32_t bits = layers_present_[kind]; bits; bits &= bits - 1) {
      const btDbvt& tree = trees_[__builtin_ctz(bits) * kProxyKinds + kind];
      tree.collideTVNoStackAlloc(tree.m_root, volume, stack_, leaf_to_aabb);
    }
}

void LayeredBroadphase::getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const {
  bool any = false;
  for (const btDbvt& tree : trees_) {
    if (tree.empty()) continue;
    const btDbvtVolume& v = tree.m_root->volume;
    if (!any) {
      aabb_min = v.Mins();
      aabb_max = v.Maxs();
      any = true;
    } else {
      aabb_min.setMin(v.Mins());
      aabb_max.setMax(v.Maxs());
    }
  }
  if (!any) aabb_min = aabb_max = btVector3(0, 0, 0);
}

}  // namespace ff::physics_detail
