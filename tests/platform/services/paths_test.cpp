/*
 * Checks where the data and config folders are placed. The default_* functions take the
 * environment as a lookup, so results do not depend on the machine running the tests. An absolute
 * XDG variable wins over HOME.
 */
#include "platform/services/paths.h"

#include <map>

#include <gtest/gtest.h>

#include "tests/support/fake_env.h"

namespace ff {
namespace {

using test::env_of;

TEST(Paths, DataAndConfigDirsFollowTheXdgRules) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* data;
    const char* config;
  } cases[] = {
      {{{"HOME", "/home/p"}}, "/home/p/.local/share/forgefire", "/home/p/.config/forgefire"},
      {{{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}},
       "/d/forgefire", "/c/forgefire"},
      // Relative or empty XDG values are ignored.
      {{{"HOME", "/home/p"}, {"XDG_DATA_HOME", "rel"}, {"XDG_CONFIG_HOME", ""}},
       "/home/p/.local/share/forgefire", "/home/p/.config/forgefire"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(default_data_dir(env_of(c.env)), c.data);
    EXPECT_EQ(default_config_dir(env_of(c.env)), c.config);
  }
  EXPECT_EQ(default_user_settings_file(env_of({{"XDG_CONFIG_HOME", "/c"}})),
            "/c/forgefire/settings.toml");
  // Without a usable XDG value HOME is the only base left, and a relative one is refused rather
  // than resolved against the working directory.
  EXPECT_THROW(default_data_dir(env_of({{"HOME", "relative"}})), std::runtime_error);
}

TEST(Paths, OverrideWinsUntilCleared) {
  set_data_dir("/tmp/ff-override");
  EXPECT_EQ(data_dir(), "/tmp/ff-override");
  // The override outlives this test unless an empty path clears it.
  set_data_dir({});
  EXPECT_NE(data_dir(), "/tmp/ff-override");
}

}  // namespace
}  // namespace ff
