/*
 * Checks how the logger filters, delivers and masks lines. Most tests write through the
 * process-wide log() and read the result back from a LogCapture, so sinks they add must be removed
 * again before their captured locals go away. The redaction table uses a Log of its own, because
 * registered secrets would otherwise affect later tests. The remaining tests cover sinks that log
 * or throw, and the names of levels.
 */
#include "platform/services/log.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace ff {
namespace {

using test::LogCapture;

// With the threshold at Warn, debug and info vanish, so lines()[0] is the warning and lines()[1]
// the error.
TEST(Log, MinimumLevelDropsLowerLinesForEverySink) {
  LogCapture capture(LogLevel::Warn);
  log().debug("t", "d");
  log().info("t", "i");
  log().warn("t", "w");
  log().error("t", "e");
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].level, LogLevel::Warn);
  EXPECT_EQ(capture.lines()[0].tag, "t");
  EXPECT_EQ(capture.lines()[1].text, "e");
}

TEST(Log, RemovedSinkGetsNothingAndOthersStillDo) {
  LogCapture capture;
  int calls = 0;
  // The lambda holds a reference to the local counter, so it must be removed before this test
  // returns.
  SinkId id = log().add_sink([&](LogLevel, std::string_view, std::string_view) { ++calls; });
  log().info("t", "one");
  log().remove_sink(id);
  log().remove_sink(id);  // twice is harmless
  log().info("t", "two");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(Log, LineWrittenFromASinkArrivesAfterTheCurrentLine) {
  LogCapture capture;
  bool nested = false;
  SinkId id = log().add_sink([&](LogLevel, std::string_view, std::string_view) {
    // The nested line is delivered to this sink as well; without the flag it would answer its own
    // warning again and again.
    if (!nested) {
      nested = true;
      log().warn("inner", "from sink");
    }
  });
  log().info("outer", "first");
  log().remove_sink(id);
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].tag, "outer");
  EXPECT_EQ(capture.lines()[1].tag, "inner");
}

TEST(Log, ThrowingSinkDoesNotStopOtherSinks) {
  LogCapture capture;
  SinkId id = log().add_sink(
      [](LogLevel, std::string_view, std::string_view) { throw std::runtime_error("x"); });
  SinkId late = 0;
  int late_calls = 0;
  // Registered after the throwing sink, while the capture was set up before it, so delivery is
  // checked for sinks on both sides of the exception.
  late = log().add_sink([&](LogLevel, std::string_view, std::string_view) { ++late_calls; });
  EXPECT_NO_THROW(log().error("t", "still delivered"));
  log().remove_sink(id);
  log().remove_sink(late);
  EXPECT_EQ(late_calls, 1);
  EXPECT_TRUE(capture.has(LogLevel::Error, "still delivered"));
}

// Matches are found in the original text and overlapping ones share one mask. In "abcdef" the
// secrets cover characters 1-4 and 3-6, giving a single "***"; masking "abcd" alone first would
// leave "ef" showing.
TEST(Log, RedactMasksEverySecretIncludingOverlapsAndRepeats) {
  Log own;  // a private log, so this registry does not leak into other tests
  own.add_secret("abcd");
  own.add_secret("cdef");
  own.add_secret("");  // ignored, or every line would be masked
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"nothing here", "nothing here"},
      {"abcd", "***"},
      {"x abcd y abcd", "x *** y ***"},
      {"abcdef", "***"},  // two overlapping secrets: no tail of either shows
      {"zzcdefzz", "zz***zz"},
      {"abcabcd", "abc***"},
  };
  for (const auto& c : cases) EXPECT_EQ(own.redact(c.in), c.out) << c.in;
}

TEST(Log, SecretNeverReachesAnySinkOrStderr) {
  log().add_secret("hunter2secretvalue");
  LogCapture capture;
  log().set_stderr_enabled(true);
  testing::internal::CaptureStderr();
  // The secret is used as the tag too, since both tag and text must be masked, and it occurs twice
  // in the text to check that masking does not stop at the first match.
  log().info("hunter2secretvalue", "token=hunter2secretvalue;again hunter2secretvalue");
  std::string err = testing::internal::GetCapturedStderr();
  log().set_stderr_enabled(false);
  EXPECT_EQ(err, "[info] ***: token=***;again ***\n");
  EXPECT_EQ(capture.all_text().find("hunter2"), std::string::npos) << capture.all_text();
  // The free redact() knows the secrets registered on the shared log().
  EXPECT_EQ(redact("say hunter2secretvalue"), "say ***");
}

// Case is ignored and "warning" is accepted besides the name to_string gives. An unknown name
// yields nullopt, leaving the caller to decide what to do.
TEST(Log, ParseLevelNames) {
  EXPECT_EQ(parse_log_level("debug"), LogLevel::Debug);
  EXPECT_EQ(parse_log_level("INFO"), LogLevel::Info);
  EXPECT_EQ(parse_log_level("warning"), LogLevel::Warn);
  EXPECT_EQ(parse_log_level("error"), LogLevel::Error);
  EXPECT_EQ(parse_log_level("loud"), std::nullopt);
  for (auto l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error})
    EXPECT_EQ(parse_log_level(to_string(l)), l);
}

}  // namespace
}  // namespace ff
