// The broadphase walks, rebuilds and moves the leaves of its trees itself, faster than the library does, and must make the very
// tree the library would: the shape decides the order in which walks meet leaves, so any other
// shape (or any other walk order) changes which pairs and contacts a step finds first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "platform/physics/bullet/tree_rebuild.h"
#include "platform/physics/bullet/tree_update.h"

namespace ff::physics_detail {
namespace {

// Both subtrees have the same shape, boxes (bit for bit) and leaves, and their parent links hold.
void expect_same_tree(const btDbvtNode* mine, const btDbvtNode* library) {
  ASSERT_EQ(mine->isleaf(), library->isleaf());
  ASSERT_EQ(std::memcmp(&mine->volume, &library->volume, sizeof(btDbvtVolume)), 0);  // bits: NaNs and signed zeros too
  if (mine->isleaf()) {
    ASSERT_EQ(mine->data, library->data);
    return;
  }
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(mine->childs[c]->parent, mine);
    expect_same_tree(mine->childs[c], library->childs[c]);
  }
}

TEST(TreeRebuild, MakesTheLibrarysTreeForSmallAndLargeTreesAndForTies) {
  enum class Spread { Scattered, Lattice, Jittered, SomeNaN };
  struct Case {
    int leaves;
    // Lattice: boxes on a few whole-number places, so merged sizes tie all the time. Jittered:
    // copies of one box moved by a hair, so merged sizes differ in their last bits only and a
    // size rounded any other way picks another pair. SomeNaN: scattered, with a NaN bound in
    // every seventh box (a merge then keeps the other box's bound, so which box comes first counts).
    Spread spread;
  };
  for (const Case c : {Case{2, Spread::Scattered}, Case{3, Spread::Lattice}, Case{64, Spread::Scattered},
                       Case{128, Spread::Lattice}, Case{128, Spread::Jittered}, Case{100, Spread::SomeNaN}, Case{129, Spread::Scattered},
                       Case{700, Spread::Lattice}, Case{1500, Spread::Scattered}}) {
    SCOPED_TRACE(testing::Message() << c.leaves << " leaves, spread " << static_cast<int>(c.spread));
    std::mt19937 rng(static_cast<unsigned>(c.leaves));
    auto unit = [&] { return static_cast<float>(rng() % 100000) / 100000.0f; };
    btDbvt mine, library;
    for (int i = 0; i < c.leaves; ++i) {
      btVector3 centre(unit() * 100, unit() * 3, unit() * 100);
      btVector3 half(0.1f + unit(), 0.5f, 0.3f);
      if (c.spread == Spread::Lattice) {
        centre = btVector3(static_cast<float>(rng() % 8), static_cast<float>(rng() % 3), static_cast<float>(rng() % 8));
        half = btVector3(0.5f, 0.5f, 0.5f);
      } else if (c.spread == Spread::Jittered) {
        centre = btVector3(3.7f + unit() * 1e-4f, 1.3f + unit() * 1e-4f, 7.1f + unit() * 1e-4f);
        half = btVector3(0.7f, 0.3f, 1.9f);
      } else if (c.spread == Spread::SomeNaN && i % 7 == 3) {
        centre[static_cast<int>(rng() % 3)] = std::numeric_limits<float>::quiet_NaN();
      }
      const btDbvtVolume box = btDbvtVolume::FromMM(centre - half, centre + half);
      void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(16 * (i + 1)));
      mine.insert(box, data);
      library.insert(box, data);
    }
    rebuild_tree(mine);
    library.optimizeTopDown();
    EXPECT_EQ(mine.m_root->parent, nullptr);
    expect_same_tree(mine.m_root, library.m_root);
  }
}

