// Callback rules and the one frame order.
#include <gtest/gtest.h>
#include "tests/platform/core/recorder.h"
#include "tests/support/log_capture.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

// Runs an engine frame by frame over scenes of recording components and compares the journal with
// the expected callbacks and their order. The journal is cleared between stages, so a comparison
// covers just the calls since the last clear. Helper systems and components make changes from
// inside a frame, such as cloning, switching a target off or throwing. The scene below is shared
// by several tests and holds one object for each starting state: active, inactive, active with a
// disabled component, and a parent with a child.
constexpr const char* kMixedScene = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder"}]},
  {"name": "B", "active": false, "components": [{"type": "Recorder"}]},
  {"name": "C", "components": [{"type": "Recorder", "enabled": false}]},
  {"name": "D", "components": [{"type": "Recorder"}],
   "children": [{"name": "E", "components": [{"type": "Recorder"}]}]}
]})";

TEST_F(CoreTest, SceneLoadCreatesEveryActiveComponentBeforeAnyStarts) {
  // No frame has run yet, so the create and enable lines come from loading itself, with all
  // creates ahead of the first enable.
  t.load_scene(kMixedScene);
  // Disabled components are still created (their object is active); inactive objects are not.
  EXPECT_EQ(journal().lines, (Lines{"A:create", "C:create", "D:create", "E:create", "A:enable", "D:enable", "E:enable"}));
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(journal().with(":start"), (Lines{"A:start", "D:start", "E:start"}));
  EXPECT_EQ(journal().with(":frame"), (Lines{"A:frame", "D:frame", "E:frame"}));
  // E is the last to start and A the first to get on_frame, so this one comparison shows that all
  // starts precede all frames.
  EXPECT_LT(journal().index_of("E:start"), journal().index_of("A:frame"));
  journal().lines.clear();
  t.run_frames(3);
  EXPECT_TRUE(journal().with(":start").empty()) << "on_start runs once";
  EXPECT_EQ(journal().with("A:frame").size(), 3u);
  EXPECT_TRUE(journal().with("B:").empty());
  EXPECT_TRUE(journal().with("C:").empty());
}

TEST_F(CoreTest, LaterFirstActivationRunsCreateThenStartOnce) {
  t.load_scene(kMixedScene);
  t.run_frames(2);
  journal().lines.clear();
  // B was inactive during the load, so its on_create has been held back until now. Both callbacks
  // run before set_active returns; on_start still waits for a frame.
  t.engine.find("B")->set_active(true);
  EXPECT_EQ(journal().lines, (Lines{"B:create", "B:enable"}));
  t.run_frames(2);
  EXPECT_EQ(journal().with("B:start"), Lines{"B:start"});
  EXPECT_LT(journal().index_of("B:start"), journal().index_of("B:frame"));
  EXPECT_EQ(journal().with("B:frame").size(), 2u);

  // Enabling a created component later: enable now, start before its first frame.
  journal().lines.clear();
  // C's object was active at load, so C has had its on_create and only the enable is due.
  recorder("C").set_enabled(true);
  EXPECT_EQ(journal().lines, Lines{"C:enable"});
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(journal().with("C:"), (Lines{"C:start", "C:frame", "C:late"}));
}

TEST_F(CoreTest, DeactivatingAParentDisablesItsSubtreeWithoutRecreating) {
  t.load_scene(kMixedScene);
  t.run_frames(1);
  journal().lines.clear();
  SceneObject& d = *t.engine.find("D");
  d.set_active(false);
  EXPECT_EQ(journal().lines, (Lines{"D:disable", "E:disable"}));
  EXPECT_FALSE(t.engine.find("D/E")->active_in_hierarchy());
  // Only the result for the hierarchy changed. E's own flag stays on, which is why switching D
  // back on brings E back too.
  EXPECT_TRUE(t.engine.find("D/E")->active_self());
  t.run_frames(2);
  EXPECT_TRUE(journal().with("D:frame").empty());
  EXPECT_TRUE(journal().with("E:fixed").empty());
  journal().lines.clear();
  d.set_active(true);
  // The parent comes first when enabling, as it did when disabling.
  EXPECT_EQ(journal().lines, (Lines{"D:enable", "E:enable"}));
  t.run_frames(1);
  EXPECT_TRUE(journal().with(":start").empty());
  EXPECT_TRUE(journal().with(":create").empty());
}

