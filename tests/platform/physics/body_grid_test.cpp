// The grid hands a box's proxies over in an order the sweeps' candidate order (and so which hit a
// bullet finds first) depends on: per cell in x, y, z order, each cell's entries in the order
// inserts, moves and removes left them (a removed entry's place taken by the cell's last). The
// grid finds entries by the place each member keeps and drops emptied cells at once; a plain
// model that searches its lists must see the very same order through crowded cells (past the
// inline entries), wide members (past the kept places), and cells emptied and refilled far away.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>
#include "platform/physics/bullet/layered_broadphase.h"

namespace ff::physics_detail {
namespace {

// The order rule, kept the plain way.
class ModelGrid {
 public:
  void add(int id, uint8_t layer, const GridRange& r) {
    for_cells(r, [&](int32_t x, int32_t y, int32_t z, uint8_t firsts) { cells_[{x, y, z}].push_back({id, layer, firsts}); });
  }
  void drop(int id, const GridRange& r) {
    for_cells(r, [&](int32_t x, int32_t y, int32_t z, uint8_t) {
      auto& list = cells_[{x, y, z}];
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) {
          list[i] = list.back();
          list.pop_back();
          break;
        }
    });
  }
  std::vector<int> query(const GridRange& q, uint32_t layer_mask) const {
    std::vector<int> out;
    for_cells(q, [&](int32_t x, int32_t y, int32_t z, uint8_t box_firsts) {
      auto it = cells_.find({x, y, z});
      if (it == cells_.end()) return;
      for (const Entry& e : it->second)
        if ((layer_mask >> e.layer & 1u) && (e.firsts | box_firsts) == 7) out.push_back(e.id);
    });
    return out;
  }

 private:
  struct Entry {
    int id;
    uint8_t layer, firsts;
  };
  template <class F>
  static void for_cells(const GridRange& r, F&& fn) {
    for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
      for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
          fn(x, y, z, static_cast<uint8_t>((x == r.lo[0]) | (y == r.lo[1]) << 1 | (z == r.lo[2]) << 2));
  }
  std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<Entry>> cells_;
};

TEST(BodyGrid, HandsOverProxiesInTheOrderOfAPlainSearchingGridThroughCrowdsWideBoxesAndFarTrails) {
  constexpr int kProxies = 300;
  auto proxies = std::make_unique<Proxy[]>(kProxies);
  struct Live {
    bool in = false;
    uint8_t layer = 0;
    GridRange range;
    uint32_t member = 0;
  };
  std::vector<Live> live(kProxies);
  BodyGrid grid;
  ModelGrid model;
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  // Most boxes crowd a few cells (entries spill past the inline ones); some are wide (more cells
  // than a member keeps places for); some fly far off, leaving cells that empty behind them.
  auto random_box = [&](FatBounds& fat) {
    const int shape = static_cast<int>(rng() % 10);
    const float spread = shape == 9 ? 4000.0f : 12.0f;
    const float size = shape == 8 ? uniform(8, 14) : uniform(0.2f, 5);
    const btVector3 lo(uniform(-spread, spread), uniform(-2, 2), uniform(-spread, spread));
    const btVector3 hi = lo + btVector3(size, uniform(0.2f, 3), size);
    fat.set(lo, hi);
    return BodyGrid::range_of(lo, hi);
  };
  for (int op = 0; op < 40000; ++op) {
    const int id = static_cast<int>(rng() % kProxies);
    Live& l = live[static_cast<size_t>(id)];
    FatBounds fat;
    if (!l.in) {
      l.layer = static_cast<uint8_t>(rng() % 3);
      l.range = random_box(fat);
      l.member = grid.insert(proxies[id], nullptr, l.layer, l.range, fat);
      model.add(id, l.layer, l.range);
      l.in = true;
    } else if (rng() % 4 == 0) {
      grid.remove(l.member, l.range);
      model.drop(id, l.range);
      l.in = false;
    } else {
      const GridRange to = rng() % 5 == 0 ? l.range : random_box(fat);
      grid.move(l.member, l.layer, l.range, to, fat);
      if (!(to == l.range)) {
        model.drop(id, l.range);
        model.add(id, l.layer, to);
      }
      l.range = to;
    }
    if (op % 7 != 0) continue;
    FatBounds box;
    GridRange q = random_box(box);
    q.hi[0] = std::min(q.hi[0], q.lo[0] + 3);  // at most 4 x 2 x 2 cells: few_cells
    q.hi[1] = std::min(q.hi[1], q.lo[1] + 1);
    q.hi[2] = std::min(q.hi[2], q.lo[2] + 1);
    ASSERT_TRUE(BodyGrid::few_cells(q));
    const uint32_t mask = op % 3 == 0 ? ~0u : 1u + (static_cast<uint32_t>(rng()) & 6u);
    std::vector<int> seen;
    grid.for_each_in(q, mask, [&](const BodyGrid::Member& m) { seen.push_back(static_cast<int>(m.proxy - proxies.get())); });
    ASSERT_EQ(seen, model.query(q, mask)) << "after operation " << op;
  }
}

}  // namespace
}  // namespace ff::physics_detail
