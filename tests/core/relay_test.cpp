// The progression relay and the analytics core: which name and score each report carries, and
// which relay or analytics core is the one in use.
#include <gtest/gtest.h>
#include <limits>
#include "core/progression_name.h"
#include "tests/core/core_world.h"

namespace game::test {
namespace {

// The padding counts digits and not the sign, so -5 becomes level-005 and -1000 needs no padding.
// The smallest int32_t has no positive counterpart in that type, so its row guards against
// negating the level in 32 bits.
TEST(ProgressionName, LevelsAreWrittenWithAtLeastThreeDigits) {
  const std::pair<int32_t, const char*> rows[] = {
      {0, "level000"},     {1, "level001"},       {42, "level042"},
      {999, "level999"},   {1000, "level1000"},   {-5, "level-005"},
      {-1000, "level-1000"},
      {std::numeric_limits<int32_t>::max(), "level2147483647"},
      {std::numeric_limits<int32_t>::min(), "level-2147483648"},
  };
  for (const auto& [level, name] : rows) EXPECT_EQ(level_progression_name(level), name) << level;
}

enum class Report { Start, Complete, Fail };

// The loop flag is passed in by the caller, while the level and the cash are taken from the live
// game core when the report is made. That is why one world can serve all rows, with just its
// recorded events cleared between them.
TEST(Relay, NamesEachReportFromTheLevelAndTheLoopFlag) {
  struct Row {
    Report report;
    int32_t loop;  // unused by failures
    int32_t level, cash;
    Event sent;
  };
  const Row rows[] = {
      {Report::Start, 0, 1, 0, start("level001", 0)},
      {Report::Start, 1, 7, 50000, start("levelLOOP", 50000)},
      {Report::Start, 2, 7, 50000, start("level007", 50000)},  // only exactly 1 is looping
      {Report::Start, -1, 3, 20000, start("level003", 20000)},
      {Report::Start, 0, 0, 0, start("levelLOOP", 0)},  // level 0 reads as a loop level
      {Report::Start, 0, 1000, 10, start("level1000", 10)},
      {Report::Start, 0, -5, 10, start("level-005", 10)},
      {Report::Complete, 0, 10, 90000, complete("level010", 90000)},
      {Report::Complete, 1, 4, 90000, complete("levelLOOP", 90000)},
      {Report::Complete, 2, 4, 90000, complete("level004", 90000)},
      {Report::Complete, 0, 0, 90000, complete("levelLOOP", 90000)},
      {Report::Fail, 1, 7, 70000, fail("level007", 70000)},  // no loop form
      {Report::Fail, 0, 0, 70000, fail("level000", 70000)},  // and no test for 0
      {Report::Fail, 0, -5, -1, fail("level-005", -1)},
  };
  CoreWorld world;
  GameCore& core = world.boot_into_forge();
  for (const Row& row : rows) {
    // Field 1 of an event is the progression name, so a failing row is identified by its expected
    // name and its flag.
    SCOPED_TRACE(std::get<1>(row.sent) + " loop " + std::to_string(row.loop));
    world.events.clear();
    // The fields are set directly, without the store or a win, so that combinations such as level
    // 0 with a negative or zero cash can reach the relay.
    core.CurrentLevel = row.level;
    core.Cash = row.cash;
    switch (row.report) {
      case Report::Start: EventManager::Instance->LevelStart(row.loop); break;
      case Report::Complete: EventManager::Instance->LevelCompleted(row.loop); break;
      case Report::Fail: EventManager::Instance->LevelFailed(); break;
    }
    EXPECT_EQ(world.events, std::vector<Event>{row.sent});
  }
}

// The rule here is the opposite of the one for GACore: a later EventManager leaves Instance alone,
// whereas a later GACore takes it over.
TEST(Relay, TheFirstRelayStaysInUse) {
  CoreWorld world;
  world.boot_into_forge();
  const ff::Ref<EventManager> first = EventManager::Instance;
  world.engine().create_object("SecondRelay").add_component<EventManager>();
  EXPECT_TRUE(EventManager::Instance == first);
}

TEST(AnalyticsCore, EachNewAnalyticsCoreReplacesTheLastAndInitialisesTheService) {
  CoreWorld world;
  world.boot();
  EXPECT_TRUE(world.analytics().initialised());
  GACore& second = world.engine().create_object("SecondAnalytics").add_component<GACore>();
  EXPECT_EQ(GACore::Instance.get(), &second);
  world.run_seconds(1.1);
  // The second core is added before the launch report is due, so this shows that replacing the
  // core neither loses the report nor sends it twice.
  EXPECT_EQ(world.events, std::vector<Event>{start("level001", 0)});
}

// The launch still reports its level start at one second, but the report is dropped because the
// service did not initialise. The scene change does not depend on it, so the log entry is the sign
// that the setup failed.
TEST(AnalyticsCore, WithoutKeysTheServiceStaysUninitialisedAndNothingIsSent) {
  CoreWorld world(with_settings("[analytics]\ngame_key = \"\"\n"));
  world.boot();
  EXPECT_FALSE(world.analytics().initialised());
  world.run_seconds(1.1);
  EXPECT_TRUE(world.events.empty());
  EXPECT_EQ(world.scenes, std::vector<int>{kForgeScene}) << "the game goes on";
  EXPECT_TRUE(world.log().has(ff::LogLevel::Error, "game_key"));
}

}  // namespace
}  // namespace game::test
