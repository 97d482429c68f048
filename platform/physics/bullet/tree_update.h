// Moving one leaf of a bounds tree: the library's update of a leaf that left its box, made to
// wait less on memory.
//
// The library takes the leaf out (its parent node goes, and the boxes above are shrunk until
// one stays the same), then walks down from the root to the leaf nearest the new box, choosing
// at each node the child whose box centre is nearer, and pairs the two under a new node (the
// one just freed, through the tree's single spare), growing the boxes above until one already
// holds it. Each step down reads two children that the step before chose, so a thousand
// bullets' tree, some twenty levels deep and not all in the cache, cost a wait per level. This
// walk asks for all four grandchildren while it chooses the child, so whichever way it goes its
// next two boxes are on their way; everything else is the library's, node for node: the same
// removal, the same choices (the library's own comparisons), the same node reused, the same
// boxes, so the tree comes out the very same.
// Pitfall: the tree's shape decides the order in which walks meet leaves (and so pairs and
// contacts): this must stay the library's tree exactly. Trees with a look-ahead set (m_lkhd >= 0)
// and a leaf that is the whole tree go to the library's own update.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

namespace ff::physics_detail {

// The library's tree.update(leaf, volume, velocity, margin): false (and nothing changed) while
// the leaf's box holds `volume`; else `volume` is grown by the margin and by the velocity along
// its signs, becomes the leaf's box, and the leaf is re-inserted from the root.
bool move_leaf(btDbvt& tree, btDbvtNode* leaf, btDbvtVolume& volume, const btVector3& velocity, btScalar margin);

// Asks the cache for a node, which may straddle two lines (it is 56 bytes on 16-byte boundaries).
inline void prefetch_node(const btDbvtNode* node) {
  __builtin_prefetch(node);
  __builtin_prefetch(reinterpret_cast<const char*>(node) + sizeof(btDbvtNode) - 1);
}

// Asks for the node that taking `leaf` out reads first, its parent (which names its sibling and
// grandparent). Call a little before moving it, the leaf itself asked for earlier still.
inline void prefetch_leaf_surroundings(const btDbvtNode* leaf) {
  if (const btDbvtNode* parent = leaf->parent) prefetch_node(parent);
}

}  // namespace ff::physics_detail