// The walk for leaves overlapping a box meets them in the library's order, for boxes that
// overlap nothing, some leaves, leaves only by touching faces, and every leaf.
TEST(TreeWalk, MeetsTheLeavesOverlappingABoxInTheLibrarysOrder) {
  std::mt19937 rng(7);
  auto unit = [&] { return static_cast<float>(rng() % 100000) / 100000.0f; };
  btDbvt tree;
  for (int i = 0; i < 300; ++i) {
    // Leaves on a lattice half of the time, so boxes touch faces exactly.
    const btVector3 centre = i % 2 ? btVector3(unit() * 60, unit() * 3, unit() * 60)
                                   : btVector3(static_cast<float>(rng() % 30) * 2, 1, static_cast<float>(rng() % 30) * 2);
    const btVector3 half(1, 1, 1);
    tree.insert(btDbvtVolume::FromMM(centre - half, centre + half), reinterpret_cast<void*>(static_cast<uintptr_t>(16 * (i + 1))));
  }
  struct Collect final : btDbvt::ICollide {
    void Process(const btDbvtNode* leaf) override { met.push_back(leaf); }
    std::vector<const btDbvtNode*> met;
  };
  const btDbvtVolume boxes[] = {
      btDbvtVolume::FromMM({100, 0, 100}, {101, 1, 101}),  // nothing there
      btDbvtVolume::FromMM({10, 0, 10}, {14, 2, 13}),
      btDbvtVolume::FromMM({3, 2, 3}, {5, 2, 5}),  // flat, on lattice faces
      btDbvtVolume::FromMM({0, 0, 20}, {60, 3, 21}),
      btDbvtVolume::FromMM({-10, -10, -10}, {70, 10, 70}),  // everything
  };
  btAlignedObjectArray<const btDbvtNode*> library_stack;
  std::vector<const btDbvtNode*> stack;
  for (const btDbvtVolume& box : boxes) {
    SCOPED_TRACE(testing::Message() << "box from " << box.Mins().x() << ", " << box.Mins().z());
    Collect library;
    tree.collideTVNoStackAlloc(tree.m_root, box, library_stack, library);
    std::vector<const btDbvtNode*> mine;
    walk_overlapping(tree, box, stack, [&](const btDbvtNode* leaf) { mine.push_back(leaf); });
    EXPECT_EQ(mine, library.met);
  }
  btDbvt empty;
  walk_overlapping(empty, boxes[4], stack, [](const btDbvtNode*) { ADD_FAILURE() << "an empty tree has no leaves"; });
}

// Moving leaves one after another makes the library's tree node for node, reusing the node the
// library reuses: trees of one leaf, two and many, leaves on a lattice (nearness ties at every
// level) and scattered, moves that stay inside the leaf's box, small and large, with and without
// a margin and a velocity of either sign or zero.
TEST(TreeUpdate, MovingLeavesMakesTheLibrarysTreeNodeForNode) {
  for (const int leaves : {1, 2, 3, 40, 600}) {
    SCOPED_TRACE(testing::Message() << leaves << " leaves");
    std::mt19937 rng(static_cast<unsigned>(leaves) + 3);
    auto unit = [&] { return static_cast<float>(rng() % 100000) / 100000.0f; };
    auto lattice = [&] { return static_cast<float>(rng() % 12) * 0.5f; };
    auto box_at = [&](bool on_lattice) {
      const btVector3 centre = on_lattice ? btVector3(lattice(), lattice() * 0.25f, lattice())
                                          : btVector3(unit() * 40, unit() * 2, unit() * 40);
      const btVector3 half = on_lattice ? btVector3(0.25f, 0.25f, 0.25f) : btVector3(0.1f + unit(), 0.15f, 0.2f);
      return btDbvtVolume::FromMM(centre - half, centre + half);
    };
    btDbvt mine, library;
    std::vector<btDbvtNode*> mine_leaves, library_leaves;
    for (int i = 0; i < leaves; ++i) {
      const btDbvtVolume box = box_at(i % 3 != 0);
      void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(16 * (i + 1)));
      mine_leaves.push_back(mine.insert(box, data));
      library_leaves.push_back(library.insert(box, data));
    }
    for (int move = 0; move < 3000; ++move) {
      SCOPED_TRACE(testing::Message() << "move " << move);
      const size_t i = rng() % static_cast<size_t>(leaves);
      // A box inside the leaf's own now and then: nothing moves.
      btDbvtVolume box = rng() % 8 == 0 ? btDbvtVolume::FromCR(mine_leaves[i]->volume.Center(), 0) : box_at(rng() % 2);
      btDbvtVolume library_box = box;
      const btVector3 velocity(static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.5f, 0,
                               rng() % 2 ? -0.0f : 0.75f);
      const btScalar margin = rng() % 2 ? 0.5f : 0;
      btDbvtNode* mine_parent = mine_leaves[i]->parent;
      btDbvtNode* library_parent = library_leaves[i]->parent;
      ASSERT_EQ(move_leaf(mine, mine_leaves[i], box, velocity, margin),
                library.update(library_leaves[i], library_box, velocity, margin));
      ASSERT_EQ(mine_leaves[i]->parent == mine_parent, library_leaves[i]->parent == library_parent);
      ASSERT_EQ(mine.m_free == nullptr, library.m_free == nullptr);
      ASSERT_EQ(mine.m_root->parent, nullptr);
      expect_same_tree(mine.m_root, library.m_root);
    }
  }
}

}  // namespace
}  // namespace ff::physics_detail