TEST_F(CoreTest, ObjectsUnderAnInactiveChildStayAsleepWhenTheParentActivates) {
  t.load_scene(R"({"objects": [{"name": "P", "active": false, "children": [
    {"name": "Q", "active": false, "components": [{"type": "Recorder"}]}]}]})");
  // Q's own flag is off, so waking P does not even create Q's component; that happens once Q and
  // its parent are both active.
  t.engine.find("P")->set_active(true);
  EXPECT_TRUE(journal().lines.empty());
  t.engine.find("P/Q")->set_active(true);
  EXPECT_EQ(journal().lines, (Lines{"Q:create", "Q:enable"}));
}

// Writes to the same journal as the recorders, so system hooks and component callbacks can be
// compared in one list.
struct OrderSystem final : EngineSystem {
  void begin_frame(Engine&) override { journal().add("sys:begin_frame"); }
  void fixed_step(Engine&, float) override { journal().add("sys:fixed_step"); }
  void advance(Engine&, float) override { journal().add("sys:advance"); }
  void object_destroyed(SceneObject& o) override { journal().add("sys:destroyed " + o.name()); }
};

// The coroutine keeps r by reference while it is suspended, so the recorder must still exist when
// the sequence resumes.
Sequence mark_after_frame(Recorder& r) {
  co_await next_frame();
  r.note("sequence");
}

TEST_F(CoreTest, OneFrameRunsInTheDocumentedOrder) {
  OrderSystem sys;
  t.engine.add_system(sys);
  t.load_scene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
  // A has its on_start in this frame, which keeps that line out of the frame recorded below.
  t.run_frames(1, 0.02f);
  Recorder& a = recorder("A");
  a.schedule("Ping", 0.0f);
  a.start_sequence(mark_after_frame(a));
  // Called before the step, yet A still gets its whole frame; disable and destroy come last.
  t.engine.find("A")->destroy();
  journal().lines.clear();
  t.engine.step(0.02f);  // exactly one fixed step
  // Components take the fixed step before the systems do. After on_frame come the scheduled call,
  // then the sequence, then the systems' advance, and on_late_frame follows that.
  EXPECT_EQ(journal().lines, (Lines{"sys:begin_frame", "A:fixed", "sys:fixed_step", "A:frame", "A:Ping", "A:sequence",
                                    "sys:advance", "A:late", "A:disable", "A:destroy", "sys:destroyed A"}));
}

TEST_F(CoreTest, FixedStepsFollowGameTimeAndTheLongestFrameIsOneSecond) {
  t.load_scene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
  t.run_frames(1, 0.0f);  // starts, no time
  journal().lines.clear();
  t.run_frames(60);  // one second at 1/60 s: 50 steps of 0.02 s
  EXPECT_EQ(journal().with("A:fixed").size(), 50u);
  journal().lines.clear();
  // Uncapped, 5 s would give 250 steps of 0.02 s; the cap of 1 s gives 50.
  t.engine.step(5.0f);  // a stall: counted as 1 s
  EXPECT_EQ(journal().with("A:fixed").size(), 50u);
  EXPECT_FLOAT_EQ(t.engine.delta_time(), 1.0f);
  double before = t.engine.time();
  // All three count as no time passed. NaN needs its own case because every ordered comparison
  // with it is false, so a plain check for a negative value would let it through.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    journal().lines.clear();
    t.engine.step(bad);
    EXPECT_EQ(t.engine.time(), before);
    EXPECT_EQ(journal().with("A:frame").size(), 1u) << "a frame still runs";
    EXPECT_TRUE(journal().with("A:fixed").empty());
  }
}

