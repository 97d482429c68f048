// End-of-frame destruction and reference liveness.
#include <gtest/gtest.h>
#include "tests/platform/core/recorder.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

// Destroys objects in small scenes, runs a frame and checks what is left: references, lookups by
// name, the roots and the journal of callbacks. A destroy call only takes effect when the frame
// ends, so a frame has to run between the call and the checks. Callbacks in that closing pass may
// destroy or create more objects, and the tests fix which of those the same pass still handles.
// Component types defined inside a test must be registered before a scene that uses them is
// loaded.
TEST_F(CoreTest, DestroyTakesEffectAtTheEndOfTheFrameWithChildren) {
  t.load_scene(R"({"objects": [
    {"name": "Killer", "components": [{"type": "Recorder", "target": "Victim", "destroy_target_on_frame": true}]},
    {"name": "Victim", "components": [{"type": "Recorder"}],
     "children": [{"name": "Kid", "components": [{"type": "Recorder"}]}]},
    {"name": "Witness", "components": [{"type": "Recorder", "target": "Victim"}]}]})");
  ObjectRef victim = *t.engine.find("Victim");
  Ref<Recorder> kid = *t.engine.find("Victim/Kid")->get_component<Recorder>();
  struct Check final : EngineSystem {
    // Systems advance after the on_frame walk in which Killer destroys Victim, so the reference is
    // tested while the destruction is pending.
    void advance(Engine&, float) override { alive_late_in_frame = static_cast<bool>(*victim); }
    ObjectRef* victim;
    bool alive_late_in_frame = false;
  } check;
  check.victim = &victim;
  t.engine.add_system(check);
  t.run_frames(1);
  EXPECT_TRUE(check.alive_late_in_frame) << "still exists and works until the end of the frame";
  EXPECT_TRUE(journal().index_of("Victim:frame") < journal().lines.size());
  EXPECT_FALSE(victim);
  // Still set, though it converts to false: a reference whose object is gone differs from an empty
  // one.
  EXPECT_TRUE(victim.is_set());
  EXPECT_FALSE(kid);
  EXPECT_FALSE(recorder("Witness").target);
  EXPECT_EQ(t.engine.find("Victim"), nullptr);
  EXPECT_EQ(journal().with(":destroy"), (Lines{"Victim:destroy", "Kid:destroy"}));
  EXPECT_THROW(victim->name(), ContractError);
}

TEST_F(CoreTest, ARecycledSlotDoesNotReviveOldReferences) {
  t.load_scene(R"({"objects": [{"name": "A"}]})");
  ObjectRef old = *t.engine.find("A");
  t.engine.find("A")->destroy();
  t.run_frames(1);
  // Made once A is gone, so it can take over the slot that the old reference points to.
  SceneObject& fresh = t.engine.create_object("Fresh");
  EXPECT_FALSE(old);
  EXPECT_TRUE(ObjectRef(fresh));
}

TEST_F(CoreTest, OnDestroyMayDestroyMoreInTheSameEndOfFrame) {
  class Chain final : public Component {
   public:
    FF_COMPONENT(Chain)
    ObjectRef next;
    static void describe(TypeBuilder<Chain>& t) { t.field("next", &Chain::next); }
    void on_destroy() override {
      // The test guards the call, since using a reference to a dead object throws.
      if (next) next->destroy();
    }
  };
  t.engine.registry().add<Chain>();
  t.load_scene(R"({"objects": [{"name": "A", "components": [{"type": "Chain", "next": "B"}]},
                               {"name": "B", "components": [{"type": "Chain", "next": "C"}]}, {"name": "C"}]})");
  // Only A is destroyed by hand: its on_destroy destroys B, and B's destroys C, all within one
  // frame.
  t.engine.find("A")->destroy();
  t.run_frames(1);
  EXPECT_TRUE(t.engine.roots().empty());
}

TEST_F(CoreTest, RootsEndedTogetherLeaveTheOthersInOrderAndNewOnesBehind) {
  // Ended roots leave the list in one pass at the end of the batch; in between, a callback
  // that looks at the roots finds only objects that still exist.
  class Spawner final : public Component {
   public:
    FF_COMPONENT(Spawner)
    static void describe(TypeBuilder<Spawner>&) {}
    Lines* seen = nullptr;
    void on_destroy() override {
      for (ObjectId id : engine().roots())
        if (SceneObject* o = object_table::find(id)) seen->push_back(o->name());
      // Comes after the loop, so the list does not grow while it is walked.
      engine().create_object("New from " + object().name());
    }
  };
  t.engine.registry().add<Spawner>();
  t.load_scene(R"({"objects": [{"name": "A"}, {"name": "B"}, {"name": "C"},
                               {"name": "D", "components": [{"type": "Spawner"}]}, {"name": "E"}, {"name": "F"}]})");
  Lines seen;
  t.engine.find("D")->get_component<Spawner>()->seen = &seen;
  for (const char* name : {"B", "D", "F"}) t.engine.find(name)->destroy();
  t.run_frames(1);
  EXPECT_EQ(seen, (Lines{"A", "C", "D", "E", "F"})) << "B is gone, D is ending, F not yet";
  Lines roots;
  for (ObjectId id : t.engine.roots()) roots.push_back(object_table::find(id)->name());
  // The root made inside D's on_destroy joins at the end and outlives the batch that was running.
  EXPECT_EQ(roots, (Lines{"A", "C", "E", "New from D"}));
  EXPECT_EQ(t.engine.find("F"), nullptr);
}

TEST_F(CoreTest, ReparentingKeepsTheWorldPlacementAndFollowsActivity) {
  t.load_scene(R"({"objects": [{"name": "Off", "active": false, "position": [10, 0, 0], "rotation": [0, 90, 0]},
                               {"name": "Thing", "position": [1, 2, 3], "components": [{"type": "Recorder"}]}]})");
  SceneObject& thing = *t.engine.find("Thing");
  journal().lines.clear();
  thing.set_parent(t.engine.find("Off"));
  EXPECT_EQ(journal().lines, Lines{"Thing:disable"});
  // Off sits at x = 10 and is turned by 90 degrees, so the local placement must change for the
  // world position to stay at (1, 2, 3).
  Vec3 p = thing.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
  EXPECT_EQ(thing.path(), "Off/Thing");
  // Thing is now a child of Off, so this would close a loop in the hierarchy.
  EXPECT_THROW(t.engine.find("Off")->set_parent(&thing), ContractError);
}

}  // namespace
}  // namespace ff::test
