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
// What a sweep reads is kept small and close: cells are found through one flat table (open
// addressing) whose slots hold the key and the cell's first entries in one cache line (most
// cells a sweep looks up hold bodies; keys kept apart cost those a second line each). Each
// entry carries what the walk filters on (the proxy's layer, whether the cell is the first of
// its range on each axis) and names the proxy's member record, where its leaf bounds sit
// beside its address. Members are dense, so the leaf tests of a sweep (two of three fail) read
// a small array that stays in the cache instead of one scattered proxy each. A cell that
// empties leaves the table at once (the slots after it in its probe run shift back), so the
// table holds only cells with bodies in them: a thousand bullets flying every way leave a
// trail of cells behind them, which, kept until the table filled, doubled its size.
// Each member keeps where its entry sits in each of its first cells, so a proxy that changes
// cells drops its entries without searching a crowded cell's list for them.
// Pitfall: a proxy spans every cell its bounds touch; for_each_in hands each one over once,
// and in an order that depends only on the order of insert, move and remove calls.
#pragma once
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>
#include <LinearMath/btVector3.h>

namespace ff::physics_detail {

struct Proxy;

// A leaf's bounds as plain floats (kept in the proxy and in its grid member).
struct FatBounds {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  void set(const btVector3& mn, const btVector3& mx) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = mn[a];
      hi[a] = mx[a];
    }
  }
  bool contains(const btVector3& mn, const btVector3& mx) const {
    return lo[0] <= mn.x() && lo[1] <= mn.y() && lo[2] <= mn.z() && mx.x() <= hi[0] && mx.y() <= hi[1] && mx.z() <= hi[2];
  }
  bool overlaps(const FatBounds& o) const {
    return lo[0] <= o.hi[0] && o.lo[0] <= hi[0] && lo[1] <= o.hi[1] && o.lo[1] <= hi[1] && lo[2] <= o.hi[2] && o.lo[2] <= hi[2];
  }
};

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
  // A member whose bounds cover more cells than this (a body flung a long way in one step, a
  // bound that is not a number on one side only) is kept out of the cells: entering it would
  // walk up to millions of them, a hang. While any member is out, the grid cannot name every
  // member a box meets, and its owner walks the tree instead.
  static constexpr int64_t kMostMemberCells = 4096;
  bool complete() const { return outside_ == 0; }

  // A proxy in the grid: its leaf bounds, as the proxy keeps them, and its client object; and
  // its collider's layer and group (fixed for the proxy's life), so a search for a body's new
  // partners tells which it may pair with from the grid alone, not from each one's record.
  struct Member {
    FatBounds fat;
    Proxy* proxy = nullptr;
    const void* client = nullptr;
    uint32_t group = 0;
    uint8_t layer = 0;
    bool outside = false;  // covers more than kMostMemberCells: in no cell
  };

  static GridRange range_of(const btVector3& lo, const btVector3& hi);  // inline: every sweep asks
  // Returns the proxy's member number, which the other calls take.
  uint32_t insert(Proxy& p, const void* client, uint8_t layer, const GridRange& r, const FatBounds& fat,
                  uint32_t group = 0);
  // New leaf bounds covering the cells `to` (the proxy was in `from`).
  void move(uint32_t member, uint8_t layer, const GridRange& from, const GridRange& to, const FatBounds& fat);
  void remove(uint32_t member, const GridRange& r);
  // Asks for the table slots where the cells of `r` (a range of few_cells) start their search,
  // a little before a move or a look-up of them: a thousand bullets' cells lie all over the table.
  void prefetch_cells(const GridRange& r) const;

  // Whether no member's bounds ever held a NaN. Until one does, a bounds tree of the grid's
  // proxies holds each leaf under nodes whose bounds contain the leaf's (merged by min and max),
  // so a walk of it for a box meets exactly the leaves whose own bounds overlap the box: the
  // grid can name them instead (a NaN merged into a node can hide its other leaves from a walk).
  bool never_held_nan() const { return !held_nan_; }

  // Calls fn(member) once for each proxy on a layer of `layer_mask` in the cells of `q` (a range
  // of few_cells).
  template <class F>
  void for_each_in(const GridRange& q, uint32_t layer_mask, F&& fn) const {
    visit_cells<false>(q, layer_mask, 0, fn);
  }
  // for_each_in, unless the cells of `q` hold more than `most` entries in all (a crowd bunched
  // there, which a tree walk passes over faster): then false, and nothing is handed over.
  template <class F>
  bool for_each_in_few(const GridRange& q, uint32_t layer_mask, uint32_t most, F&& fn) const {
    return visit_cells<true>(q, layer_mask, most, fn);
  }

 private:
  struct Entry {
    uint32_t member;
    uint8_t layer;
    uint8_t firsts;    // bit a: this cell is the lowest of the proxy's range on axis a
    uint16_t ordinal;  // the cell's place in the proxy's range, in the order its cells are listed
  };
  static constexpr uint32_t kInline = 6;
  static constexpr uint32_t kNoSpill = ~uint32_t{0};
  static constexpr uint64_t kFree = ~uint64_t{0};  // no key reaches it (63 bits are used)
  // A slot of the table: a cell under its key, its first entries beside it, so a look-up of a
  // cell of a few bodies reads one line. Entries past the first few sit in a spill list.
  struct alignas(64) Cell {
    uint64_t key = kFree;
    uint32_t count = 0;
    uint32_t spill = kNoSpill;  // in spills_; holds entries kInline.. once the cell had that many
    std::array<Entry, kInline> first{};
  };
  static_assert(sizeof(Cell) == 64, "a slot is one cache line");
  // Where a member's entries sit in its first cells (in the order of its range), so leaving a
  // cell needs no search; the entries of cells past these are searched for.
  static constexpr uint32_t kPlaces = 16;

  // With kCounted, hands nothing over (and answers false) when the cells hold more than `most`
  // entries in all.
  template <bool kCounted, class F>
  bool visit_cells(const GridRange& q, uint32_t layer_mask, uint32_t most, F& fn) const;
  static uint64_t axis_bits(int32_t v);  // a cell number's 21 bits of its key
  static uint64_t key(int32_t x, int32_t y, int32_t z);
  size_t home_of(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_); }
  static constexpr size_t kAbsent = ~size_t{0};
  size_t find(uint64_t k) const;  // the cell's slot, or kAbsent
  size_t find_or_add(uint64_t k);
  void erase_slot(size_t i);  // a cell that emptied
  void rebuild(size_t capacity);
  void redraw_reach();
  static int64_t cell_count(const GridRange& r);
  static bool fits(const GridRange& r);  // covers at most kMostMemberCells
  // A member's entries in the cells of `r`; one that does not fit is only counted as outside.
  void enter(uint32_t member, uint8_t layer, const GridRange& r);
  void leave(uint32_t member, const GridRange& r);
  void add_entries(uint32_t member, uint8_t layer, const GridRange& r);
  void drop_entries(uint32_t member, const GridRange& r);
  Entry& entry(Cell& c, uint32_t i) { return i < kInline ? c.first[i] : spills_[c.spill][i - kInline]; }
  uint32_t* places_of(uint32_t member) { return &places_[static_cast<size_t>(member) * kPlaces]; }

  std::vector<Cell> slots_;  // a power of two of them, at most half in use
  int shift_ = 64;
  size_t cells_ = 0;            // slots in use: every one holds an entry
  size_t erased_since_reach_ = 0;
  // Holds every cell with an entry (it only grows, until it is drawn again about the cells in
  // the table, once as many cells left the table as it has slots): a box outside it, such as a
  // bullet's sweep beyond a crowd, looks up no cell at all.
  GridRange reach_{{INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN}};
  std::vector<std::vector<Entry>> spills_;
  std::vector<uint32_t> free_spills_;
  std::vector<Member> members_;
  std::vector<uint32_t> places_;  // kPlaces per member
  bool held_nan_ = false;
  size_t outside_ = 0;  // members kept out of the cells
  std::vector<uint32_t> free_members_;
};

