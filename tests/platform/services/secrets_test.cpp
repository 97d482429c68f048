// End to end: keys and tokens loaded from settings never reach a log sink, stderr, the event
// log or the analytics observer, whatever the services do with them, including failing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ff {
namespace {

using test::LogCapture;
using test::TempDir;

// Each secret takes a different route: the two keys come from the user file, the bad token from
// the environment, and the good token is put straight into the config. All outputs are collected
// first and searched for all four values at the end.
TEST(Secrets, NoKeyOrTokenReachesAnyOutput) {
  const std::string game_key = "gk-5e0f3a9b71c2";
  const std::string secret_key = "sk-d4a8c61e0b97f2";
  const std::string token = "k3j5h7g9f1d2";
  // Differs from the good token only in its capital K, which is enough for start() to refuse it.
  const std::string bad_token = "K3j5h7g9f1d2";

  TempDir dir;
  auto user = dir.write("user.toml", "[analytics]\ngame_key = \"" + game_key +
                                         "\"\nsecret_key = \"" + secret_key + "\"\n");
  LogCapture capture;
  log().set_stderr_enabled(true);
  testing::internal::CaptureStderr();

  std::string observed;
  {
    // Loading comes before the careless log lines below, because a value can be masked only once
    // it has been registered as a secret.
    Settings s = Settings::load(
        {std::filesystem::path(FF_SOURCE_DIR) / "content/settings.toml", user, false,
         [&](std::string_view name) -> std::optional<std::string> {
           if (name == "FORGEFIRE_ATTRIBUTION_APP_TOKEN") return bad_token;
           return std::nullopt;
         }});
    for (const auto& line : s.describe()) log().info("settings", line);
    // Careless callers: the values are printed on purpose and must still be masked.
    log().debug("test", "keys: " + game_key + " " + secret_key + " " + bad_token);

    Analytics analytics(dir / "data");
    // Attached before the first event, so the observer is in place for events recorded both before
    // and after initialise().
    analytics.set_observer([&](const ProgressionEvent& e) { observed += to_json(e).dump() + "\n"; });
    analytics.record_progression(ProgressionStatus::Start, "level001", 0);
    ASSERT_TRUE(analytics.initialise(analytics_config_from(s)));
    analytics.record_progression(ProgressionStatus::Start, "level001", 0);
    // The secret key stands in for a level name, which would carry it into the event itself and
    // not just into a log line.
    analytics.record_progression(ProgressionStatus::Complete, secret_key, 5);

    AttributionConfig config = attribution_config_from(s);
    EXPECT_EQ(config.app_token, bad_token);
    EXPECT_FALSE(Attribution().start(config));
    config.app_token = token;
    EXPECT_TRUE(Attribution().start(config));
    // Logged after start() has been given this token, so it must come out masked even though the
    // token was in neither the user file nor the environment lookup.
    log().error("test", "after start: " + token);
  }
  std::string err = testing::internal::GetCapturedStderr();
  log().set_stderr_enabled(false);

  const std::string events = TempDir::read(dir / "data" / "events.jsonl");
  // These positive checks show that the event file, stderr and the capture really received output;
  // without them the searches below would also pass on empty text.
  EXPECT_NE(events.find("level001"), std::string::npos);
  EXPECT_NE(err.find("attribution started (production, info, background)"), std::string::npos);
  ASSERT_GT(capture.lines().size(), 5u);
  for (const std::string& secret : {game_key, secret_key, token, bad_token}) {
    for (const auto& line : capture.lines()) {
      EXPECT_EQ(line.tag.find(secret), std::string::npos) << line.tag;
      EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
    EXPECT_EQ(err.find(secret), std::string::npos) << err;
    EXPECT_EQ(events.find(secret), std::string::npos) << events;
    EXPECT_EQ(observed.find(secret), std::string::npos) << observed;
  }
}

}  // namespace
}  // namespace ff
