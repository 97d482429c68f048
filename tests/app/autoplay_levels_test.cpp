// Whole levels through the real forge and arena: the autoplay player from an empty store plays
// the first pass and into the loop, and a run is repeatable from its seed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/headless/play_command.h"
#include "tests/app/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

using Played = test::Outcome;  // the trace is on `out`

Played autoplay(uint64_t levels, uint64_t seed, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"play", "--headless", "--store", ":memory:", "--levels",
                                   std::to_string(levels), "--seed", std::to_string(seed), "--trace", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  return test::run_in_process(args);
}

std::vector<nlohmann::json> records(const std::string& trace, const char* kind) {
  std::vector<nlohmann::json> out;
  for (const auto& r : test::trace_records(trace))
    if (r.contains(kind)) out.push_back(r[kind]);
  return out;
}

// The last value the trace stores under `key`, or `otherwise`.
int stored(const std::string& trace, const std::string& key, int otherwise) {
  int value = otherwise;
  for (const auto& s : records(trace, "store"))
    if (s["key"] == key) value = s["value"].get<int>();
  return value;
}

std::string name_of(int level) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "level%03d", level);
  return buf;
}

TEST(AutoplayLevels, TwelveLevelsFromAnEmptyStoreRunThroughTheFirstPassIntoTheLoop) {
  const Played run = autoplay(12, 1);
  ASSERT_EQ(run.status, 0) << run.err;

  // What the events must be for the outcomes that happened: each level starts once, each loss
  // fails it (and the retry starts nothing), each win completes it and starts the next. Past
  // the tenth win starts and completions are named levelLOOP; a failure keeps the level's number.
  std::vector<std::string> expected = {"Start " + name_of(1)};
  int wins = 0, losses = 0, level = 1;
  std::vector<nlohmann::json> events;
  for (const auto& r : test::trace_records(run.out)) {
    if (r.contains("store") && r["store"]["key"] == "CurrentLevel") level = r["store"]["value"].get<int>();
    if (!r.contains("event") || r["event"]["status"] == "Start") {
      if (r.contains("event")) events.push_back(r["event"]);
      continue;
    }
    events.push_back(r["event"]);
    if (r["event"]["status"] == "Fail") {
      ++losses;
      expected.push_back("Fail " + name_of(level));
      continue;
    }
    EXPECT_EQ(r["event"]["score"].get<int>(), 10000 * wins);
    expected.push_back("Complete " + (wins >= 10 ? std::string("levelLOOP") : name_of(level)));
    ++wins;
    expected.push_back("Start " + (wins >= 10 ? std::string("levelLOOP") : name_of(wins + 1)));
  }
  std::vector<std::string> got;
  for (const auto& e : events)
    got.push_back(e["status"].get<std::string>() + " " + e["progression"].get<std::string>());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(wins + losses, 12);
  EXPECT_GE(wins, 11) << "the player should keep the enemies off and win nearly every level";

  // Cash is reported before each reward and stored after it.
  EXPECT_EQ(stored(run.out, "Cash", 0), 10000 * wins);
  EXPECT_EQ(stored(run.out, "Loop", 0), 1);
  // The level after the tenth win is drawn from 5 to 10, and the loop counts on from there.
  std::vector<int> levels;
  for (const auto& s : records(run.out, "store"))
    if (s["key"] == "CurrentLevel") levels.push_back(s["value"].get<int>());
  ASSERT_GE(levels.size(), 11u);
  EXPECT_GE(levels[9], 5);
  EXPECT_LE(levels[9], 10);
  for (size_t i = 10; i < levels.size(); ++i)
    if (levels[i - 1] < 10) {
      EXPECT_EQ(levels[i], levels[i - 1] + 1);
    }
}

TEST(AutoplayLevels, ALostLevelIsRetriedThroughTheFailScreen) {
  // Enemies faster than the avatar catch it whatever the player does...
  ff::test::TempDir content;
  std::filesystem::copy(FF_SOURCE_DIR "/content", content.path(), std::filesystem::copy_options::recursive);
  const auto enemy_file = content / "templates/Enemy.json";
  std::string enemy = ff::test::TempDir::read(enemy_file);
  const std::string speed = "\"Speed\": 3.0";
  ASSERT_NE(enemy.find(speed), std::string::npos) << "the enemy template changed; update this fixture";
  content.write("templates/Enemy.json", enemy.replace(enemy.find(speed), speed.size(), "\"Speed\": 40.0"));
  // ...and one blow kills the avatar.
  const auto arena_file = content / "scenes/arena.json";
  std::string arena = ff::test::TempDir::read(arena_file);
  const std::string health = "\"Fill\": 1";
  ASSERT_NE(arena.find(health), std::string::npos) << "the arena changed; update this fixture";
  content.write("scenes/arena.json", arena.replace(arena.find(health), health.size(), "\"Fill\": 0.05"));

  const Played run = autoplay(2, 1, {"--content", content.path().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> got, scenes;
  for (const auto& e : records(run.out, "event"))
    got.push_back(e["status"].get<std::string>() + " " + e["progression"].get<std::string>());
  for (const auto& s : records(run.out, "scene")) scenes.push_back(s["name"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"Start level001", "Fail level001", "Fail level001"}));
  EXPECT_EQ(scenes, (std::vector<std::string>{"boot", "forge", "arena", "arena", "arena"}));
  EXPECT_EQ(stored(run.out, "Cash", 0), 0);
}

TEST(AutoplayLevels, OnAPhoneThePlayerTouches) {
  const Played run = autoplay(1, 2, {"--platform", "phone"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> got;
  for (const auto& e : records(run.out, "event"))
    got.push_back(e["status"].get<std::string>() + " " + e["progression"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"Start level001", "Complete level001", "Start level002"}));
}

TEST(AutoplayLevels, TheSameSeedPlaysTheSameGame) {
  const Played a = autoplay(2, 4), b = autoplay(2, 4);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_FALSE(records(a.out, "event").empty());
}

}  // namespace
}  // namespace ff::app