inline size_t BodyGrid::find(uint64_t k) const {
  if (slots_.empty()) return kAbsent;
  const size_t mask = slots_.size() - 1;
  for (size_t i = home_of(k);; i = (i + 1) & mask) {
    if (slots_[i].key == k) return i;
    if (slots_[i].key == kFree) return kAbsent;
  }
}

namespace grid_detail {
// Cells are counted in 21 bits per axis; bounds beyond that (a body flung out of any arena)
// share the outermost cells, which only costs those bodies more candidates.
inline constexpr int32_t kLimit = (1 << 20) - 1;

// The cell's number, floor(v / kCellSize) clamped to the limits; floored by hand (truncate, then
// step down below zero): the library call costs several times as much, and every sweep and
// every re-inserted body asks for six of these.
inline int32_t cell_of(btScalar v) {
  const btScalar c = v * (1 / BodyGrid::kCellSize);  // exact: the cell size is a power of two
  if (!(c > -kLimit)) return -kLimit;  // also NaN
  if (c >= kLimit) return kLimit;
  const auto whole = static_cast<int32_t>(c);
  return static_cast<btScalar>(whole) > c ? whole - 1 : whole;
}
}  // namespace grid_detail

inline GridRange BodyGrid::range_of(const btVector3& lo, const btVector3& hi) {
  GridRange r;
  for (int a = 0; a < 3; ++a) {
    r.lo[a] = grid_detail::cell_of(lo[a]);
    r.hi[a] = std::max(r.lo[a], grid_detail::cell_of(hi[a]));
  }
  return r;
}

