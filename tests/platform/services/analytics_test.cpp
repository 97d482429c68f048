/*
 * Records progression events into a temporary directory and checks the three places where they
 * show: the return value, the line in events.jsonl and the observer. initialise() has to succeed
 * first; until then a record is refused with a warning. Accepted events get rising sequence
 * numbers, which a later run picks up from the file. The failure cases check both the refusal and
 * the log message that explains it.
 */
#include "platform/services/analytics.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ff {
namespace {

using test::LogCapture;
using test::TempDir;

const AnalyticsConfig kKeys{"gamekey-31b7c0d2", "secretkey-84e1f6a9c3"};

// Parses line by line and throws on one that is not valid JSON, so it suits only logs whose lines
// are all whole. An empty log gives an empty vector.
std::vector<nlohmann::json> event_lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::istringstream in(TempDir::read(file));
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST(Analytics, RecordBeforeInitialiseIsNotSentButWarned) {
  LogCapture capture;
  TempDir dir;
  Analytics a(dir.path());
  int observed = 0;
  a.set_observer([&](const ProgressionEvent&) { ++observed; });

  EXPECT_FALSE(a.record_progression(ProgressionStatus::Start, "level001", 0));

  EXPECT_TRUE(capture.has(LogLevel::Warn, "not initialised"));
  // The warning carries status, name and score, so the log still shows which event was dropped.
  EXPECT_TRUE(capture.has(LogLevel::Warn, "Start level001 0"));
  EXPECT_FALSE(std::filesystem::exists(a.event_log_path()));
  EXPECT_EQ(observed, 0);
}

TEST(Analytics, EachStatusIsOneDurableLineAndObserved) {
  LogCapture capture;
  TempDir dir;
  Analytics a(dir / "data");  // created on initialise
  std::vector<ProgressionEvent> observed;
  a.set_observer([&](const ProgressionEvent& e) { observed.push_back(e); });
  ASSERT_TRUE(a.initialise(kKeys));

  EXPECT_TRUE(a.record_progression(ProgressionStatus::Start, "level001", 0));
  EXPECT_TRUE(a.record_progression(ProgressionStatus::Complete, "levelLOOP", 250));
  EXPECT_TRUE(a.record_progression(ProgressionStatus::Fail, "level-005", -3));

  // Read while the Analytics object is still alive: each line must have reached the file by the
  // time record_progression returned, not wait for the destructor.
  auto lines = event_lines(dir / "data" / "events.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  // Compared as parsed JSON, so key order and spacing do not matter. Numbering starts at 1.
  EXPECT_EQ(lines[0], nlohmann::json::parse(
      R"({"seq":1,"status":"Start","status_code":1,"progression":"level001","score":0})"));
  EXPECT_EQ(lines[1], nlohmann::json::parse(
      R"({"seq":2,"status":"Complete","status_code":2,"progression":"levelLOOP","score":250})"));
  EXPECT_EQ(lines[2], nlohmann::json::parse(
      R"({"seq":3,"status":"Fail","status_code":3,"progression":"level-005","score":-3})"));
  ASSERT_EQ(observed.size(), 3u);
  // The observer sees the same events in the same order as the file, sequence numbers included.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(to_json(observed[i]), lines[i]);
}

TEST(Analytics, SequenceCarriesOnAcrossRunsAndPastATornLine) {
  LogCapture capture;
  TempDir dir;
  {
    // The inner scope ends the first run before the file is touched again.
    Analytics first(dir.path());
    ASSERT_TRUE(first.initialise(kKeys));
    first.record_progression(ProgressionStatus::Start, "level001", 0);
    first.record_progression(ProgressionStatus::Complete, "level001", 10);
  }
  {  // a crash in the middle of writing the third event
    std::ofstream out(dir / "events.jsonl", std::ios::app);
    // No newline follows, so whatever is appended next would run on from this fragment unless the
    // fragment is closed off first.
    out << R"({"seq":3,"status":"St)";
  }
  Analytics second(dir.path());
  ASSERT_TRUE(second.initialise(kKeys));
  EXPECT_TRUE(capture.has(LogLevel::Warn, "incomplete line"));
  second.record_progression(ProgressionStatus::Start, "level002", 10);

  // Read as raw text, since event_lines would throw on the torn line.
  std::istringstream in(TempDir::read(dir / "events.jsonl"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two whole lines, the torn one and the new event: the fragment stays as it was, on a line of
  // its own. It does not count towards the sequence, so the new event takes number 3.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], R"({"seq":3,"status":"St)");
  EXPECT_EQ(nlohmann::json::parse(lines[3])["seq"], 3);
  EXPECT_EQ(nlohmann::json::parse(lines[3])["progression"], "level002");
}

TEST(Analytics, InitialiseRejectsEmptyKeys) {
  LogCapture capture;
  TempDir dir;
  Analytics a(dir.path());
  EXPECT_FALSE(a.initialise({"", "secretkey-84e1f6a9c3"}));
  EXPECT_TRUE(capture.has(LogLevel::Error, "game_key is empty"));
  EXPECT_FALSE(a.initialise({"gamekey-31b7c0d2", ""}));
  // Either key being empty is enough to refuse, and the object stays unusable for recording but
  // can still be initialised later with good keys.
  EXPECT_FALSE(a.initialised());
  EXPECT_FALSE(a.record_progression(ProgressionStatus::Fail, "level001", 1));
  EXPECT_TRUE(a.initialise(kKeys));
  EXPECT_TRUE(a.initialise(kKeys)) << "initialising again is harmless";
}

TEST(Analytics, BadStatusOrEmptyNameIsNotSent) {
  LogCapture capture;
  TempDir dir;
  Analytics a(dir.path());
  ASSERT_TRUE(a.initialise(kKeys));
  // The cast makes a value outside the three statuses, whose codes are 1 to 3. The warning gives
  // it as a number.
  EXPECT_FALSE(a.record_progression(static_cast<ProgressionStatus>(7), "level001", 1));
  EXPECT_FALSE(a.record_progression(ProgressionStatus::Start, "", 1));
  EXPECT_TRUE(capture.has(LogLevel::Warn, "status 7"));
  EXPECT_TRUE(capture.has(LogLevel::Warn, "empty progression name"));
  EXPECT_EQ(TempDir::read(a.event_log_path()), "");
}

TEST(Analytics, UnwritableDataDirectoryFailsInitialiseClearly) {
  LogCapture capture;
  TempDir dir;
  // A plain file stands where a parent directory is needed, so "data" cannot be created under it,
  // whatever rights the test runs with.
  auto blocker = dir.write("file", "not a directory");
  Analytics a(blocker / "data");
  EXPECT_FALSE(a.initialise(kKeys));
  EXPECT_TRUE(capture.has(LogLevel::Error, (blocker / "data").string()));
}

}  // namespace
}  // namespace ff
