// Winning and failing: what is reported, what is stored, which scene opens, and the draw of
// the next level once a win passes MaxLevel.
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <set>
#include "platform/math/random.h"
#include "tests/core/core_world.h"

namespace game::test {
namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
// The value lies outside the levels 1 to 10 that the other rows expect, so it can't be mistaken
// for a real next level.
constexpr int kDrawn = -1000;  // the row's level comes from the draw

// The level the engine's generator gives for a world of this seed, when the win is its first draw.
int32_t expected_draw(uint64_t seed) { return ff::Random(seed).range_int(5, 11); }

TEST(Win, AdvancesStoresAndReopensTheForge) {
  struct Row {
    const char* what;
    int32_t level;
    std::optional<int32_t> loop;  // empty: never written
    Event completion;
    int32_t next_level;  // or kDrawn
    std::optional<int32_t> loop_after;
    Event next_start;
  };
  const uint64_t seed = 11;
  // One value serves all drawing rows, since each world is built with the same seed and its win
  // makes the generator's first draw.
  const int32_t drawn = expected_draw(seed);
  const Row rows[] = {
      {"win 9 -> 10", 9, std::nullopt, complete("level009", 5000), 10, std::nullopt, start("level010", 15000)},
      {"win 10 -> draw, loop on", 10, std::nullopt, complete("level010", 5000), kDrawn, 1, start("levelLOOP", 15000)},
      {"looping: win 7 -> 8", 7, 1, complete("levelLOOP", 5000), 8, 1, start("levelLOOP", 15000)},
      {"looping: win 10 -> draw", 10, 1, complete("levelLOOP", 5000), kDrawn, 1, start("levelLOOP", 15000)},
      {"stored past MaxLevel", 14, 0, complete("level014", 5000), kDrawn, 1, start("levelLOOP", 15000)},
      {"loop 2 is not looping", 9, 2, complete("level009", 5000), 10, 2, start("level010", 15000)},
      {"loop 2 past MaxLevel", 10, 2, complete("level010", 5000), kDrawn, 1, start("levelLOOP", 15000)},
      {"largest level", kMaxInt, 1, complete("levelLOOP", 5000), kDrawn, 1, start("levelLOOP", 15000)},
      {"level 0", 0, 0, complete("levelLOOP", 5000), 1, 0, start("level001", 15000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CoreWorld world(seeded(seed));
    world.seed_store({{"CurrentLevel", row.level}, {"Cash", 5000}});
    // Loop is seeded apart from the other keys so that an empty optional leaves the key absent,
    // which is a different starting state from a stored 0.
    if (row.loop) world.seed_store({{"Loop", *row.loop}});
    GameCore& core = world.boot_into_forge();

    core.LevelComplete();
    const bool draws = row.next_level == kDrawn;
    const int32_t next = draws ? drawn : row.next_level;
    EXPECT_EQ(core.CurrentLevel, next);
    EXPECT_EQ(core.Cash, 15000);
    std::vector<Write> writes;
    // The comparison covers order as well as content: Loop comes first and is written only on a
    // draw, then CurrentLevel, then Cash. A draw writes 1 even where 1 is already stored, and it
    // replaces a stored 2.
    if (draws) writes.emplace_back("Loop", 1);
    writes.emplace_back("CurrentLevel", next);
    writes.emplace_back("Cash", 15000);
    EXPECT_EQ(world.writes, writes);
    EXPECT_EQ(world.store().find("Loop"), row.loop_after);
    // The completion is named from the level, loop and cash before the win, the start from those
    // after it. Winning level 10 with 5000 therefore gives level010 with 5000, then levelLOOP with
    // 15000. Both are sent inside LevelComplete(), before any further frame.
    EXPECT_EQ(world.events, (std::vector<Event>{row.completion, row.next_start}));

    // The scene change requested by the win is carried out in a frame, so one must run before
    // scenes is read.
    world.frame();
    EXPECT_EQ(world.scenes, std::vector<int>{kForgeScene}) << "no one-second wait after a win";
    if (!draws) {
      // An untouched engine generator still gives the same first number as a fresh one with this
      // seed. The check itself consumes a number, so it has to come last.
      EXPECT_EQ(world.engine().random().next_u64(), ff::Random(seed).next_u64()) << "no draw was made";
    }
  }
}

// The draw is range_int(5, 11), whose upper bound is excluded. Comparing the whole set over 30
// seeds catches a bound that is off by one at either end, as well as a level that can't be
// reached.
TEST(Win, PastMaxLevelEveryLevelFromFiveToTenIsDrawnWithTheEngineGenerator) {
  std::set<int32_t> seen;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    CoreWorld world(seeded(seed));
    world.seed_store({{"CurrentLevel", 10}});
    GameCore& core = world.boot_into_forge();
    core.LevelComplete();
    ASSERT_EQ(core.CurrentLevel, expected_draw(seed)) << "seed " << seed;
    seen.insert(core.CurrentLevel);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{5, 6, 7, 8, 9, 10}));
}

TEST(Win, CashGrowsByTenThousandPerWinFromAnEmptyStore) {
  for (int wins : {1, 3, 12}) {  // 12 runs past the first draw
    SCOPED_TRACE(wins);
    CoreWorld world;
    GameCore& core = world.boot_into_forge();
    for (int i = 0; i < wins; ++i) {
      core.LevelComplete();
      // The frame lets the requested scene change happen before the next win, as it would in play.
      world.frame();
    }
    EXPECT_EQ(core.Cash, 10000 * wins);
    EXPECT_EQ(world.store().read("Cash", -1), 10000 * wins);
    ASSERT_EQ(world.events.size(), 2u * static_cast<size_t>(wins));
    // Each win adds a completion and then a start, so the second to last event is the last
    // completion. After 3 wins there are 6 events, and index 4 carries 20000 while Cash is already
    // 30000.
    EXPECT_EQ(std::get<2>(world.events[world.events.size() - 2]), 10000 * (wins - 1))
        << "the completion carries the cash before the reward";
  }
}

// The first win has room for 4000 of its 10000 and must stop at the limit, since a plain signed
// addition would overflow. The second win starts at the limit and adds nothing. Each win sends two
// events, so the completions are at indexes 0 and 2.
TEST(Win, CashStopsAtTheLargestStorableValue) {
  CoreWorld world;
  world.seed_store({{"CurrentLevel", 3}, {"Cash", kMaxInt - 4000}});
  GameCore& core = world.boot_into_forge();
  core.LevelComplete();
  EXPECT_EQ(core.Cash, kMaxInt);
  world.frame();
  core.LevelComplete();
  EXPECT_EQ(core.Cash, kMaxInt);
  EXPECT_EQ(world.store().read("Cash", 0), kMaxInt);
  EXPECT_EQ(world.events[0], complete("level003", kMaxInt - 4000));
  EXPECT_EQ(world.events[2], complete("level004", kMaxInt));
}

TEST(Fail, ReportsOnceAndReopensTheArenaWithNothingStored) {
  struct Row {
    int32_t level;
    std::optional<int32_t> loop;
    Event failure;
  };
  const Row rows[] = {
      {7, std::nullopt, fail("level007", 40000)},
      {7, 1, fail("level007", 40000)},  // no loop form for failures
      {0, 0, fail("level000", 40000)},
      {1000, 2, fail("level1000", 40000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    CoreWorld world;
    world.seed_store({{"CurrentLevel", row.level}, {"Cash", 40000}});
    if (row.loop) world.seed_store({{"Loop", *row.loop}});
    GameCore& core = world.boot_into_forge();
    core.LoadShootScene();
    world.frame();
    // Only the scene list is cleared, so that the arena recorded below comes from the failure. The
    // events are kept, which means that entering the arena must not have reported anything either.
    world.scenes.clear();

    core.Failed();
    // Three seconds is long enough for a level start delayed by the launch's one-second wait to
    // show up.
    world.run_seconds(3);
    EXPECT_EQ(world.events, std::vector<Event>{row.failure}) << "and no level start for the retry";
    EXPECT_EQ(world.scenes, std::vector<int>{kArenaScene});
    EXPECT_TRUE(world.writes.empty());
    EXPECT_EQ(core.CurrentLevel, row.level);
    EXPECT_EQ(core.Cash, 40000);
    // A key that was absent must still be absent, so find() is compared with the optional itself
    // and not with a default.
    EXPECT_EQ(world.store().find("Loop"), row.loop);
  }
}

TEST(SceneFlow, RoutinesAreCallableByName) {
  // Controls and schedules reach the game core by routine name.
  CoreWorld world;
  GameCore& core = world.boot_into_forge();
  const ff::TypeInfo& type = GameCore::static_type();
  for (const char* name : {"LoadForgeScene", "LoadShootScene", "LevelComplete", "Failed"})
    EXPECT_NE(type.find_routine(name), nullptr) << name;
  // Each call only requests a scene, so a frame follows it before the next one; otherwise the two
  // entries in scenes could not be told apart. The win from level 1 is what makes CurrentLevel 2.
  type.find_routine("LoadShootScene")->call(core);
  world.frame();
  type.find_routine("LevelComplete")->call(core);
  world.frame();
  EXPECT_EQ(world.scenes, (std::vector<int>{kArenaScene, kForgeScene}));
  EXPECT_EQ(core.CurrentLevel, 2);
}

}  // namespace
}  // namespace game::test
