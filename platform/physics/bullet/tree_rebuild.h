// Walking and rebuilding bounds trees. Rebuilding a tree whole is for the broadphase's trees that filled up one insertion at a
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
#include <vector>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

namespace ff::physics_detail {

// The tree the library's optimizeTopDown(bottom_up_at_most) would make, made faster. Groups of
// more than 128 leaves are refused (bottom_up_at_most is capped there).
void rebuild_tree(btDbvt& tree, int bottom_up_at_most = 128);

// The library's walk of a tree for the leaves whose boxes overlap `volume` (its
// collideTVNoStackAlloc): fn(leaf) for each, in its very order (an overlapping node's second
// child's side first). Both children of an overlapping node are asked for at once: a walk of a
// tree that does not fit in the cache waits on each node, and the first child is read only
// after the second's side.
template <class F>
void walk_overlapping(const btDbvt& tree, const btDbvtVolume& volume, std::vector<const btDbvtNode*>& stack, F&& fn) {
  if (!tree.m_root) return;
  stack.clear();
  stack.push_back(tree.m_root);
  do {
    const btDbvtNode* n = stack.back();
    stack.pop_back();
    if (!Intersect(n->volume, volume)) continue;
    if (n->isinternal()) {
      __builtin_prefetch(n->childs[0]);
      __builtin_prefetch(n->childs[1]);
      stack.push_back(n->childs[0]);
      stack.push_back(n->childs[1]);
    } else {
      fn(n);
    }
  } while (!stack.empty());
}

}  // namespace ff::physics_detail
