/*
 * Keeps the cell table in step with its members as they are inserted, moved and removed. Each
 * change goes through enter() and leave(), which either list the member in every cell of its range
 * or, when the range is too large, merely count it as outside. Listing finds or creates cells in
 * an open-addressed table, and dropping an entry erases a cell once it is empty. Callers must pass
 * the same range to leave a set of cells as was used to enter them. References to table slots last
 * only until the next insertion or erasure.
 */
#include "platform/physics/bullet/body_grid.h"


namespace ff::physics_detail {
namespace {

// Capacities start here and double, so they stay powers of two, which the `capacity - 1` masks and
// the hash shift rely on.
constexpr size_t kFirstCapacity = 256;

bool holds_nan(const FatBounds& b) {
  bool nan = false;
  // Only a NaN differs from itself.
  for (int a = 0; a < 3; ++a) nan |= b.lo[a] != b.lo[a] || b.hi[a] != b.hi[a];
  return nan;
}

// Whether slot `at` lies in the cyclic run (from, to] of a table.
bool in_run(size_t from, size_t at, size_t to) {
  // The second form is for a run that wraps past the end: in a table of 8, the run (6, 1] holds
  // slots 7, 0 and 1.
  return from <= to ? from < at && at <= to : from < at || at <= to;
}

}  // namespace

void BodyGrid::rebuild(size_t capacity) {
  std::vector<Cell> old(capacity);
  old.swap(slots_);
  // home_of() keeps the top bits of the hash: 256 slots have 8 trailing zeros, so the shift is 56
  // and 8 bits remain as the index.
  shift_ = 64 - __builtin_ctzll(capacity);
  const size_t mask = capacity - 1;
  for (const Cell& kept : old) {
    if (kept.key == kFree) continue;
    size_t i = home_of(kept.key);
    while (slots_[i].key != kFree) i = (i + 1) & mask;
    // The whole cell is copied, its spill number included, so the spill lists themselves stay
    // where they are.
    slots_[i] = kept;
  }
  redraw_reach();
}

void BodyGrid::redraw_reach() {
  // An inside-out range: the first cell sets both ends, and with no cells every box lies outside
  // it.
  reach_ = GridRange{{INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN}};
  erased_since_reach_ = 0;
  for (const Cell& cell : slots_) {
    const uint64_t k = cell.key;
    if (k == kFree) continue;
    for (int a = 0; a < 3; ++a) {
      // Undoes key(): x sits at bit 42, y at 21 and z at 0, each stored with kLimit added so that
      // negative cells fit. Cell -3 is held as kLimit - 3.
      const auto at = static_cast<int32_t>(k >> (42 - 21 * a) & 0x1FFFFFu) - grid_detail::kLimit;
      reach_.lo[a] = std::min(reach_.lo[a], at);
      reach_.hi[a] = std::max(reach_.hi[a], at);
    }
  }
}

size_t BodyGrid::find_or_add(uint64_t k) {
  // Keeps the table at most half full, so a probe always meets a free slot and ends. With 256
  // slots and 128 cells, 2 * 129 exceeds 256 and the table doubles, even if `k` turns out to be
  // present.
  if (2 * (cells_ + 1) > slots_.size()) {
    size_t capacity = std::max(kFirstCapacity, slots_.size());
    while (2 * (cells_ + 1) > capacity) capacity *= 2;
    rebuild(capacity);
  }
  const size_t mask = slots_.size() - 1;
  size_t i = home_of(k);
  for (; slots_[i].key != kFree; i = (i + 1) & mask)
    if (slots_[i].key == k) return i;
  slots_[i].key = k;
  ++cells_;
  return i;
}

void BodyGrid::erase_slot(size_t i) {
  Cell& gone = slots_[i];
  if (gone.spill != kNoSpill) free_spills_.push_back(gone.spill);
  // Backward shift: each later key of the probe run whose home does not lie after the hole
  // moves into it, so every key stays reachable from its home without a gap.
  const size_t mask = slots_.size() - 1;
  for (size_t j = (i + 1) & mask; slots_[j].key != kFree; j = (j + 1) & mask) {
    // With the hole at 5, a key in slot 7 whose home is 6 stays, but one whose home is 4 must move
    // to 5, or a search from 4 would stop at the gap.
    if (in_run(i, home_of(slots_[j].key), j)) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Cell{};
  --cells_;
  // The reach only grows as cells come; once as many left as the table has slots, it is drawn
  // again about those still there (a scan of the keys, paid for by the erasures).
  if (++erased_since_reach_ >= slots_.size()) redraw_reach();
}

void BodyGrid::add_entries(uint32_t member, uint8_t layer, const GridRange& r) {
  // Stays valid through the loop, which can grow the table and the spill lists but not `places_`.
  uint32_t* places = places_of(member);
  uint32_t ordinal = 0;
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z, ++ordinal) {
        // Looked up afresh for each cell, because find_or_add() may rebuild the table and move all
        // its slots.
        Cell& cell = slots_[find_or_add(key(x, y, z))];
        // For a range of x 2..3 with one cell on y and z, cell 2 gets 7 and cell 3 gets 6, its x
        // bit clear.
        const Entry e{member, layer, static_cast<uint8_t>((x == r.lo[0]) | (y == r.lo[1]) << 1 | (z == r.lo[2]) << 2),
                      static_cast<uint16_t>(std::min(ordinal, uint32_t{UINT16_MAX}))};
        if (ordinal < kPlaces) places[ordinal] = cell.count;
        if (cell.count < kInline) {
          cell.first[cell.count] = e;
        } else {
          if (cell.spill == kNoSpill) {
            if (free_spills_.empty()) {
              cell.spill = static_cast<uint32_t>(spills_.size());
              spills_.emplace_back();
            } else {
              cell.spill = free_spills_.back();
              free_spills_.pop_back();
            }
          }
          spills_[cell.spill].push_back(e);
        }
        ++cell.count;
      }
  // Done after the loop, since a rebuild inside it redraws the reach from the cells present at
  // that moment.
  for (int a = 0; a < 3; ++a) {
    reach_.lo[a] = std::min(reach_.lo[a], r.lo[a]);
    reach_.hi[a] = std::max(reach_.hi[a], r.hi[a]);
  }
}

void BodyGrid::drop_entries(uint32_t member, const GridRange& r) {
  const uint32_t* places = places_of(member);
  uint32_t ordinal = 0;
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z, ++ordinal) {
        const size_t s = find(key(x, y, z));
        if (s == kAbsent) continue;
        Cell& cell = slots_[s];
        uint32_t i = ordinal < kPlaces ? places[ordinal] : 0;
        // The remembered place is checked before use; cells past the first kPlaces have none and
        // are searched.
        if (ordinal >= kPlaces || i >= cell.count || entry(cell, i).member != member) {
          for (i = 0; i < cell.count && entry(cell, i).member != member; ++i) {
          }
          if (i == cell.count) continue;
        }
        // The last entry takes the dropped one's place (the order the cell's entries are handed
        // over in depends on this).
        const uint32_t last = cell.count - 1;
        Entry& moved = entry(cell, i);
        moved = entry(cell, last);
        // Must come before the pop: when the dropped entry is itself the last, `moved` refers to
        // the element about to go.
        if (moved.ordinal < kPlaces) places_of(moved.member)[moved.ordinal] = i;
        if (last >= kInline) spills_[cell.spill].pop_back();
        cell.count = last;
        // Last of all, as erasing shifts slots and `cell` may then hold another key.
        if (last == 0) erase_slot(s);
      }
}

