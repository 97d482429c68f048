// Rebuilding a bounds tree whole, for the broadphase's trees that filled up one insertion at a
// time (a scene load, a gun's stream of bullets).
//
// The library's own whole rebuild splits the leaves top-down into groups of at most 128 and
// builds each group bottom-up by merging, at every step, the pair whose merged box is smallest.
// It finds that pair by measuring every pair again at every step: a group of 128 costs some
// 350,000 box measures, and a thousand bullets' tree spent a fifth of their step there. This
// rebuild makes the very same tree (the same merges in the same order, ties broken alike, its
// nodes taken from and given back to the memory allocator in the same sequence, so even their
// addresses match) while each group's pair search keeps every leaf's best partner between steps
// and measures again only where a merge changed something.
// Pitfall: the tree's shape decides the order in which walks meet leaves, and so the order in
// which pairs and contacts are found; any other shape would change what a step computes.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

namespace ff::physics_detail {

// The tree the library's optimizeTopDown(bottom_up_at_most) would make, made faster. Groups of
// more than 128 leaves are refused (bottom_up_at_most is capped there).
void rebuild_tree(btDbvt& tree, int bottom_up_at_most = 128);

}  // namespace ff::physics_detail