inline uint64_t BodyGrid::axis_bits(int32_t v) { return static_cast<uint64_t>(v + grid_detail::kLimit) & 0x1FFFFFu; }

inline uint64_t BodyGrid::key(int32_t x, int32_t y, int32_t z) { return axis_bits(x) << 42 | axis_bits(y) << 21 | axis_bits(z); }

inline void BodyGrid::prefetch_cells(const GridRange& r) const {
  if (slots_.empty() || !few_cells(r)) return;
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) __builtin_prefetch(&slots_[home_of(key(x, y, z))]);
}

inline int64_t BodyGrid::cell_count(const GridRange& r) {
  int64_t cells = 1;  // at most 2^21 a side: the product cannot overflow
  for (int a = 0; a < 3; ++a) cells *= static_cast<int64_t>(r.hi[a]) - r.lo[a] + 1;
  return cells;
}

inline bool BodyGrid::few_cells(const GridRange& r) { return cell_count(r) <= kMostCells; }

inline bool BodyGrid::fits(const GridRange& r) { return cell_count(r) <= kMostMemberCells; }

template <bool kCounted, class F>
bool BodyGrid::visit_cells(const GridRange& q, uint32_t layer_mask, uint32_t most, F& fn) const {
  if (cells_ == 0) return true;
  for (int a = 0; a < 3; ++a)
    if (q.hi[a] < reach_.lo[a] || q.lo[a] > reach_.hi[a]) return true;
  // Ask for every cell's home slot first, so the look-ups below wait on memory once, not once
  // per cell.
  std::array<uint64_t, kMostCells> keys;
  std::array<uint8_t, kMostCells> box_firsts;
  uint32_t n = 0;
  for (int32_t x = q.lo[0]; x <= q.hi[0]; ++x) {
    const uint64_t kx = axis_bits(x) << 42;
    const uint8_t fx = x == q.lo[0];
    for (int32_t y = q.lo[1]; y <= q.hi[1]; ++y) {
      const uint64_t kxy = kx | axis_bits(y) << 21;
      const uint8_t fxy = static_cast<uint8_t>(fx | (y == q.lo[1]) << 1);
      for (int32_t z = q.lo[2]; z <= q.hi[2]; ++z, ++n) {
        keys[n] = kxy | axis_bits(z);
        // A proxy is handed over in the first cell that both it and the box cover: on each axis,
        // the box's first cell or the proxy's own.
        box_firsts[n] = static_cast<uint8_t>(fxy | (z == q.lo[2]) << 2);
        __builtin_prefetch(&slots_[home_of(keys[n])]);
      }
    }
  }
  auto visit_cell = [&](const Cell& cell, uint8_t firsts) {
    auto visit = [&](const Entry& e) {
      if ((layer_mask >> e.layer & 1u) && (e.firsts | firsts) == 7) fn(members_[e.member]);
    };
    const uint32_t count = cell.count;
    // The members of a cell's first entries are asked for together, before the first is read.
    for (uint32_t e = 0; e < std::min(count, kInline); ++e) __builtin_prefetch(&members_[cell.first[e].member]);
    for (uint32_t e = 0; e < std::min(count, kInline); ++e) visit(cell.first[e]);
    if (count > kInline)
      for (const Entry& e : spills_[cell.spill]) visit(e);
  };
  if constexpr (kCounted) {
    std::array<size_t, kMostCells> found;
    uint64_t entries = 0;
    for (uint32_t c = 0; c < n; ++c) {
      found[c] = find(keys[c]);
      if (found[c] != kAbsent) entries += slots_[found[c]].count;
    }
    if (entries > most) return false;
    for (uint32_t c = 0; c < n; ++c)
      if (found[c] != kAbsent) visit_cell(slots_[found[c]], box_firsts[c]);
  } else {
    for (uint32_t c = 0; c < n; ++c) {
      const size_t i = find(keys[c]);
      if (i != kAbsent) visit_cell(slots_[i], box_firsts[c]);
    }
  }
  return true;
}

}  // namespace ff::physics_detail