uint32_t BodyGrid::insert(Proxy& p, const void* client, uint8_t layer, const GridRange& r, const FatBounds& fat,
                          uint32_t group) {
  uint32_t member;
  if (free_members_.empty()) {
    member = static_cast<uint32_t>(members_.size());
    members_.emplace_back();
    places_.resize(places_.size() + kPlaces);
  } else {
    member = free_members_.back();
    free_members_.pop_back();
  }
  // `outside` is left at its default of false; enter() sets it if the range does not fit.
  members_[member] = {fat, &p, client, group, layer};
  held_nan_ |= holds_nan(fat);
  enter(member, layer, r);
  return member;
}

void BodyGrid::remove(uint32_t member, const GridRange& r) {
  leave(member, r);
  members_[member] = {};
  free_members_.push_back(member);
}

void BodyGrid::move(uint32_t member, uint8_t layer, const GridRange& from, const GridRange& to, const FatBounds& fat) {
  members_[member].fat = fat;
  held_nan_ |= holds_nan(fat);
  if (from == to) return;
  // Leaving comes first because it reads the remembered places, which entering overwrites.
  leave(member, from);
  enter(member, layer, to);
}

void BodyGrid::enter(uint32_t member, uint8_t layer, const GridRange& r) {
  if (fits(r)) {
    add_entries(member, layer, r);
  } else {
    members_[member].outside = true;
    ++outside_;
  }
}

void BodyGrid::leave(uint32_t member, const GridRange& r) {
  // Goes by the recorded flag, so the outside count falls exactly for those members that raised
  // it.
  if (members_[member].outside) {
    members_[member].outside = false;
    --outside_;
  } else {
    drop_entries(member, r);
  }
}

}  // namespace ff::physics_detail
