#include "platform/physics/bullet/body_grid.h"


namespace ff::physics_detail {
namespace {

// Cells are counted in 21 bits per axis; bounds beyond that (a body flung out of any arena)
// share the outermost cells, which only costs those bodies more candidates.
constexpr int32_t kLimit = (1 << 20) - 1;

// The cell's number, floor(v / kCellSize) clamped to the limits; floored by hand (truncate, then
// step down below zero): the library call costs several times as much, and every sweep and
// every re-inserted body asks for six of these.
int32_t cell_of(btScalar v) {
  const btScalar c = v * (1 / BodyGrid::kCellSize);  // exact: the cell size is a power of two
  if (!(c > -kLimit)) return -kLimit;  // also NaN
  if (c >= kLimit) return kLimit;
  const auto whole = static_cast<int32_t>(c);
  return static_cast<btScalar>(whole) > c ? whole - 1 : whole;
}

constexpr size_t kFirstCapacity = 256;

}  // namespace

GridRange BodyGrid::range_of(const btVector3& lo, const btVector3& hi) {
  GridRange r;
  for (int a = 0; a < 3; ++a) {
    r.lo[a] = cell_of(lo[a]);
    r.hi[a] = std::max(r.lo[a], cell_of(hi[a]));
  }
  return r;
}

uint64_t BodyGrid::key(int32_t x, int32_t y, int32_t z) {
  auto bits = [](int32_t v) { return static_cast<uint64_t>(v + kLimit) & 0x1FFFFFu; };
  return bits(x) << 42 | bits(y) << 21 | bits(z);
}

void BodyGrid::rebuild(size_t capacity) {
  std::vector<Slot> old(capacity);
  old.swap(slots_);
  shift_ = 64 - __builtin_ctzll(capacity);
  cells_ = empty_cells_ = 0;
  const size_t mask = capacity - 1;
  for (Slot& kept : old) {
    if (kept.key == kFree || kept.cell.empty()) continue;
    size_t i = home_of(kept.key);
    while (slots_[i].key != kFree) i = (i + 1) & mask;
    slots_[i] = std::move(kept);
    ++cells_;
  }
}

BodyGrid::Cell& BodyGrid::find_or_add(uint64_t k) {
  if (2 * (cells_ + 1) > slots_.size()) {
    const size_t live = cells_ - empty_cells_ + 1;
    size_t capacity = std::max(kFirstCapacity, slots_.size());
    while (2 * (live + live / 2) > capacity) capacity *= 2;  // room to grow after the sweep
    rebuild(capacity);
  }
  const size_t mask = slots_.size() - 1;
  size_t i = home_of(k);
  for (; slots_[i].key != kFree; i = (i + 1) & mask)
    if (slots_[i].key == k) return slots_[i].cell;
  slots_[i].key = k;
  ++cells_;
  ++empty_cells_;  // until the caller fills it
  return slots_[i].cell;
}

void BodyGrid::insert(Proxy& p, uint8_t layer, const GridRange& r) {
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
        Cell& cell = find_or_add(key(x, y, z));
        if (cell.empty()) --empty_cells_;
        cell.push_back({&p, r.lo, 1u << layer});
      }
}

void BodyGrid::remove(Proxy& p, const GridRange& r) {
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
        auto* cell = const_cast<Cell*>(find(key(x, y, z)));
        if (!cell) continue;
        for (size_t i = 0; i < cell->size(); ++i)
          if ((*cell)[i].proxy == &p) {
            (*cell)[i] = cell->back();
            cell->pop_back();
            if (cell->empty()) ++empty_cells_;
            break;
          }
      }
}

void BodyGrid::move(Proxy& p, uint8_t layer, const GridRange& from, const GridRange& to) {
  if (from == to) return;
  remove(p, from);
  insert(p, layer, to);
}

}  // namespace ff::physics_detail
