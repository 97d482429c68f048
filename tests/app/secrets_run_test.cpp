// The game run with real-looking keys and a token in the player's settings and environment,
// through the real program: none of them appears in anything the run prints or leaves behind
// (standard output and error, the trace, the analytics event log, the store folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/run_program.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

namespace fs = std::filesystem;
using ff::test::TempDir;

TEST(SecretsInARun, NoKeyOrTokenInAnyOutputOrFile) {
  const std::string game_key = "gk-9f3c1a7e55d2b08e";
  const std::string secret_key = "sk-41d0e8b2c7a95f36e1";
  const std::string token = "q8w2e4r6t1y3";  // a valid token: the service starts with it
  const std::string env_secret = "sk-env-7d2a90c4e1b3";

  for (const char* command : {"run", "play"}) {
    SCOPED_TRACE(command);
    TempDir home;
    home.write("config/forgefire/settings.toml",
               "[log]\nlevel = \"debug\"\n"
               "[analytics]\ngame_key = \"" + game_key + "\"\nsecret_key = \"" + secret_key + "\"\n"
               "[attribution]\napp_token = \"" + token + "\"\nenvironment = \"sandbox\"\nlog_level = \"verbose\"\n");
    const fs::path data = home / "data", store = data / "store.db";
    const fs::path trace = home / "trace.jsonl";
    std::vector<std::string> args{command, "--store", store.string(), "--seconds", "2.5"};
    if (std::string(command) == "run") args.insert(args.end(), {"--trace", trace.string(), "--trace-all-writes"});
    else args.push_back("--headless");
    const test::Outcome o =
        test::run_program(args, home,
                    {.unprivileged = false, .env = {{"HOME", home.path().string()},
                             {"XDG_CONFIG_HOME", (home / "config").string()},
                             {"XDG_DATA_HOME", data.string()},
                             {"FORGEFIRE_ANALYTICS_SECRET_KEY", env_secret}}});
    ASSERT_EQ(o.status, 0) << o.err;

    // What the run wrote: the two streams and every file it left, the settings file aside.
    std::vector<std::pair<std::string, std::string>> outputs{{"standard output", o.out}, {"standard error", o.err}};
    for (const auto& e : fs::recursive_directory_iterator(home.path()))
      if (e.is_regular_file() && e.path().filename() != "settings.toml")
        outputs.emplace_back(e.path().string(), TempDir::read(e.path()));
    bool event_log = false;
    for (const auto& [name, text] : outputs) {
      SCOPED_TRACE(name);
      if (name.find("events") != std::string::npos) event_log = !text.empty();
      for (const std::string& secret : {game_key, secret_key, token, env_secret}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " leaked:\n" << text.substr(0, 3000);
      }
    }
    EXPECT_TRUE(event_log) << "no analytics event log was written, so the test saw nothing";
    if (std::string(command) == "run") {
      EXPECT_NE(TempDir::read(trace).find("\"progression\""), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ff::app
