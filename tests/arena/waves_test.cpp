/*
 * Plays whole levels through the level controller and its enemy sets, and checks wave timing, the
 * choice of level, the outcome and the load checks. A test builds the world, then a Fight, then a
 * Level on top of it, and open_level steps until the first wave's enemies have started. Enemies
 * die by direct TakeDamage calls, so no shot has to hit, and delays are measured in stepped engine
 * time. Changes to the controller's lists or index come before the first frame, because it picks
 * its level when it starts. The layout table steps no frames at all.
 */
#include "arena/enemy_ctrl.h"
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "arena/enemy_set.h"
#include "core/game_core.h"
#include "tests/arena/arena_fixture.h"
#include "tests/support/type_checks.h"

namespace game::test {
namespace {

using ff::test::reports;
using ff::test::type_check_below;

// The extra 1e-6 absorbs rounding in the summed frame times. A half-second delay may thus be
// measured as anything from 0.5 to about 0.5167 s.
constexpr double kFrameSlack = 1.0 / 60 + 1e-6;  // a scheduled call runs on the first frame at or after its time

bool shown(const ff::SceneObject* o) { return o->active_self(); }

// Runs until the level's set comes (2 s after the controller started) and its first wave has
// started. Returns how long the set took to come.
double open_level(ArenaWorld& w, Level& l, size_t set = 0) {
  w.frame();  // the controller starts
  // The clock starts after the frame above, so the returned time is one frame short of the full
  // delay; a caller that compares it with kSpawnDelay adds 1/60 back.
  const double came = w.seconds_until([&] { return shown(&l.sets[set]->object()); });
  w.frames(2);  // the set starts and spawns wave 0; then its enemies start
  return came;
}

TEST(Waves, EachWaveFollowsHalfASecondAfterTheLastAndTheWinOneSecondAfterTheLastDeath) {
  // The layouts cover waves of unequal size, a level whose first wave is also its last, and waves
  // of equal size.
  const std::vector<std::vector<int>> layouts = {{3, 2, 4}, {1}, {2, 2}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.size() << " waves, first of " << layout[0]);
    ArenaWorld w;
    Fight f = w.fight();
    Level l = w.level(f, {layout});
    EnemySet& set = *l.sets[0];
    EXPECT_NEAR(open_level(w, l) + 1.0 / 60, EnemyCtrl::kSpawnDelay, kFrameSlack) << "the set comes 2 s after the start";
    int total = 0;
    for (int n : layout) total += n;
    EXPECT_EQ(set.total(), static_cast<float>(total));

    // Index of the current wave's first holder in the set's flat list of holders. For {3, 2, 4} it
    // goes 0, 3, 5.
    size_t first = 0;
    int killed = 0;
    for (size_t wave = 0; wave < layout.size(); ++wave) {
      const size_t size = static_cast<size_t>(layout[wave]);
      // Holders of earlier waves stay active after their enemies die; only those of later waves
      // are still hidden. In wave 1 of {3, 2, 4}, holders 0 to 4 are shown and 5 to 8 are not.
      for (size_t i = 0; i < l.enemies[0].size(); ++i)
        EXPECT_EQ(shown(l.enemies[0][i].holder), i < first + size) << "wave " << wave << ", holder " << i;
      EXPECT_EQ(set.curWave, static_cast<int32_t>(wave));
      EXPECT_EQ(set.Remaining, static_cast<int32_t>(size));
      for (size_t i = first; i < first + size; ++i) {
        l.enemy(0, i).health->TakeDamage(1);
        ++killed;
        // The bar counts kills over the whole set, not the wave: after the first wave of {3, 2, 4}
        // it stands at 3/9.
        EXPECT_FLOAT_EQ(l.progress->fill(), static_cast<float>(killed) / static_cast<float>(total));
        EXPECT_FALSE(shown(l.win));
      }
      first += size;
      // After the last wave, first is one past the end of the holders, so there is no next holder
      // to wait for and the wait for the win is measured below instead.
      if (wave + 1 < layout.size()) {
        const double gap = w.seconds_until([&] { return shown(l.enemies[0][first].holder); });
        // The lower bound has no slack, since a wave may come up to a frame late but not early.
        EXPECT_GE(gap, EnemySet::kNextWaveDelay);
        EXPECT_LE(gap, EnemySet::kNextWaveDelay + kFrameSlack);
        w.frame();  // the new wave's enemies start
      }
    }
    EXPECT_FLOAT_EQ(l.progress->fill(), 1.0f);
    f.rack->StartShooting();  // firing at the last moment: the win must stop it
    // Without a stream running at this point, the later check that it has stopped would prove
    // nothing.
    ASSERT_TRUE(f.gun->Loop->is_emitting());
    const double to_win = w.seconds_until([&] { return shown(l.win); });
    EXPECT_GE(to_win, EnemySet::kClearDelay);
    EXPECT_LE(to_win, EnemySet::kClearDelay + kFrameSlack);
    EXPECT_FALSE(f.a.player->CanMove);
    EXPECT_FALSE(f.gun->Loop->is_emitting());
    EXPECT_FALSE(shown(f.a.canvas));
  }
}

TEST(Waves, AChildListedInNoWaveKeepsTheBarBelowFullButTheLevelIsStillWon) {
  ArenaWorld w;
  Fight f = w.fight();
  Level l = w.level(f, {{2}});
  // The set's total counts its children, not its wave entries, so this one raises it to 3 while
  // only two can be killed through the waves.
  w.enemy(l.sets[0]->object(), "Stray", {0, 0, -10});
  open_level(w, l);
  EXPECT_EQ(l.sets[0]->total(), 3.0f);
  l.enemy(0, 0).health->TakeDamage(1);
  l.enemy(0, 1).health->TakeDamage(1);
  EXPECT_FLOAT_EQ(l.progress->fill(), 2.0f / 3.0f);
  w.run_seconds(1.1);
  EXPECT_TRUE(shown(l.win));
  EXPECT_LT(l.progress->fill(), 1.0f);
}

TEST(Waves, AKillWithNoEnemyOfTheWaveAliveIsReportedAndCannotStallTheLevel) {
  ArenaWorld w;
  ff::test::LogCapture log(ff::LogLevel::Error);
  Fight f = w.fight();
  Level l = w.level(f, {{1, 1}});
  open_level(w, l);
  l.enemy(0, 0).health->TakeDamage(1);
  // The wave's only enemy is already dead and the next wave is still half a second away, so
  // Remaining is 0 and one more decrement would take it to -1.
  l.sets[0]->RemoveEnemy();  // a stray report between waves
  EXPECT_TRUE(log.has(ff::LogLevel::Error, "no enemy of its current wave was alive")) << log.all_text();
  EXPECT_EQ(l.sets[0]->Remaining, 0);
  // 0.6 s passes the half-second gap, and the extra frame lets the new enemy start before it is
  // hit.
  w.run_seconds(0.6);
  w.frame();
  l.enemy(0, 1).health->TakeDamage(1);
  w.run_seconds(1.1);
  EXPECT_TRUE(shown(l.win)) << "the second wave still ends the level";
}

// Ten levels of one enemy each; unlock displays for levels 1, 3 and 7. With `looping`, the
// game core restores the level and a set loop flag from the store, as after a pass past level 10.
struct TenLevels {
  ArenaWorld w;
  Fight f;
  Level l;
  // An empty core_level means no game core, and the controller then uses designer_index. The two
  // count differently: core levels start at 1, designer indexes at 0, so level 3 and index 2 pick
  // the same entry.
  explicit TenLevels(std::optional<int32_t> core_level, int32_t designer_index = 0, bool looping = false) {
    if (looping && core_level) {
      w.seed_store({{std::string(kCurrentLevelKey), *core_level}, {std::string(kLoopKey), 1}});
      w.boot_into_forge();
    } else if (core_level) {
      w.boot_into_forge();  // the game core runs; the arena is built in the open (empty) forge
      // Setting the field directly lets a test use levels such as 0 and 11 that lie outside the
      // ten entries.
      GameCore::Instance->CurrentLevel = *core_level;
    }
    f = w.fight();
    l = w.level(f, std::vector<std::vector<int>>(10, {1}), {1, 3, 7});
    l.ctrl->set_current_level(designer_index);
  }
};

// The designer index is 5 in each case with a game core, an index none of them expects, so a
// controller that wrongly preferred it would open the wrong set and fail.
TEST(LevelChoice, TheLevelIndexesTheSetsAndUnlocksDirectlyWithAndWithoutTheGameCore) {
  struct Case {
    const char* what;
    std::optional<int32_t> core_level;
    int32_t designer;
    size_t index;
    bool unlock;
  } cases[] = {
      {"level 1", 1, 5, 0, true},
      {"level 3", 3, 5, 2, true},
      {"level 10", 10, 5, 9, false},
      {"loop level 7 reuses the first pass's entry", 7, 5, 6, true},
      {"no game core: the designer's index 4", std::nullopt, 4, 4, false},
      {"no game core: the designer's index 2", std::nullopt, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TenLevels s(c.core_level, c.designer);
    s.w.frame();
    EXPECT_EQ(s.l.ctrl->current_level(), static_cast<int32_t>(c.index));
    for (size_t i = 0; i < 10; ++i) {
      // Entries of levels without an unlock display are null; here only indexes 0, 2 and 6 hold an
      // object.
      if (const ff::SceneObject* u = s.l.ctrl->Unlocks[i].get()) {
        EXPECT_EQ(shown(u), c.unlock && i == c.index) << i;
      }
    }
    EXPECT_EQ(shown(s.l.unlock), c.unlock);
    EXPECT_EQ(shown(s.l.unlock2), c.unlock);
    s.w.run_seconds(2.1);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(shown(&s.l.sets[i]->object()), i == c.index) << "set " << i;
  }
}

TEST(LevelChoice, EveryLoopLevelReusesTheFirstPassEntry) {
  for (int32_t level = 5; level <= 10; ++level) {
    SCOPED_TRACE(testing::Message() << "loop level " << level);
    TenLevels s(level, 0, true);
    // If the loop flag were lost during the boot, the rest would only repeat a first pass, so the
    // test stops here.
    ASSERT_EQ(s.w.store().read(std::string(kLoopKey), 0), 1);
    s.w.frame();
    const auto index = static_cast<size_t>(level - 1);
    EXPECT_EQ(s.l.ctrl->current_level(), level - 1);
    EXPECT_EQ(shown(s.l.unlock), level == 7) << "the unlock display of level 7 shows on every pass";
    s.w.run_seconds(2.1);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(shown(&s.l.sets[i]->object()), i == index) << "set " << i;
  }
}

// The cases miss the ten entries on both sides: level 11 gives index 10 and level 0 gives -1.
TEST(LevelChoice, ALevelOutsideTheListsIsReportedAndBringsNoEnemyWhileTheArenaGoesOn) {
  struct Case {
    const char* what;
    std::optional<int32_t> core_level;
    int32_t designer;
  } cases[] = {{"level 11", 11, 0}, {"level 0", 0, 0}, {"designer index 10", std::nullopt, 10},
               {"designer index -1", std::nullopt, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TenLevels s(c.core_level, c.designer);
    // The capture begins once the level is built, so its first line comes from the controller's
    // run and not from the setup.
    ff::test::LogCapture log(ff::LogLevel::Error);
    s.w.frame();
    s.w.run_seconds(2.5);
    EXPECT_TRUE(log.has(ff::LogLevel::Error, "has no entry in Unlocks")) << log.all_text();
    EXPECT_TRUE(log.has(ff::LogLevel::Error, "has no entry in EnemySets")) << log.all_text();
    EXPECT_EQ(log.lines().front().tag, "arena");
    EXPECT_FALSE(shown(s.l.unlock));
    for (EnemySet* set : s.l.sets) EXPECT_FALSE(shown(&set->object()));
    s.f.a.player->TakeDamage(1);
    s.w.run_seconds(1.1);
    EXPECT_TRUE(shown(s.f.a.fail_screen)) << "the arena still plays: the avatar can lose";
  }
}

TEST(LevelChoice, AnEmptySetEntryIsReportedAndBringsNoEnemy) {
  // An entry left empty in code (the load refuses one in data), or one whose set is gone.
  for (bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "a destroyed set" : "an empty entry");
    TenLevels s(std::nullopt, 3);
    ff::test::LogCapture log(ff::LogLevel::Error);
    if (!destroyed) s.l.ctrl->EnemySets[3] = nullptr;
    s.w.frame();
    // The controller has started with a live set by now, and the set vanishes during the 2 s wait.
    // The empty entry above is instead in place before the start.
    if (destroyed) s.l.sets[3]->object().destroy();
    s.w.run_seconds(2.1);
    EXPECT_TRUE(log.has(ff::LogLevel::Error, "is empty; no enemy comes")) << log.all_text();
    EXPECT_EQ(log.lines().front().tag, "arena");
    for (size_t i = 0; i < 10; ++i) {
      // In the destroyed case this plain pointer refers to an object that is gone, so it must not
      // be read.
      if (i == 3) continue;
      EXPECT_FALSE(shown(&s.l.sets[i]->object())) << "no other level's set stands in, set " << i;
    }
    s.f.a.player->TakeDamage(1);
    s.w.run_seconds(1.1);
    EXPECT_TRUE(shown(s.f.a.fail_screen)) << "the arena still plays: the avatar can lose";
  }
}

TEST(LevelOutcome, NextCompletesTheLevelThroughTheGameCoreOnlyWhenThereIsOne) {
  {
    TenLevels s(std::nullopt);
    s.w.frame();
    s.l.ctrl->next();
    s.w.frame();
    EXPECT_TRUE(s.w.events.empty());
    EXPECT_TRUE(s.w.scenes.empty());
  }
  TenLevels s(2);
  s.w.frame();
  s.l.ctrl->next();
  s.w.frame();
  // Completing level 2 records level002 first and then the start of level 3, which is also the
  // level the store ends up with.
  ASSERT_EQ(s.w.events.size(), 2u);  // the completion, then the next level's start
  EXPECT_EQ(s.w.events[0], complete("level002", 0));
  EXPECT_EQ(s.w.scenes, std::vector<int>{kForgeScene});
  EXPECT_EQ(s.w.store().read("CurrentLevel", 0), 3);
}

// --- load checks of the layout the code relies on ---

TEST(LevelLayout, TheLoadChecksNameEveryBrokenRuleOfTheLayout) {
  struct Case {
    const char* what;
    std::function<void(ArenaWorld&, Level&)> mutate;
    const char* expected;  // part of one problem; empty: no problem at all
  } cases[] = {
      {"the layout as built", [](ArenaWorld&, Level&) {}, ""},
      {"a set that starts active", [](ArenaWorld&, Level& l) { l.sets[0]->object().set_active(true); },
       "EnemySet/: The enemy set 'Level/Set1' must start inactive"},
      {"a child in no wave",
       [](ArenaWorld& w, Level& l) { w.enemy(l.sets[0]->object(), "Stray", {}); }, "child 'Stray' is listed in no wave"},
      {"an empty wave", [](ArenaWorld&, Level& l) { l.sets[0]->Waves.emplace_back(); }, "Waves/2: A wave with no enemies"},
      {"a holder listed twice",
       [](ArenaWorld&, Level& l) { l.sets[0]->Waves[1].Enemies.push_back(l.sets[0]->Waves[0].Enemies[0]); }, "listed twice"},
      {"a holder of another set",
       [](ArenaWorld&, Level& l) { l.sets[0]->Waves[0].Enemies.push_back(l.sets[1]->Waves[0].Enemies[0]); },
       "is not a direct child of the set"},
      {"an active holder", [](ArenaWorld&, Level& l) { l.enemy(0, 0).holder->set_active(true); }, "must start inactive: its wave"},
      {"an empty enemy entry", [](ArenaWorld&, Level& l) { l.sets[0]->Waves[0].Enemies.emplace_back(); }, "An empty enemy entry"},
      {"Unlocks shorter than EnemySets", [](ArenaWorld&, Level& l) { l.ctrl->Unlocks.pop_back(); }, "Unlocks has 1 entries"},
      {"the controller below another object",
       [](ArenaWorld& w, Level& l) { l.top->set_parent(&w.make("World")); }, "must sit on a topmost object"},
      {"a set outside the controller's hierarchy",
       [](ArenaWorld&, Level& l) { l.sets[1]->object().set_parent(nullptr); }, "must lie below the level controller"},
      {"no win screen", [](ArenaWorld&, Level& l) { l.ctrl->WinScreen = nullptr; }, "WinScreen: The level controller needs the win screen"},
      {"a moving object that does not hold the enemy",
       [](ArenaWorld& w, Level& l) { l.enemy(0, 0).health->m_parent = w.make("Elsewhere"); }, "must contain the whole enemy"},
      {"an animator without the Attack flag",
       [](ArenaWorld&, Level& l) { l.enemy(0, 0).animator->parameters.pop_back(); }, "animator has no parameter \"Attack\""},
      {"an enemy that walks backwards", [](ArenaWorld&, Level& l) { l.enemy(0, 0).health->Speed = -1; }, "Speed"},
      {"an attack without its reach",
       [](ArenaWorld&, Level& l) { l.enemy(0, 0).reach->get_component<ff::Collider>()->is_trigger = false; },
       "needs a trigger collider"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArenaWorld w;
    Fight f = w.fight();
    // The cases rely on this shape: the first set has two waves of 1 and 2 enemies, so an appended
    // wave is Waves/2, and two sets mean that Unlocks is left with 1 entry after a pop.
    Level l = w.level(f, {{1, 2}, {1}}, {2});
    c.mutate(w, l);
    // The check walks down from the level's top object, and an empty expected text demands that it
    // finds no problem.
    EXPECT_TRUE(reports(type_check_below(*l.top), c.expected));
  }
}

}  // namespace
}  // namespace game::test
