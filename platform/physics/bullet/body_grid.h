// Dynamic bodies (or moving solids) on a uniform grid, for the sweeps of fast bodies and the
// short rays of particles.
//
// Every fast body is swept twice a step against the other dynamic bodies and the crowd's
// bodies, and every particle casts a ray among them; walking their bounds trees for that costs
// dozens of scattered node visits per sweep, and a thousand bullets flying every way keep their
// tree loose (their leaves move every step or two). A sweep is short (one step of motion), so
// the few cells it covers name its candidates directly. The broadphase keeps each proxy of
// those kinds in a grid under its leaf bounds (the very bounds the tree holds), so the exact
// leaf test that follows picks the same candidates the tree walk would.
//
// Cells are found through one flat table (open addressing), and each entry carries what the
// walk filters on (the proxy's layer, the first cell it covers), so a sweep reads the table, the
// cells' entries and then only the proxies that can matter. A cell that empties keeps its slot
// (bodies come back to where bodies were) until the table fills, when the empty ones are swept
// out, so a world whose bodies wander far does not grow without end.
// Pitfall: a proxy spans every cell its bounds touch; for_each_in hands each one over once,
// and in an order that depends only on the order of insert, move and remove calls.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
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
  // Boxes covering more cells than this are better walked in the tree (few_cells says so): a
  // step's sweep covers a handful, a long ray dozens of mostly empty ones.
  static constexpr int64_t kMostCells = 16;
  static bool few_cells(const GridRange& r);

  static GridRange range_of(const btVector3& lo, const btVector3& hi);
  void insert(Proxy& p, uint8_t layer, const GridRange& r);
  void move(Proxy& p, uint8_t layer, const GridRange& from, const GridRange& to);
  void remove(Proxy& p, const GridRange& r);

  // Calls fn(proxy) once for each proxy on a layer of `layer_mask` in the cells of `q` (a range
  // of few_cells).
  template <class F>
  void for_each_in(const GridRange& q, uint32_t layer_mask, F&& fn) const;

 private:
  struct Entry {
    Proxy* proxy;
    std::array<int32_t, 3> first;  // the lowest cell of the proxy's range
    uint32_t layer_bit;
  };
  using Cell = std::vector<Entry>;
  // A slot of the table: a cell under its key, side by side, so a look-up reads one line before
  // the cell's entries.
  struct Slot {
    uint64_t key = kFree;
    Cell cell;
  };
  static constexpr uint64_t kFree = ~uint64_t{0};  // no key reaches it (63 bits are used)

  static uint64_t key(int32_t x, int32_t y, int32_t z);
  size_t home_of(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_); }
  const Cell* find(uint64_t k) const;
  Cell& find_or_add(uint64_t k);
  void rebuild(size_t capacity);  // also drops the cells that are empty

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  int shift_ = 64;
  size_t cells_ = 0, empty_cells_ = 0;  // slots in use, and those of them whose cell is empty
};

inline const BodyGrid::Cell* BodyGrid::find(uint64_t k) const {
  if (cells_ == 0) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = home_of(k);; i = (i + 1) & mask) {
    if (slots_[i].key == k) return &slots_[i].cell;
    if (slots_[i].key == kFree) return nullptr;
  }
}

inline bool BodyGrid::few_cells(const GridRange& r) {
  int64_t cells = 1;
  for (int a = 0; a < 3; ++a) cells *= static_cast<int64_t>(r.hi[a]) - r.lo[a] + 1;
  return cells <= kMostCells;
}

template <class F>
void BodyGrid::for_each_in(const GridRange& q, uint32_t layer_mask, F&& fn) const {
  if (cells_ == empty_cells_) return;
  for (int32_t x = q.lo[0]; x <= q.hi[0]; ++x)
    for (int32_t y = q.lo[1]; y <= q.hi[1]; ++y)
      for (int32_t z = q.lo[2]; z <= q.hi[2]; ++z) {
        const Cell* cell = find(key(x, y, z));
        if (!cell) continue;
        const int32_t at[3] = {x, y, z};
        for (const Entry& e : *cell) {
          if (!(layer_mask & e.layer_bit)) continue;
          // Handed over in the first cell that both the proxy and the box cover.
          bool first = true;
          for (int a = 0; a < 3 && first; ++a) first = at[a] == std::max(e.first[a], q.lo[a]);
          if (first) fn(e.proxy);
        }
      }
}

}  // namespace ff::physics_detail
