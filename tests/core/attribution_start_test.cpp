// The attribution start-up: started once, when its scene starts, with the token from the
// settings and the fixed production / info / background configuration.
#include <gtest/gtest.h>
#include "tests/core/core_world.h"

namespace game::test {
namespace {

TEST(AttributionStartUp, StartsWithTheFixedConfigurationWhenItsSceneStarts) {
  // A user's environment or log level for the service does not change the start-up.
  CoreWorld world(with_settings("[attribution]\nenvironment = \"sandbox\"\nlog_level = \"verbose\"\n"));
  world.engine().create_object("AttributionStart").add_component<AttributionStart>();
  EXPECT_FALSE(world.attribution().started()) << "it waits for its scene to start";
  world.frame();
  EXPECT_TRUE(world.attribution().started());
  EXPECT_EQ(world.attribution().summary(), "production, info, background");

  ff::SceneObject* agent = world.engine().find(AttributionAgent::kObjectName);
  ASSERT_NE(agent, nullptr);
  EXPECT_NE(agent->get_component<AttributionAgent>(), nullptr);
  const ff::ObjectRef agent_ref = *agent;
  world.engine().open_scene(kForgeScene);
  world.frame();
  EXPECT_TRUE(agent_ref) << "the service's object lives for the run";
}

TEST(AttributionStartUp, AMalformedTokenIsReportedAndTheGameGoesOn) {
  const std::string token = "NOT-A-TOKEN";
  CoreWorld world(with_settings("[attribution]\napp_token = \"" + token + "\"\n"));
  world.engine().create_object("AttributionStart").add_component<AttributionStart>();
  world.boot();
  world.run_seconds(1.1);
  EXPECT_FALSE(world.attribution().started());
  EXPECT_TRUE(world.log().has(ff::LogLevel::Error, "attribution not started"));
  EXPECT_EQ(world.log().all_text().find(token), std::string::npos) << "the token is never logged";
  EXPECT_EQ(world.scenes, std::vector<int>{kForgeScene});
}

}  // namespace
}  // namespace game::test
