// Opening scenes: an end-of-frame request that keeps only what is kept across scenes.
#include <gtest/gtest.h>
#include "tests/platform/core/recorder.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

// Waits before its first note, so starting it writes nothing and a frame adds one tick. It has no
// end of its own and holds a plain reference to r, so it should be started on r, whose destruction
// then ends it.
Sequence tick_every_frame(Recorder& r) {
  for (;;) {
    co_await next_frame();
    r.note("tick");
  }
}

class SceneChangeTest : public CoreTest {
 protected:
  SceneChangeTest() {
    // Only the root Keeper carries the flag; Pocket has none and is there to show that a child
    // stays with its kept parent.
    SceneEntry first{0, {"first"}, t.write_scene("first", R"({"objects": [
      {"name": "Keeper", "keep_across_scenes": true, "components": [{"type": "Recorder"}],
       "children": [{"name": "Pocket", "components": [{"type": "Recorder"}]}]},
      {"name": "Leaver", "components": [{"type": "Recorder"}]}]})")};
    // Two names for one scene: a test opens it by the second, while scene_name() reports the
    // first.
    SceneEntry second{1, {"second", "Second Scene"}, t.write_scene("second", R"({"objects": [
      {"name": "Newcomer", "components": [{"type": "Recorder"}]}]})")};
    t.engine.set_scene_catalog({first, second});
    // Set before the first load, so that one is recorded too and `loaded` begins with "0 first".
    t.engine.on_scene_loaded = [this](int index, const std::string& name) {
      loaded.push_back(std::to_string(index) + " " + name);
    };
    // Loads on the spot, so a test body starts with the first scene's objects in place and no
    // request pending.
    t.engine.load_scene_now(t.engine.scene_catalog()[0]);
  }
  std::vector<std::string> loaded;
};

TEST_F(SceneChangeTest, KeepsSurvivorsAndEndsTheRestWithTheirSequencesAndCalls) {
  Recorder& keeper = recorder("Keeper");
  Recorder& leaver = recorder("Leaver");
  // Both objects get one sequence and one scheduled call, so the counts of 1 after the change show
  // that exactly one object's share was dropped.
  keeper.start_sequence(tick_every_frame(keeper));
  leaver.start_sequence(tick_every_frame(leaver));
  keeper.schedule("Ping", 0.5f);
  leaver.schedule("Ping", 0.5f);
  // References that can be asked whether their object still exists. The plain reference `leaver`
  // dangles after the change and must not be used then.
  ObjectRef keeper_ref = keeper.object();
  ObjectRef pocket_ref = *t.engine.find("Keeper/Pocket");
  ObjectRef leaver_ref = leaver.object();
  t.run_frames(1);

  t.engine.open_scene("Second Scene");
  EXPECT_TRUE(t.engine.scene_change_pending());
  EXPECT_EQ(t.engine.scene_name(), "first") << "nothing changes before the end of the frame";
  // Drops what the first scene wrote, so the checks below see only the frame that carries out the
  // change.
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(t.engine.scene_index(), 1);
  EXPECT_EQ(t.engine.scene_name(), "second");
  EXPECT_EQ(loaded, (Lines{"0 first", "1 second"}));
  EXPECT_TRUE(keeper_ref);
  EXPECT_TRUE(pocket_ref);
  EXPECT_FALSE(leaver_ref);
  EXPECT_NE(t.engine.find("Newcomer"), nullptr);
  EXPECT_EQ(journal().with(":destroy"), Lines{"Leaver:destroy"});
  // No start or frame line yet: the newcomer arrives at the end of the frame, after that frame's
  // callbacks have run.
  EXPECT_EQ(journal().with("Newcomer:"), (Lines{"Newcomer:create", "Newcomer:enable"}));
  EXPECT_EQ(t.engine.sequence_count(), 1u);
  EXPECT_EQ(t.engine.scheduled_count(), 1u);

  journal().lines.clear();
  // The call is due at 0.5 s, which is 30 frames at 60 a second. Two frames have run since it was
  // scheduled, so 30 more reach 32 and pass it.
  t.run_frames(30);
  EXPECT_EQ(journal().with("Ping"), Lines{"Keeper:Ping"});
  EXPECT_EQ(journal().with("Keeper:tick").size(), 30u);
  EXPECT_TRUE(journal().with("Leaver:").empty());
  EXPECT_TRUE(journal().with("Keeper:create").empty()) << "survivors are not created again";
}

