/*
 * Checks how settings are layered, validated and reported. A defaults layer fixes the known keys
 * and their types; a user file and then environment variables are laid over it, each value
 * remembering its source. A layer with a syntax or type error throws SettingsError and changes
 * nothing, while an unknown key only adds a warning. Values under secret-looking keys are
 * registered with the shared log as they load, so later lines and describe() show them masked.
 */
#include "platform/services/settings.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/services/log.h"
#include "tests/support/fake_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ff {
namespace {

using test::env_of;
using test::LogCapture;
using test::TempDir;

// The base layer for most tests. Overlays are checked against it, so a key missing here counts as
// unknown, and the type written here is the type required: lives is an integer, volume a float.
constexpr const char* kDefaults = R"(
[log]
level = "info"

[attribution]
app_token = "defaulttok01"
environment = "production"
send_in_background = true

[game]
volume = 0.5
lives = 3
)";

// Returns the message of the SettingsError that f throws. If nothing is thrown, the placeholder
// makes the caller's text search fail with a readable value; other exceptions pass through and
// fail the test.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const SettingsError& e) {
    return e.what();
  }
  return "(no error)";
}

// Layers are applied as defaults, user file, environment. lives goes 3, 5, 7 and app_token is
// replaced twice, while log.level is set only in the defaults and so still names that file as its
// source.
TEST(Settings, EachLayerOverridesTheOneBefore) {
  LogCapture capture;
  TempDir dir;
  auto defaults = dir.write("defaults.toml", kDefaults);
  auto user = dir.write("config/forgefire/settings.toml", R"(
[attribution]
environment = "sandbox"
app_token = "usertoken001"
[game]
lives = 5
volume = 1        # an integer where a float is expected is fine
)");
  // Pointing XDG_CONFIG_HOME into the temporary folder makes the default user file resolve to the
  // one just written. Environment values are text and are converted to the type of the key: "7" to
  // an integer, "off" to false.
  auto env = env_of({{"XDG_CONFIG_HOME", (dir / "config").string()},
                     {"FORGEFIRE_ATTRIBUTION_APP_TOKEN", "envtoken0001"},
                     {"FORGEFIRE_GAME_LIVES", "7"},
                     {"FORGEFIRE_ATTRIBUTION_SEND_IN_BACKGROUND", "off"}});

  Settings s = Settings::load({defaults, std::nullopt, true, env});

  EXPECT_EQ(s.get_string("log", "level"), "info");
  EXPECT_EQ(s.source_of("log", "level"), defaults.string());
  EXPECT_EQ(s.get_string("attribution", "environment"), "sandbox");
  EXPECT_EQ(s.source_of("attribution", "environment"), user.string());
  EXPECT_DOUBLE_EQ(s.get_double("game", "volume"), 1.0);
  EXPECT_EQ(s.get_string("attribution", "app_token"), "envtoken0001");
  EXPECT_EQ(s.source_of("attribution", "app_token"), "environment FORGEFIRE_ATTRIBUTION_APP_TOKEN");
  EXPECT_EQ(s.get_int("game", "lives"), 7);
  // The fallback is true, so a false result can only come from the stored value.
  EXPECT_FALSE(s.get_bool("attribution", "send_in_background", true));
  EXPECT_TRUE(s.warnings().empty());
}

TEST(Settings, ExplicitUserFileMustExistButTheDefaultOneNeedNot) {
  TempDir dir;
  auto defaults = dir.write("defaults.toml", kDefaults);
  auto env = env_of({{"XDG_CONFIG_HOME", (dir / "nowhere").string()}});
  // No file exists under "nowhere", so the lookup is skipped quietly and lives keeps its default
  // of 3.
  EXPECT_EQ(Settings::load({defaults, std::nullopt, true, env}).get_int("game", "lives"), 3);

  auto missing = dir / "missing.toml";
  std::string err = error_of([&] { Settings::load({defaults, missing, true, env}); });
  EXPECT_NE(err.find(missing.string()), std::string::npos) << err;
}

