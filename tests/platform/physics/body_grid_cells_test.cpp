// Which cells a box covers decides the order in which a sweep meets its candidates, so the grid's
// cell numbers, worked out several axes at a time, must be the one-axis floor to the bit: at
// signed zeros, just below and above cell edges, at the clamping limits, for infinities and NaN.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>
#include "platform/physics/bullet/body_grid.h"

namespace ff::physics_detail {
namespace {

TEST(BodyGridCells, SeveralAxesAtOnceMatchTheOneAxisFloorBitForBit) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float edge = BodyGrid::kCellSize * static_cast<float>(grid_detail::kLimit);
  std::vector<float> values = {0.0f, -0.0f, 4.0f, -4.0f, 3.9999998f, -3.9999998f, 4.0000005f, -4.0000005f,
                               1e-30f, -1e-30f, edge, -edge, std::nextafter(edge, 0.0f), std::nextafter(-edge, 0.0f),
                               std::nextafter(edge, inf), std::nextafter(-edge, -inf), 1e30f, -1e30f, inf, -inf, nan};
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));  // any float at all
    values.push_back(v);
    values.push_back(static_cast<float>(static_cast<int>(rng() % 2001) - 1000) * 0.25f);  // on cell edges and between
  }
  for (size_t i = 0; i + 2 < values.size(); i += 3) {
    const btVector3 lo(values[i], values[i + 1], values[i + 2]);
    const btVector3 hi(values[i + 2], values[i], values[i + 1]);
    const GridRange r = BodyGrid::range_of(lo, hi);
    for (int a = 0; a < 3; ++a) {
      SCOPED_TRACE(testing::Message() << "lo " << lo[a] << " hi " << hi[a]);
      const int32_t low = grid_detail::cell_of(lo[a]);
      ASSERT_EQ(r.lo[a], low);
      ASSERT_EQ(r.hi[a], std::max(low, grid_detail::cell_of(hi[a])));
    }
  }
}

}  // namespace
}  // namespace ff::physics_detail