TEST_F(CoreTest, ObjectsMadeDuringAWalkJoinTheNextWalk) {
  // The label keeps the copy's journal lines apart from those of A.
  t.write_template("Copy", R"({"components": [{"type": "Recorder", "label": "A2"}]})");
  t.load_scene(R"({"templates": ["Copy"], "objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
  t.run_frames(1);
  struct Spawner final : EngineSystem {
    // Runs between the on_frame walk and the on_late_frame walk of the same frame. The flag limits
    // it to one copy, so the next frame shows that copy alone.
    void advance(Engine& e, float) override {
      if (done) return;
      done = true;
      e.clone(*e.find_template("Copy"));
    }
    bool done = false;
  } spawner;
  t.engine.add_system(spawner);
  journal().lines.clear();
  t.run_frames(1);
  // The copy is created and enabled at once, but its first late-frame, start and frame wait.
  EXPECT_EQ(journal().with("A2:"), (Lines{"A2:create", "A2:enable"}));
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(journal().with("A2:"), (Lines{"A2:start", "A2:frame", "A2:late"}));
}

// The frame walks reuse their lists while nothing changes; every kind of change must still be
// seen: between frames (enabled, activity, parent, a new component) and inside a walk.
class Switcher final : public Component {
 public:
  FF_COMPONENT(Switcher)
  static void describe(TypeBuilder<Switcher>& t) { t.field("target", &Switcher::target); }
  // Repeats every frame, so a target that is switched on again goes off in the next walk.
  void on_frame() override {
    if (target) target->set_active(false);
  }
  ObjectRef target;
};

TEST_F(CoreTest, FrameWalksFollowEveryChangeBetweenAndDuringFrames) {
  t.engine.registry().add<Switcher>();
  t.load_scene(kMixedScene);
  t.run_frames(2);  // the lists settle
  auto frames_of = [](std::string_view who) { return journal().with(std::string(who) + ":frame").size(); };

  recorder("A").set_enabled(false);
  t.engine.find("D")->set_active(false);
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(frames_of("A") + frames_of("D") + frames_of("E"), 0u) << "disabled and deactivated";

  // E becomes a root here, so later lookups use the path E and no longer D/E.
  t.engine.find("D/E")->set_parent(nullptr);  // out from under the inactive D: live again
  recorder("A").set_enabled(true);
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(frames_of("E"), 1u);
  EXPECT_EQ(frames_of("A"), 1u);
  // E came back before A was enabled, so it is walked first although A stands first in the scene.
  EXPECT_LT(journal().index_of("E:frame"), journal().index_of("A:frame")) << "walked in the order they came back";

  // E now carries two recorders, and the label tells the new one's lines from those of the first.
  t.engine.find("E")->add_component<Recorder>().label = "E2";
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(journal().with("E2:"), (Lines{"E2:start", "E2:frame", "E2:late"}));

  // A switcher on A, walked before E, turns E off inside the same on_frame walk.
  t.engine.find("A")->add_component<Switcher>().target = *t.engine.find("E");
  t.run_frames(1);  // the switcher starts
  // The switcher already turned E off in the frame just run. Switching it on again also puts E
  // behind A's components in the walk, so the switcher reaches it before its turn.
  t.engine.find("E")->set_active(true);
  journal().lines.clear();
  t.run_frames(1);
  EXPECT_EQ(frames_of("E"), 0u) << "switched off earlier in the same walk";
  EXPECT_EQ(frames_of("A"), 1u);
}

// Sets its target's Recorder on or off from its own on_start: one before the target in the
// start walk turns it off, one after turns it on again, so the target misses its place in
// that walk and must still get its start.
class StartSwitch final : public Component {
 public:
  FF_COMPONENT(StartSwitch)
  static void describe(TypeBuilder<StartSwitch>& t) {
    t.field("target", &StartSwitch::target).field("on", &StartSwitch::on);
  }
  // Needs a target that is set and has a Recorder; neither is tested here.
  void on_start() override { target->get_component<Recorder>()->set_enabled(on); }
  ObjectRef target;
  bool on = false;
};

TEST_F(CoreTest, AComponentTurnedOffAndOnWhileWaitingForItsStartStillStarts) {
  t.engine.registry().add<StartSwitch>();
  // The order of the objects matters: the start walk meets Off, then B, then On. B is disabled
  // when its turn comes and enabled again only after it has been passed.
  t.load_scene(R"({"objects": [{"name": "Off", "components": [{"type": "StartSwitch", "target": "B"}]},
                               {"name": "B", "components": [{"type": "Recorder"}]},
                               {"name": "On", "components": [{"type": "StartSwitch", "target": "B", "on": true}]}]})");
  journal().lines.clear();
  t.run_frames(1);
  // No start and no frame for B in this frame, since its place in the start walk was missed.
  EXPECT_EQ(journal().with("B:"), (Lines{"B:disable", "B:enable"}));
  journal().lines.clear();
  t.run_frames(1);
  // The start is made up in the next frame, ahead of the first on_frame.
  EXPECT_EQ(journal().with("B:"), (Lines{"B:start", "B:frame", "B:late"}));
}

