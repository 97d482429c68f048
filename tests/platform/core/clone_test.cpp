// Templates and cloning: references inside the copied subtree move to the copies.
#include <gtest/gtest.h>
#include "tests/platform/core/recorder.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

class CloneTest : public CoreTest {
 protected:
  CloneTest() {
    // The paths beginning with the template's own name point inside it: target names an object,
    // while peer must resolve to the component on that object. The null entry and the Shell
    // reference test the cases that must not be moved to the copy.
    t.write_template("Turret", R"({
      "components": [{"type": "Recorder", "label": "turret", "mood": "Angry",
                      "target": "Turret/Barrel", "peer": "Turret/Barrel",
                      "targets": ["Turret/Barrel", null, {"template": "Shell"}]}],
      "children": [{"name": "Barrel", "position": [0, 1, 0], "components": [{"type": "Recorder", "label": "barrel"}]}]})");
    t.write_template("Shell", R"({"draw": {"shape": "sphere", "color": [1, 0.5, 0]}})");
    // The scene lists only the Turret; the Shell is reached through the Turret's reference to it.
    t.load_scene(R"({"templates": ["Turret"], "objects": [{"name": "World"}]})");
  }
};

TEST_F(CloneTest, AReferenceToTheTemplatesOwnChildPointsAtTheCopysChild) {
  SceneObject* turret = t.engine.find_template("Turret");
  ASSERT_NE(turret, nullptr);
  EXPECT_FALSE(turret->active_in_hierarchy());
  EXPECT_EQ(t.engine.find("Turret"), nullptr) << "templates are not in the scene";
  EXPECT_TRUE(journal().lines.empty()) << "templates never get callbacks";

  Recorder& original = *turret->get_component<Recorder>();
  // Set on the template so that the check for 0 on the copy proves something; label and mood,
  // being settings, do carry over.
  original.frames = 99;  // run-time state is not copied
  SceneObject& copy = t.engine.clone(*turret, Vec3{5, 0, 0}, Quat::identity());
  Recorder& r = *copy.get_component<Recorder>();
  SceneObject& barrel = *copy.find_child("Barrel");

  EXPECT_EQ(r.target.get(), &barrel);
  EXPECT_EQ(r.peer.get(), barrel.get_component<Recorder>());
  // The null entry keeps its place in the list, so the indices match those of the template.
  ASSERT_EQ(r.targets.size(), 3u);
  EXPECT_EQ(r.targets[0].get(), &barrel);
  EXPECT_FALSE(r.targets[1].is_set());
  EXPECT_EQ(r.targets[2].get(), t.engine.find_template("Shell")) << "a reference outside the template stays";
  EXPECT_EQ(original.target.get(), turret->find_child("Barrel")) << "the template is unchanged";
  EXPECT_EQ(r.label, "turret");
  EXPECT_EQ(r.mood, Mood::Angry);
  EXPECT_EQ(r.frames, 0);
  Vec3 p = barrel.transform().position();
  // The clone's position (5, 0, 0) and the Barrel's own offset (0, 1, 0) add up to (5, 1, 0).
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  // The copy is live at once: created and enabled now, started before its first frame.
  EXPECT_EQ(journal().lines, (Lines{"turret:create", "barrel:create", "turret:enable", "barrel:enable"}));
}

TEST_F(CloneTest, CloningASceneSubtreeKeepsOutsideReferences) {
  SceneObject& world = *t.engine.find("World");
  SceneObject& proto = t.engine.create_object("Proto", &world);
  // Switched off before the Recorder is added, so neither the original nor its copy gets a
  // callback and the journal stays empty.
  proto.set_active(false);
  SceneObject& eye = t.engine.create_object("Eye", &proto);
  Recorder& r = proto.add_component<Recorder>();
  r.target = world;
  // One reference inside the copied subtree and one outside it in the same list: the first must
  // move to the copy's Eye, the second must still be World.
  r.targets = {eye, world};
  SceneObject& copy = t.engine.clone(proto, &world);
  EXPECT_FALSE(copy.active_self()) << "the copy has the original's own flag";
  Recorder& c = *copy.get_component<Recorder>();
  EXPECT_EQ(c.target.get(), &world);
  EXPECT_EQ(c.targets[0].get(), copy.find_child("Eye"));
  EXPECT_EQ(c.targets[1].get(), &world);
  EXPECT_TRUE(journal().lines.empty()) << "an inactive copy is not created";
}

// Only North changes the count, from 2 to 7; South must still have the template's 2, so an
// override may not leak into the template or its other copies.
TEST_F(CloneTest, PlacedTemplatesTakeTheirOverrides) {
  t.write_template("Spawner", R"({"components": [{"type": "Needy", "count": 2, "points": ["Spawner", "Spawner/Door"]}],
                                  "children": [{"name": "Door"}]})");
  t.load_scene(R"({"objects": [
    {"name": "Level"},
    {"place": "Spawner", "name": "North", "position": [0, 0, 10],
     "components": {"Needy": {"count": 7, "waves": [{"count": 3, "spawn": "Level"}]}}},
    {"place": "Spawner", "name": "South", "children": [{"name": "Extra"}]}]})");
  SceneObject& north = *t.engine.find("North");
  Needy& n = *north.get_component<Needy>();
  EXPECT_EQ(n.count, 7);
  EXPECT_EQ(n.points[1].get(), north.find_child("Door")) << "template-internal references follow the copy";
  ASSERT_EQ(n.waves.size(), 1u);
  // An override is written in the scene, so its path is looked up there: Level is a scene object,
  // not a part of the template.
  EXPECT_EQ(n.waves[0].spawn.get(), t.engine.find("Level"));
  EXPECT_NEAR(north.transform().position().z, 10, 1e-6);
  EXPECT_EQ(t.engine.find("South")->get_component<Needy>()->count, 2);
  // A placed template may also gain children that the template itself does not have.
  EXPECT_NE(t.engine.find("South/Extra"), nullptr);
}

}  // namespace
}  // namespace ff::test
