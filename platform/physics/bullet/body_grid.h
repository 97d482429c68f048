// Dynamic bodies on a uniform grid, for the sweeps of fast bodies against one another.
//
// Every fast body is swept twice a step against the other dynamic bodies; walking their bounds
// tree for that costs dozens of scattered node visits per sweep, and a thousand bullets flying
// every way keep that tree loose (their leaves move every step or two). A sweep is short (one
// step of motion), so the few cells it covers name its candidates directly. The broadphase
// keeps each dynamic proxy here under its leaf bounds (the very bounds the tree holds), so the
// exact leaf test that follows picks the same candidates the tree walk would.
// Pitfall: a proxy spans every cell its bounds touch; for_each_near hands each one over once.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include <LinearMath/btVector3.h>

namespace ff::physics_detail {

struct Proxy;

// The cells a proxy's bounds cover, per axis [lo, hi].
struct GridRange {
  std::array<int32_t, 3> lo{}, hi{};
  bool operator==(const GridRange&) const = default;
};

class BodyGrid {
 public:
  static constexpr float kCellSize = 4;
  // Boxes covering more cells than this are better walked in the tree (for_each_near says so):
  // a step's sweep covers a handful, a long ray dozens of mostly empty ones.
  static constexpr int64_t kMostCells = 16;

  static GridRange range_of(const btVector3& lo, const btVector3& hi);
  void insert(Proxy& p, const GridRange& r);
  void move(Proxy& p, const GridRange& from, const GridRange& to);
  void remove(Proxy& p, const GridRange& r);

  // Calls fn(proxy) once for each proxy in the cells that [lo, hi] covers. Returns false, having
  // called nothing, when that box covers more than kMostCells cells.
  template <class F>
  bool for_each_near(const btVector3& lo, const btVector3& hi, F&& fn) const;

 private:
  struct Entry {
    Proxy* proxy;
    GridRange range;
  };
  static uint64_t key(int32_t x, int32_t y, int32_t z);
  std::unordered_map<uint64_t, std::vector<Entry>> cells_;
};

template <class F>
bool BodyGrid::for_each_near(const btVector3& lo, const btVector3& hi, F&& fn) const {
  const GridRange q = range_of(lo, hi);
  int64_t cells = 1;
  for (int a = 0; a < 3; ++a) cells *= static_cast<int64_t>(q.hi[a]) - q.lo[a] + 1;
  if (cells > kMostCells) return false;
  if (cells_.empty()) return true;
  for (int32_t x = q.lo[0]; x <= q.hi[0]; ++x)
    for (int32_t y = q.lo[1]; y <= q.hi[1]; ++y)
      for (int32_t z = q.lo[2]; z <= q.hi[2]; ++z) {
        auto it = cells_.find(key(x, y, z));
        if (it == cells_.end()) continue;
        const int32_t at[3] = {x, y, z};
        for (const Entry& e : it->second) {
          // Handed over in the first cell that both the proxy and the box cover.
          bool first = true;
          for (int a = 0; a < 3 && first; ++a) first = at[a] == std::max(e.range.lo[a], q.lo[a]);
          if (first) fn(e.proxy);
        }
      }
  return true;
}

}  // namespace ff::physics_detail
