// The order the library's own quicksort leaves an array in, for arrays we sort ourselves.
//
// The library sorts the union-find's entries and the contact manifolds by island with a
// quicksort that is not stable: entries with equal keys end up in an order that depends on the
// exact splits and exchanges it makes, and that order is the order bodies and manifolds reach
// the solver. A sort of our own must therefore split and exchange exactly as that one does (the
// middle entry as the pivot, both scans stopping on entries equal to it, an exchange whenever
// the scans have not crossed, itself included). It then makes the same comparisons on the same
// keys and leaves the same permutation; what it may do differently is read each key once
// instead of reaching it through pointers at every comparison, and work through the two halves
// of a split in any order (they never share an entry).
#pragma once
#include <utility>

namespace ff::physics_detail {

template <class T, class Less>
void sort_like_library(T* data, int n, const Less& less) {
  if (n < 2) return;
  // Ranges still to split. The larger half of each split waits here and the smaller goes on at
  // once, so no more than log2(n) ranges ever wait.
  struct Range {
    int lo, hi;
  };
  Range waiting[64];
  int count = 0;
  int lo = 0, hi = n - 1;
  for (;;) {
    int i = lo, j = hi;
    const T pivot = data[(lo + hi) / 2];
    do {
      while (less(data[i], pivot)) ++i;
      while (less(pivot, data[j])) --j;
      if (i <= j) {
        std::swap(data[i], data[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    const bool left = lo < j, right = i < hi;
    if (left && right) {
      if (j - lo < hi - i) {
        waiting[count++] = {i, hi};
        hi = j;
      } else {
        waiting[count++] = {lo, j};
        lo = i;
      }
    } else if (left) {
      hi = j;
    } else if (right) {
      lo = i;
    } else if (count > 0) {
      --count;
      lo = waiting[count].lo;
      hi = waiting[count].hi;
    } else {
      return;
    }
  }
}

}  // namespace ff::physics_detail
