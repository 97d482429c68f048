// The boot scene as shipped in content/: what it holds, and what is left of it after the game
// core has opened the forge.
#include <gtest/gtest.h>
#include "platform/core/scene_loader.h"
#include "platform/fx/fx_module.h"
#include "platform/ui/ui_module.h"
#include "platform/ui/ui_text.h"
#include "tests/core/core_world.h"

namespace game::test {
namespace {

// Loads the shipped boot scene into a fresh CoreWorld for each test. The load is immediate, so the
// scene's objects exist before the test body runs, but no frame has been stepped and the forge is
// not open yet.
class BootScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // CoreWorld registers only the core components. The UI and effect types must be known before
    // the load, since the scene's title card uses them.
    ff::register_ui_components(world.engine().registry());
    ff::register_fx_components(world.engine().registry());
    world.engine().load_scene_now({kBootScene, {"boot"}, FF_SOURCE_DIR "/content/scenes/boot.json"});
    ASSERT_EQ(world.scenes, std::vector<int>{kBootScene});
    // The boot scene's own load is dropped, so the tests see only the scenes that the game core
    // opens.
    world.scenes.clear();
  }
  CoreWorld world;
};

TEST_F(BootScene, HoldsTheGameCoreRelayAndAnalyticsCoreOnOneObjectAndATitleCard) {
  ff::SceneObject* core_object = world.engine().find("GameCore");
  ASSERT_NE(core_object, nullptr);
  // Being set is not enough: each Instance must be the component on this very object, the one that
  // survives scene changes.
  EXPECT_EQ(GameCore::Instance.get(), core_object->get_component<GameCore>());
  EXPECT_EQ(EventManager::Instance.get(), core_object->get_component<EventManager>());
  EXPECT_EQ(GACore::Instance.get(), core_object->get_component<GACore>());
  EXPECT_EQ(GameCore::Instance->max_level(), 10);

  const auto texts = world.engine().find_components<ff::UIText>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "FORGEFIRE");
}

TEST_F(BootScene, OneSecondLaterTheForgeIsOpenAndOnlyTheGameCoreObjectAndTheServicesRemain) {
  // The reference tests false once its object is destroyed, which is how the check below sees that
  // the title card went with the boot scene.
  const ff::ObjectRef title = world.engine().find("TitleCard");
  ASSERT_TRUE(title);
  world.run_seconds(1.1);
  EXPECT_EQ(world.scenes, std::vector<int>{kForgeScene});
  EXPECT_EQ(world.events, std::vector<Event>{start("level001", 0)});
  EXPECT_TRUE(world.attribution().started());
  EXPECT_FALSE(title);

  // Through both scene changes of a level and back.
  GameCore::Instance->LoadShootScene();
  // A frame follows each request so that one scene change is finished before the next is asked
  // for.
  world.frame();
  GameCore::Instance->LevelComplete();
  world.frame();
  // The list was not cleared after the opening, so its first entry is the forge load already
  // checked above.
  EXPECT_EQ(world.scenes, (std::vector<int>{kForgeScene, kArenaScene, kForgeScene}));
  ASSERT_TRUE(GameCore::Instance);
  EXPECT_EQ(EventManager::Instance.get(), GameCore::Instance->object().get_component<EventManager>());
  EXPECT_EQ(GACore::Instance.get(), GameCore::Instance->object().get_component<GACore>());
  EXPECT_EQ(GameCore::Instance->CurrentLevel, 2);
  EXPECT_NE(world.engine().find(AttributionAgent::kObjectName), nullptr);
}

TEST(BootSceneData, PassesTheLoadChecks) {
  CoreWorld world;
  ff::register_ui_components(world.engine().registry());
  ff::register_fx_components(world.engine().registry());
  const auto problems = ff::validate_content_file(world.engine(), FF_SOURCE_DIR "/content/scenes/boot.json",
                                                  FF_SOURCE_DIR "/content");
  // Each problem becomes a failure of its own, so one run lists them all.
  for (const auto& p : problems) ADD_FAILURE() << p.to_string();
}

TEST(BootSceneData, AMaxLevelBelowOneIsALoadError) {
  CoreWorld world;
  ff::test::TempDir dir;
  const auto file = dir.write("scenes/bad.json", R"({"objects": [{"name": "GameCore",
      "components": [{"type": "GameCore", "MaxLevel": 0}]}]})");
  const auto problems = ff::validate_content_file(world.engine(), file, dir.path());
  // One bad value must give exactly one problem, and its file is named relative to the content
  // directory passed in.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, "scenes/bad.json");
  EXPECT_NE(problems[0].place.find("MaxLevel"), std::string::npos) << problems[0].place;
}

}  // namespace
}  // namespace game::test
