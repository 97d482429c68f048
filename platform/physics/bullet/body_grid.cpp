#include "platform/physics/bullet/body_grid.h"

#include <algorithm>
#include <cmath>

namespace ff::physics_detail {
namespace {

// Cells are counted in 21 bits per axis; bounds beyond that (a body flung out of any arena)
// share the outermost cells, which only costs those bodies more candidates.
constexpr int32_t kLimit = (1 << 20) - 1;

int32_t cell_of(btScalar v) {
  const btScalar c = std::floor(v / BodyGrid::kCellSize);
  if (!(c > -kLimit)) return -kLimit;  // also NaN
  if (c > kLimit) return kLimit;
  return static_cast<int32_t>(c);
}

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

void BodyGrid::insert(Proxy& p, const GridRange& r) {
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) cells_[key(x, y, z)].push_back({&p, r});
}

void BodyGrid::remove(Proxy& p, const GridRange& r) {
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
        auto it = cells_.find(key(x, y, z));
        if (it == cells_.end()) continue;
        std::vector<Entry>& cell = it->second;
        for (size_t i = 0; i < cell.size(); ++i)
          if (cell[i].proxy == &p) {
            cell[i] = cell.back();
            cell.pop_back();
            break;
          }
        if (cell.empty()) cells_.erase(it);
      }
}

void BodyGrid::move(Proxy& p, const GridRange& from, const GridRange& to) {
  if (from == to) return;
  remove(p, from);
  insert(p, to);
}

}  // namespace ff::physics_detail
