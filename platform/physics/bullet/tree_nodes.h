// A bounds tree's nodes, taken and given back the way the library's own tree code does it:
// through the tree's one spare node, then the aligned allocator. Our rebuild and leaf moves go
// the same way, so the trees they make match the library's down to which node sits where.
#pragma once
#include <new>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btAlignedAllocator.h>

namespace ff::physics_detail {

// The node becomes the spare; the spare before it goes back to the allocator.
inline void give_back(btDbvt& tree, btDbvtNode* node) {
  btAlignedFree(tree.m_free);
  tree.m_free = node;
}

// The spare if there is one, else a new node; without a parent, data or second child.
inline btDbvtNode* take_node(btDbvt& tree) {
  btDbvtNode* node = tree.m_free;
  if (node)
    tree.m_free = nullptr;
  else
    node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
  node->parent = nullptr;
  node->data = nullptr;
  node->childs[1] = nullptr;
  return node;
}

}  // namespace ff::physics_detail
