/*
 * Checks which configurations Attribution::start accepts and what a refusal leaves behind. A
 * refused start returns false, keeps started() false and puts the reason in last_error(), which
 * the log repeats without the token. An accepted start logs one summary of environment, log level
 * and sending mode. The last test covers the step before that, where attribution_config_from turns
 * Settings into the AttributionConfig given to start().
 */
#include "platform/services/attribution.h"

#include <gtest/gtest.h>

#include "platform/services/settings.h"
#include "tests/support/log_capture.h"

namespace ff {
namespace {

using test::LogCapture;

// Positions count from 1 and in bytes: in "abcdefGhij12" the capital is character 7, and in the
// last case ten good characters precede a two-byte letter, so its first byte is character 11.
TEST(Attribution, MalformedTokensDoNotStartAndAreNotQuoted) {
  struct Case {
    const char* token;
    const char* reason;
  } cases[] = {
      {"", "empty"},
      {"abcdefghij1", "11 characters"},
      {"abcdefghij123", "13 characters"},
      {"abcdefGhij12", "character 7"},
      {"abcdef-hij12", "character 7"},
      {"abcdef hij12", "character 7"},
      {"abcdefhij12\xc3", "character 12"},  // a stray byte of a multi-byte letter
      {"abcdefhij1\xc3\xa9", "character 11"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the count of exactly one line meaningful.
    LogCapture capture;
    Attribution a;
    AttributionConfig config;
    config.app_token = c.token;
    EXPECT_FALSE(a.start(config)) << c.token;
    EXPECT_FALSE(a.started());
    EXPECT_NE(a.last_error().find(c.reason), std::string::npos) << a.last_error();
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(capture.lines()[0].text, "attribution not started: " + a.last_error());
    // find("") matches at position 0 of every string, so the empty token has to skip this check.
    if (*c.token) {
      EXPECT_EQ(capture.all_text().find(c.token), std::string::npos);
    }
  }
}

TEST(Attribution, ValidTokenStartsOnceAndLogsWithoutTheToken) {
  LogCapture capture;
  Attribution a;
  AttributionConfig config;
  config.app_token = "q7w8e9r0t1y2";
  EXPECT_TRUE(a.start(config));
  EXPECT_TRUE(a.started());
  EXPECT_TRUE(a.last_error().empty());
  EXPECT_TRUE(capture.has(LogLevel::Info, "attribution started (production, info, background)"));
  EXPECT_TRUE(a.start(config));  // again: nothing changes
  EXPECT_EQ(capture.all_text().find("q7w8e9r0t1y2"), std::string::npos);
}

// One config is changed step by step, so each refusal has a single cause: first the unknown
// environment, then "suppress" without the flag that permits it.
TEST(Attribution, EnvironmentAndLogLevelAreChecked) {
  LogCapture capture;
  AttributionConfig config;
  config.app_token = "q7w8e9r0t1y2";
  config.environment = "staging";
  EXPECT_FALSE(Attribution().start(config));
  config.environment = "sandbox";
  config.log_level = "suppress";
  config.allow_suppress_log_level = false;
  EXPECT_FALSE(Attribution().start(config));
  config.allow_suppress_log_level = true;
  config.send_in_background = false;
  Attribution a;
  EXPECT_TRUE(a.start(config));
  // The third word comes from send_in_background: false gives "foreground", true gives
  // "background".
  EXPECT_EQ(a.summary(), "sandbox, suppress, foreground");
}

TEST(Attribution, ConfigurationComesFromSettings) {
  Settings s = Settings::load_from_string(R"(
[attribution]
app_token = "z9y8x7w6v5u4"
environment = "production"
log_level = "info"
send_in_background = true
)", "d.toml");
  AttributionConfig c = attribution_config_from(s);
  EXPECT_EQ(c.app_token, "z9y8x7w6v5u4");
  EXPECT_EQ(c.environment, "production");
  EXPECT_EQ(c.log_level, "info");
  EXPECT_TRUE(c.send_in_background);
}

}  // namespace
}  // namespace ff