// The request comes from inside on_frame of an object that the change will destroy. Waiting for
// the end of the frame keeps that object alive until its callback has returned.
TEST_F(SceneChangeTest, ACallbackOfADoomedObjectMayAskForTheChange) {
  recorder("Leaver").open_scene_on_frame = "second";
  t.run_frames(1);
  EXPECT_EQ(t.engine.scene_name(), "second");
  EXPECT_EQ(t.engine.find("Leaver"), nullptr);
}

// Both forms, by index and by name, throw at the call and leave nothing pending, so a valid
// request afterwards still goes through.
TEST_F(SceneChangeTest, UnknownScenesAreErrorsAtOnce) {
  EXPECT_THROW(t.engine.open_scene(7), ContractError);
  EXPECT_THROW(t.engine.open_scene("nowhere"), ContractError);
  EXPECT_FALSE(t.engine.scene_change_pending());
  t.engine.open_scene(1);
  t.run_frames(1);
  EXPECT_EQ(t.engine.scene_name(), "second");
}

// The good object stands before the bad one in the file, so a loader that built objects while
// reading would already have made Half when it met the unknown type.
TEST_F(SceneChangeTest, ABrokenSceneFileFailsLoudlyAndLeavesNothingHalfLoaded) {
  SceneEntry broken{-1, {"broken"}, t.write_scene("broken", R"({"objects": [
    {"name": "Half", "components": [{"type": "Recorder"}]},
    {"name": "Bad", "components": [{"type": "NoSuchThing"}]}]})")};
  journal().lines.clear();
  EXPECT_THROW(t.engine.load_scene_now(broken), LoadError);
  EXPECT_EQ(t.engine.find("Half"), nullptr);
  EXPECT_TRUE(journal().with("Half:").empty()) << "no callback ran for the failed load";
  EXPECT_NE(t.engine.find("Keeper"), nullptr);
  // The index no longer reads 0, the fixture's scene, even though the load threw.
  EXPECT_EQ(t.engine.scene_index(), -1);
}

TEST(SceneCatalog, TheShippedCatalogNamesEveryScene) {
  std::filesystem::path content = std::filesystem::path(FF_SOURCE_DIR) / "content";
  std::vector<SceneEntry> scenes = load_scene_catalog(content);
  Engine e;
  e.set_scene_catalog(scenes);
  // An ASSERT, so the test stops here instead of dereferencing null on the next line.
  ASSERT_NE(e.find_scene("Tavik Shoot Scene"), nullptr);
  EXPECT_EQ(e.find_scene("Tavik Shoot Scene")->build_index, 2);
  EXPECT_EQ(e.find_scene("boot")->build_index, 0);
  EXPECT_EQ(e.find_scene("forge")->build_index, 1);
  EXPECT_EQ(e.find_scene("range")->build_index, -1);
  EXPECT_EQ(e.find_scene("playground")->build_index, -1);
}

// Four separate problems must arrive in one LoadError, so the loader has to go on after the first.
// Places count from 0: the second entry is /scenes/1.
TEST(SceneCatalog, ProblemsNameTheCatalogAndPlace) {
  TempDir dir;
  // Nothing writes missing.json, which gives the file error. The second entry repeats index 0 and
  // the name "a" and adds a key the catalog does not know.
  dir.write("scenes.json", R"({"scenes": [{"build_index": 0, "names": ["a"], "file": "missing.json"},
                                          {"build_index": 0, "names": ["a"], "file": "missing.json", "colour": 1}]})");
  try {
    load_scene_catalog(dir.path());
    // Reached only when nothing was thrown; without it a loader that accepts the catalog would
    // pass.
    FAIL() << "expected LoadError";
  } catch (const LoadError& e) {
    std::string all = e.what();
    EXPECT_NE(all.find("scenes.json:/scenes/0/file: no such file"), std::string::npos) << all;
    EXPECT_NE(all.find("scenes.json:/scenes/1/build_index: build index 0 is used twice"), std::string::npos) << all;
    EXPECT_NE(all.find("scenes.json:/scenes/1/names: scene name 'a' is used twice"), std::string::npos) << all;
    EXPECT_NE(all.find("scenes.json:/scenes/1/colour: unknown key"), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace ff::test
