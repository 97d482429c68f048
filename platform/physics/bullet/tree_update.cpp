#include "platform/physics/bullet/tree_update.h"

#include "platform/physics/bullet/tree_nodes.h"

namespace ff::physics_detail {
namespace {

// Which child of its parent the node is.
int child_index(const btDbvtNode* node) { return node->parent->childs[1] == node ? 1 : 0; }

// Takes the leaf out of a tree of more than one leaf, as the library does: the parent goes to
// the tree's spare (the spare before it back to the allocator), the sibling takes its place,
// and the boxes above are merged again up to the first that does not change.
void take_out(btDbvt& tree, btDbvtNode* leaf) {
  btDbvtNode* parent = leaf->parent;
  btDbvtNode* prev = parent->parent;
  btDbvtNode* sibling = parent->childs[1 - child_index(leaf)];
  if (prev) prefetch_node(prev->childs[1 - child_index(parent)]);
  give_back(tree, parent);
  if (!prev) {
    tree.m_root = sibling;
    sibling->parent = nullptr;
    return;
  }
  prev->childs[child_index(parent)] = sibling;
  sibling->parent = prev;
  while (prev) {
    const btDbvtVolume before = prev->volume;
    Merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
    if (!NotEqual(before, prev->volume)) break;
    prev = prev->parent;
    if (prev) {
      // The next merge reads the other child of the node above.
      const btDbvtNode* up = prev;
      if (up->parent) prefetch_node(up->parent);
      prefetch_node(up->childs[0]);
      prefetch_node(up->childs[1]);
    }
  }
}

// Puts the leaf (its box set) back from the root, as the library does.
void put_back(btDbvt& tree, btDbvtNode* leaf) {
  btDbvtNode* at = tree.m_root;
  while (at->isinternal()) {
    const btDbvtNode* a = at->childs[0];
    const btDbvtNode* b = at->childs[1];
    if (a->isinternal()) {
      prefetch_node(a->childs[0]);
      prefetch_node(a->childs[1]);
    }
    if (b->isinternal()) {
      prefetch_node(b->childs[0]);
      prefetch_node(b->childs[1]);
    }
    at = at->childs[Select(leaf->volume, a->volume, b->volume)];
  }
  btDbvtNode* prev = at->parent;
  // The spare node the removal left (the library's node creation takes it).
  btDbvtNode* node = take_node(tree);
  node->parent = prev;
  Merge(leaf->volume, at->volume, node->volume);
  node->childs[0] = at;
  node->childs[1] = leaf;
  if (!prev) {
    at->parent = node;
    leaf->parent = node;
    tree.m_root = node;
    return;
  }
  prev->childs[child_index(at)] = node;
  at->parent = node;
  leaf->parent = node;
  do {
    if (prev->volume.Contain(node->volume)) break;
    Merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
    node = prev;
  } while ((prev = node->parent) != nullptr);
}

}  // namespace

bool move_leaf(btDbvt& tree, btDbvtNode* leaf, btDbvtVolume& volume, const btVector3& velocity, btScalar margin) {
  if (leaf->volume.Contain(volume)) return false;
  volume.Expand(btVector3(margin, margin, margin));
  volume.SignedExpand(velocity);
  if (tree.m_lkhd >= 0 || leaf == tree.m_root) {
    tree.update(leaf, volume);
    return true;
  }
  take_out(tree, leaf);
  leaf->volume = volume;
  put_back(tree, leaf);
  return true;
}

}  // namespace ff::physics_detail