TEST(Settings, MalformedTomlNamesFileLineAndColumn) {
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"[log]\nlevel = \"info\n", "user.toml:2:"},
      {"[log\n", "user.toml:1:"},
      {"\n\n[log]\nlevel = nope\n", "user.toml:4:"},
      {"[log]\nlevel = \"a\"\nlevel = \"b\"\n", "user.toml:3:"},
  };
  for (const auto& c : cases) {
    Settings s = Settings::load_from_string(kDefaults, "defaults.toml");
    std::string err = error_of([&] { s.overlay_string(c.text, "user.toml"); });
    // rfind with start 0 can match only at the beginning, so the message has to open with the file
    // and line.
    EXPECT_EQ(err.rfind(c.where, 0), 0u) << c.text << " -> " << err;
    EXPECT_EQ(s.get_string("log", "level"), "info") << "a failed layer changes nothing";
  }
  // This is valid TOML, but a list is not a supported value type, so even a defaults layer is
  // refused, at the position of the key.
  std::string err = error_of([] { Settings::load_from_string("[a]\nk = [1, 2]\n", "d.toml"); });
  EXPECT_NE(err.find("d.toml:2:1"), std::string::npos) << err;
  EXPECT_NE(err.find("not a array"), std::string::npos) << err;
}

// lives = 9 is valid and comes before the bad value, yet it must not stick: the layer is checked
// as a whole before any of it takes effect.
TEST(Settings, WrongTypeIsAnErrorAndTheWholeLayerIsRejected) {
  Settings s = Settings::load_from_string(kDefaults, "defaults.toml");
  std::string err = error_of([&] {
    s.overlay_string("[game]\nlives = 9\n[attribution]\nsend_in_background = \"yes\"\n", "u.toml");
  });
  EXPECT_NE(err.find("u.toml:4:1: 'attribution.send_in_background' must be a boolean, not a string"),
            std::string::npos)
      << err;
  EXPECT_EQ(s.get_int("game", "lives"), 3);
}

TEST(Settings, UnknownUserKeyIsAWarningNamingFileAndKey) {
  LogCapture capture;
  Settings s = Settings::load_from_string(kDefaults, "defaults.toml");
  s.overlay_string("[game]\nlifes = 9\nlives = 4\n[sound]\non = true\n", "user.toml");
  EXPECT_EQ(s.get_int("game", "lives"), 4);
  EXPECT_FALSE(s.has("game", "lifes"));
  ASSERT_EQ(s.warnings().size(), 2u);
  EXPECT_EQ(s.warnings()[0], "user.toml:2:1: unknown setting 'game.lifes' (ignored)");
  EXPECT_EQ(s.warnings()[1].rfind("user.toml:4:", 0), 0u) << s.warnings()[1];
  EXPECT_TRUE(capture.has(LogLevel::Warn, "game.lifes"));
}

TEST(Settings, BadEnvironmentValueNamesTheVariable) {
  Settings s = Settings::load_from_string(kDefaults, "defaults.toml");
  // The whole text must be a number; "3x" is not read as 3.
  std::string err = error_of([&] { s.overlay_environment(env_of({{"FORGEFIRE_GAME_LIVES", "3x"}})); });
  EXPECT_NE(err.find("FORGEFIRE_GAME_LIVES: 'game.lives' must be a integer"), std::string::npos) << err;
  EXPECT_EQ(s.get_int("game", "lives"), 3);
}

// A fallback covers a missing key or section, but a key that exists with another type throws, and
// nothing is converted: lives = 3 is not taken as true.
TEST(Settings, GettersFallBackOnlyForUnknownKeysAndRejectTheWrongType) {
  Settings s = Settings::load_from_string(kDefaults, "defaults.toml");
  EXPECT_EQ(s.get_int("game", "missing", 42), 42);
  EXPECT_EQ(s.get_string("nosection", "x", "fb"), "fb");
  EXPECT_THROW(s.get_int("attribution", "app_token"), SettingsError);
  EXPECT_THROW(s.get_bool("game", "lives"), SettingsError);
}