class Thrower final : public Component {
 public:
  FF_COMPONENT(Thrower)
  static void describe(TypeBuilder<Thrower>&) {}
  // Throws in every frame, so a run of two frames meets the failure twice.
  void on_frame() override { throw std::runtime_error("boom"); }
};

TEST(EngineErrors, AThrowingCallbackIsLoggedAndTheFrameGoesOn) {
  LogCapture logs;
  // With the default config a failing callback is only logged, so run_frames returns normally. A
  // TestEngine made without a config rethrows, as in the next test.
  EngineConfig lenient;
  TestEngine t(lenient);
  journal().lines.clear();
  t.engine.registry().add<Recorder>();
  t.engine.registry().add<Thrower>();
  t.load_scene(R"({"objects": [{"name": "Bad", "children": [{"name": "Child", "components": [{"type": "Thrower"}]}]},
                               {"name": "Good", "components": [{"type": "Recorder"}]}]})");
  t.run_frames(2);
  EXPECT_EQ(journal().with("Good:frame").size(), 2u);
  // The entry gives the component type, the object's full path, the callback and the exception's
  // text.
  EXPECT_TRUE(logs.has(LogLevel::Error, "Thrower on 'Bad/Child': on_frame failed: boom")) << logs.all_text();
}

TEST(EngineErrors, StrictModeRethrowsAfterTheFrameCompletes) {
  TestEngine t;  // strict
  journal().lines.clear();
  t.engine.registry().add<Recorder>();
  t.engine.registry().add<Thrower>();
  t.load_scene(R"({"objects": [{"name": "Bad", "components": [{"type": "Thrower"}]},
                               {"name": "Good", "components": [{"type": "Recorder"}]}]})");
  LogCapture logs;
  // The exception is held until the frame is done and only then leaves step.
  EXPECT_THROW(t.engine.step(1.0f / 60), std::runtime_error);
  EXPECT_EQ(journal().with("Good:late").size(), 1u) << "the rest of the frame still ran";
  EXPECT_NO_THROW(t.engine.find("Good")->destroy());
  // Bad throws again in this frame, but the end-of-frame destruction is carried out before the
  // rethrow, so Good is gone afterwards.
  EXPECT_THROW(t.engine.step(1.0f / 60), std::runtime_error);
  EXPECT_EQ(t.engine.find("Good"), nullptr);
}

}  // namespace
}  // namespace ff::test
