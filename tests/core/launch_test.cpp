// Launch: the game core restores the stored progress, keeps its object, and opens the forge
// one second later with one level start. A second game core leaves no trace.
#include <gtest/gtest.h>
#include "tests/core/core_world.h"

namespace game::test {
namespace {

TEST(Launch, FirstLaunchWithAnEmptyStoreStartsLevelOneInTheForgeAfterOneSecond) {
  CoreWorld world;
  world.boot();
  GameCore& core = *GameCore::Instance;
  EXPECT_EQ(core.CurrentLevel, 1);
  EXPECT_EQ(core.Cash, 0);
  EXPECT_EQ(core.max_level(), 10);

  // The two runs end at 0.98 s and 1.03 s after boot, so they bracket the one-second mark: an
  // opening that comes early fails here, and a late one fails in the next block.
  world.run_seconds(0.98);
  EXPECT_TRUE(world.events.empty()) << "the boot scene stays on screen for a second";
  EXPECT_TRUE(world.scenes.empty());

  world.run_seconds(0.05);
  EXPECT_EQ(world.events, std::vector<Event>{start("level001", 0)});
  EXPECT_EQ(world.scenes, std::vector<int>{kForgeScene});
  EXPECT_TRUE(world.writes.empty()) << "launching writes nothing";

  world.run_seconds(3);
  EXPECT_EQ(world.events.size(), 1u) << "the forge opens once";
  ASSERT_TRUE(GameCore::Instance) << "the game core survives the scene change";
  ASSERT_TRUE(EventManager::Instance);
  ASSERT_TRUE(GACore::Instance);
}

TEST(Launch, StoredProgressIsRestoredUnchecked) {
  struct Row {
    int32_t level, cash, loop;
    Event first_start;
  };
  const Row rows[] = {
      {7, 30000, 0, start("level007", 30000)},
      {14, 10000, 0, start("level014", 10000)},  // past MaxLevel: played as it is
      {8, 120000, 1, start("levelLOOP", 120000)},
      {-3, -50, 0, start("level-003", -50)},
  };
  // Each row gets its own world, because the store and the live game core belong to one run.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    CoreWorld world;
    // The store is filled before boot(), as that is when the game core reads it; later values
    // would not reach CurrentLevel or Cash.
    world.seed_store({{"CurrentLevel", row.level}, {"Cash", row.cash}, {"Loop", row.loop}});
    world.boot();
    EXPECT_EQ(GameCore::Instance->CurrentLevel, row.level);
    EXPECT_EQ(GameCore::Instance->Cash, row.cash);
    world.run_seconds(1.1);
    EXPECT_EQ(world.events, std::vector<Event>{row.first_start});
  }
}

TEST(Launch, ASecondGameCoreDestroysItsOwnObjectAndChangesNothing) {
  CoreWorld world;
  world.seed_store({{"CurrentLevel", 4}, {"Cash", 20000}});
  ff::SceneObject& first_object = world.boot();
  const ff::Ref<GameCore> first = GameCore::Instance;
  // Half a second leaves the first core's wait unfinished, so the duplicate arrives while the
  // opening is still pending.
  world.run_seconds(0.5);

  // A later one, while the first still waits to open the forge.
  ff::SceneObject& second_object = world.engine().create_object("AnotherCore");
  GameCore& second = second_object.add_component<GameCore>();
  // This reference is taken before the frame because it turns false once the object is destroyed,
  // whereas second_object and second must not be touched after that.
  const ff::ObjectRef second_ref = second_object;
  EXPECT_TRUE(GameCore::Instance == first);
  EXPECT_FALSE(second_object.kept_across_scenes());
  // The store holds level 4, so a 0 here shows that the duplicate did not load it.
  EXPECT_EQ(second.CurrentLevel, 0) << "a duplicate reads nothing";
  world.frame();
  EXPECT_FALSE(second_ref) << "destroyed at the end of its first frame";

  // An opening scheduled by the duplicate would fall due about 1.5 s after boot, well inside these
  // three seconds, and would show up as a second scene and a second level start.
  world.run_seconds(3);
  EXPECT_TRUE(GameCore::Instance == first);
  EXPECT_TRUE(ff::ObjectRef(first_object));
  EXPECT_EQ(world.events, std::vector<Event>{start("level004", 20000)});
  EXPECT_EQ(world.scenes, std::vector<int>{kForgeScene}) << "the forge is opened once";
  EXPECT_TRUE(world.writes.empty());
}

TEST(Launch, AGameCoreOfAnEndedRunIsAbsent) {
  {
    CoreWorld world;
    world.boot();
    ASSERT_TRUE(GameCore::Instance);
  }
  EXPECT_FALSE(GameCore::Instance) << "its object is gone with its engine";
  EXPECT_FALSE(EventManager::Instance);
  EXPECT_FALSE(GACore::Instance);
  CoreWorld next;
  next.boot();
  EXPECT_TRUE(GameCore::Instance) << "so the next run's game core is the first again";
}

// With a game core but no EventManager, the launch step at one second has nobody to report the
// level start to. The empty scene list shows that the error comes before the forge is opened.
TEST(Launch, AMissingRelayIsReportedAsABrokenContract) {
  CoreWorld world;
  world.engine().create_object("GameCore").add_component<GameCore>();
  EXPECT_THROW(world.run_seconds(1.1), ff::ContractError);
  EXPECT_TRUE(world.scenes.empty());
}

}  // namespace
}  // namespace game::test