TEST(Settings, SecretsAreRegisteredScrubbedAndMaskedInDescribe) {
  LogCapture capture;
  Settings s = Settings::load_from_string(
      "[analytics]\ngame_key = \"gk-9f8e7d6c5b4a\"\nname = \"visible\"\n", "d.toml");
  // An ordinary line from a caller that knows nothing of settings is masked too, because loading
  // put the value in the shared log's registry.
  log().info("test", "key is gk-9f8e7d6c5b4a");
  EXPECT_TRUE(capture.has(LogLevel::Info, "key is ***"));
  for (const auto& line : s.describe()) EXPECT_EQ(line.find("gk-9f8e"), std::string::npos) << line;
  // describe() keeps the key name and hides the value, while the ordinary setting after it is
  // shown in quotes.
  EXPECT_NE(s.describe()[0].find("analytics.game_key = ***"), std::string::npos);
  EXPECT_NE(s.describe()[1].find("\"visible\""), std::string::npos);
}

TEST(Settings, SecretInAFileThatDoesNotParseIsNotQuotedByTheError) {
  Settings s = Settings::load_from_string(kDefaults, "defaults.toml");
  // Unquoted: the parser's own message would quote the number it cannot represent.
  std::string err = error_of([&] {
    s.overlay_string("[attribution]\napp_token = 98765432109876543210987\n", "u.toml");
  });
  EXPECT_NE(err.find("u.toml:2:"), std::string::npos) << err;
  EXPECT_EQ(err.find("98765432109876543210987"), std::string::npos) << err;
}

TEST(Settings, ShippedDefaultsLoadAndHoldTheServiceSettings) {
  Settings s = Settings::load_defaults_file(std::filesystem::path(FF_SOURCE_DIR) / "content/settings.toml");
  EXPECT_FALSE(s.get_string("analytics", "game_key").empty());
  EXPECT_FALSE(s.get_string("analytics", "secret_key").empty());
  // Twelve characters is the length Attribution::start insists on.
  EXPECT_EQ(s.get_string("attribution", "app_token").size(), 12u);
  EXPECT_EQ(s.get_string("attribution", "environment"), "production");
  EXPECT_EQ(s.get_string("attribution", "log_level"), "info");
  EXPECT_TRUE(s.get_bool("attribution", "send_in_background"));
  EXPECT_EQ(s.get_string("store", "path"), "");
  EXPECT_EQ(s.get_string("paths", "data_dir"), "");
}

// "loud" passes the overlay because only the type is checked there; the level name is checked when
// applied, and the error then names u.toml, the layer that supplied it. A separate Log leaves the
// shared log's level alone.
TEST(Settings, LogLevelSettingIsAppliedAndChecked) {
  Log own;
  Settings s = Settings::load_from_string("[log]\nlevel = \"warn\"\n", "d.toml");
  apply_log_settings(s, own);
  EXPECT_EQ(own.min_level(), LogLevel::Warn);
  s.overlay_string("[log]\nlevel = \"loud\"\n", "u.toml");
  std::string err = error_of([&] { apply_log_settings(s, own); });
  EXPECT_NE(err.find("u.toml: 'log.level' must be debug, info, warn or error"), std::string::npos) << err;
}

// Names are upper-cased, with '-' and '.' both turned into '_'. Secret keys are not found by a
// plain substring search: "keys_shown" contains "key" and still counts as ordinary.
TEST(Settings, EnvironmentNames) {
  EXPECT_EQ(Settings::env_name("attribution", "app_token"), "FORGEFIRE_ATTRIBUTION_APP_TOKEN");
  EXPECT_EQ(Settings::env_name("a-b", "c.d"), "FORGEFIRE_A_B_C_D");
  for (const char* k : {"game_key", "secret_key", "app_token", "client_secret", "password"})
    EXPECT_TRUE(Settings::is_secret_key(k)) << k;
  for (const char* k : {"environment", "log_level", "keys_shown", "path"})
    EXPECT_FALSE(Settings::is_secret_key(k)) << k;
}

}  // namespace
}  // namespace ff
