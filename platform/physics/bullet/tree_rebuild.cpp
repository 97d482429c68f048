#include "platform/physics/bullet/tree_rebuild.h"

#include <algorithm>
#include <array>
#include <LinearMath/btAlignedObjectArray.h>
#include "platform/physics/bullet/tree_nodes.h"
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace ff::physics_detail {
namespace {

constexpr int kMostBottomUp = 128;

// The size the library ranks merged boxes by: volume plus edge lengths (GroupBoxes measures it
// four at a time where it can).
[[maybe_unused]] btScalar box_size(const btDbvtVolume& a, const btDbvtVolume& b) {
  btDbvtVolume m;
  Merge(a, b, m);
  const btVector3 edges = m.Lengths();
  return edges.x() * edges.y() * edges.z() + edges.x() + edges.y() + edges.z();
}

// A group's boxes, axis by axis, so merged sizes are measured four at a time: the very
// operations of box_size in each lane (min and max as the library's merge takes them, the
// first box's bound unless the second's is below, or above; then the same products and sums in
// the same order), so the same bits. Measuring rows, and each row against the two places a
// merge changed, was most of a rebuild.
struct GroupBoxes {
  static constexpr int kRoom = kMostBottomUp + 4;  // the last four lanes may run past the group
  using Sizes = std::array<btScalar, kRoom>;
  alignas(16) std::array<Sizes, 3> lo{}, hi{};

  void set(int i, const btDbvtVolume& v) {
    for (int a = 0; a < 3; ++a) {
      lo[a][i] = v.Mins()[a];
      hi[a][i] = v.Maxs()[a];
    }
  }
  // out[k] = box_size of boxes `fixed` and k for every k in [from, to): box `fixed` first when
  // kFixedFirst (a row: the fixed box against later ones), else second (a column).
  template <bool kFixedFirst>
  void sizes_with(int fixed, int from, int to, Sizes& out) const {
#if defined(__SSE__)
    __m128 own_lo[3], own_hi[3];
    for (int a = 0; a < 3; ++a) {
      own_lo[a] = _mm_set1_ps(lo[a][fixed]);
      own_hi[a] = _mm_set1_ps(hi[a][fixed]);
    }
    for (int k = from; k < to; k += 4) {
      __m128 edge[3];
      for (int a = 0; a < 3; ++a) {
        const __m128 k_lo = _mm_loadu_ps(&lo[a][k]), k_hi = _mm_loadu_ps(&hi[a][k]);
        // minps(x, y) is x < y ? x : y and maxps(x, y) is x > y ? x : y: the merge's own choices.
        const __m128 l = kFixedFirst ? _mm_min_ps(own_lo[a], k_lo) : _mm_min_ps(k_lo, own_lo[a]);
        const __m128 h = kFixedFirst ? _mm_max_ps(own_hi[a], k_hi) : _mm_max_ps(k_hi, own_hi[a]);
        edge[a] = _mm_sub_ps(h, l);
      }
      const __m128 volume = _mm_mul_ps(_mm_mul_ps(edge[0], edge[1]), edge[2]);
      _mm_storeu_ps(&out[k], _mm_add_ps(_mm_add_ps(_mm_add_ps(volume, edge[0]), edge[1]), edge[2]));
    }
#else
    for (int k = from; k < to; ++k) {
      const btDbvtVolume f = box(fixed), other = box(k);
      out[k] = kFixedFirst ? box_size(f, other) : box_size(other, f);
    }
#endif
  }
  btDbvtVolume box(int i) const {
    return btDbvtVolume::FromMM(btVector3(lo[0][i], lo[1][i], lo[2][i]), btVector3(hi[0][i], hi[1][i], hi[2][i]));
  }
};

btDbvtNode* join(btDbvt& tree, btDbvtNode* a, btDbvtNode* b) {
  btDbvtNode* node = take_node(tree);
  Merge(a->volume, b->volume, node->volume);
  node->childs[0] = a;
  node->childs[1] = b;
  a->parent = node;
  b->parent = node;
  return node;
}

// Leaves in depth-first order; inner nodes are given back after their subtrees.
void take_leaves(btDbvt& tree, btDbvtNode* node, btAlignedObjectArray<btDbvtNode*>& leaves) {
  if (node->isleaf()) {
    leaves.push_back(node);
    return;
  }
  take_leaves(tree, node->childs[0], leaves);
  take_leaves(tree, node->childs[1], leaves);
  give_back(tree, node);
}

// Merges the group into one subtree, left in leaves[0]. The pair merged at each step is the one
// the library's scan picks: the smallest merged box, the first one met row by row on ties. Each
// row keeps its best partner (the first smallest among the later leaves); a merge puts the new
// node in the first leaf's place and the last leaf in the second's, so only rows that lose their
// partner are measured whole again, and every other row measures just the two changed places.
void merge_bottom_up(btDbvt& tree, btDbvtNode** leaves, int count) {
  std::array<int, kMostBottomUp> best;
  std::array<btScalar, kMostBottomUp> cost;
  GroupBoxes boxes;
  for (int i = 0; i < count; ++i) boxes.set(i, leaves[i]->volume);
  GroupBoxes::Sizes row{}, with_a{}, with_b{};  // with_x[i]: box i merged with box x
  auto measure_row = [&](int i) {
    best[i] = -1;
    cost[i] = SIMD_INFINITY;
    boxes.sizes_with<true>(i, i + 1, count, row);
    for (int j = i + 1; j < count; ++j) {
      const btScalar s = row[j];
      if (s < cost[i]) {
        cost[i] = s;
        best[i] = j;
      }
    }
  };
  auto offer = [&](int i, int j, const GroupBoxes::Sizes& with_j) {
    if (j <= i || j >= count) return;
    const btScalar s = with_j[i];
    if (s < cost[i] || (s == cost[i] && best[i] >= 0 && j < best[i])) {
      cost[i] = s;
      best[i] = j;
    }
  };
  for (int i = 0; i < count; ++i) measure_row(i);
  while (count > 1) {
    int a = -1;
    btScalar smallest = SIMD_INFINITY;
    for (int i = 0; i < count; ++i)
      if (cost[i] < smallest) {
        smallest = cost[i];
        a = i;
      }
    if (a < 0) a = 0;  // no finite box at all: the first pair, rather than none
    const int b = best[a] >= 0 ? best[a] : a + 1;
    const int last = count - 1;
    leaves[a] = join(tree, leaves[a], leaves[b]);
    leaves[b] = leaves[last];
    boxes.set(a, leaves[a]->volume);
    boxes.set(b, leaves[b]->volume);
    --count;
    // The rows before each changed place are offered it (offer passes over the others).
    boxes.sizes_with<false>(a, 0, std::min(a, count), with_a);
    if (b < count) boxes.sizes_with<false>(b, 0, b, with_b);
    for (int i = 0; i < count; ++i) {
      if (i == a || i == b) continue;
      if (best[i] == a || best[i] == b || best[i] == last) {
        measure_row(i);
      } else {
        offer(i, a, with_a);
        offer(i, b, with_b);
      }
    }
    measure_row(a);
    if (b < count) measure_row(b);
  }
}

bool left_of(const btDbvtNode* node, const btVector3& origin, const btVector3& axis) {
  return btDot(axis, node->volume.Center() - origin) <= 0;
}

// Puts the leaves left of the plane first (in place, as the library orders them); returns how many.
int split_at(btDbvtNode** leaves, int count, const btVector3& origin, const btVector3& axis) {
  int begin = 0, end = count;
  for (;;) {
    while (begin != end && left_of(leaves[begin], origin, axis)) ++begin;
    if (begin == end) break;
    while (begin != end && !left_of(leaves[end - 1], origin, axis)) --end;
    if (begin == end) break;
    --end;
    std::swap(leaves[begin], leaves[end]);
    ++begin;
  }
  return begin;
}

btDbvtNode* build_top_down(btDbvt& tree, btDbvtNode** leaves, int count, int bottom_up_at_most) {
  if (count <= 1) return leaves[0];
  if (count <= bottom_up_at_most) {
    merge_bottom_up(tree, leaves, count);
    return leaves[0];
  }
  static const btVector3 axes[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
  btDbvtVolume bounds = leaves[0]->volume;
  for (int i = 1; i < count; ++i) Merge(bounds, leaves[i]->volume, bounds);
  const btVector3 origin = bounds.Center();
  // The axis that halves the leaves most evenly, by their centres.
  std::array<std::array<int, 2>, 3> sides{};
  for (int i = 0; i < count; ++i) {
    const btVector3 x = leaves[i]->volume.Center() - origin;
    for (int a = 0; a < 3; ++a) ++sides[a][btDot(x, axes[a]) > 0 ? 1 : 0];
  }
  int axis = -1, evenest = count;
  for (int a = 0; a < 3; ++a) {
    if (sides[a][0] == 0 || sides[a][1] == 0) continue;
    const int off = static_cast<int>(btFabs(btScalar(sides[a][0] - sides[a][1])));
    if (off < evenest) {
      axis = a;
      evenest = off;
    }
  }
  const int left = axis >= 0 ? split_at(leaves, count, origin, axes[axis]) : count / 2 + 1;
  btDbvtNode* node = take_node(tree);
  node->volume = bounds;
  node->childs[0] = build_top_down(tree, leaves, left, bottom_up_at_most);
  node->childs[1] = build_top_down(tree, leaves + left, count - left, bottom_up_at_most);
  node->childs[0]->parent = node;
  node->childs[1]->parent = node;
  return node;
}

}  // namespace

void rebuild_tree(btDbvt& tree, int bottom_up_at_most) {
  if (!tree.m_root) return;
  bottom_up_at_most = std::clamp(bottom_up_at_most, 3, kMostBottomUp);
  btAlignedObjectArray<btDbvtNode*> leaves;
  leaves.reserve(tree.m_leaves);
  take_leaves(tree, tree.m_root, leaves);
  tree.m_root = build_top_down(tree, &leaves[0], leaves.size(), bottom_up_at_most);
}

}  // namespace ff::physics_detail
