/*
 * Steps a test engine in frames of fixed length and checks when an Animator's clip events call a
 * routine on another component of the same object. The routine stores the engine's frame number,
 * so tests set a parameter, run frames and compare the numbers they find. The parameterised cases
 * run the same body against a busy and a resting animator and expect equal results. The remaining
 * cases check the firing order across several animators and the problems reported for badly bound
 * events.
 */
#include "platform/fx/animator.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/core/errors.h"
#include "tests/support/modules_fixture.h"

namespace ff {
namespace {

// Target of the animation events. The scene refers to it and its routine by text, so the name
// given to routine() has to match the "routine" value in the event.
class Blow final : public Component {
 public:
  FF_COMPONENT(Blow)
  static void describe(TypeBuilder<Blow>& t) { t.routine("Attack", &Blow::Attack); }
  void Attack() { frames.push_back(engine().frame_count()); }
  std::vector<uint64_t> frames;
};

// With "Run" held the animator is never idle; without, it has nothing to do until "Attack" or a
// trigger is set, and the animation step skips it: both must behave the same.
std::string enemy_scene(bool running) {
  // The two variants differ in nothing but the initial value of "Run". The event is bound to
  // "Attack" with a clip of 1 s and a moment at 0.5 s.
  return std::string(R"({"objects": [{"name": "Enemy", "components": [
  {"type": "Blow"},
  {"type": "Animator",
   "parameters": [{"name": "Attack", "kind": "Bool"}, {"name": "Hit", "kind": "Trigger"}, {"name": "Run", "kind": "Bool", "initial": )") +
         (running ? "true" : "false") + R"(}],
   "events": [{"parameter": "Attack", "clip_length": 1, "time": 0.5, "component": "Blow", "routine": "Attack"}]}]}]})";
}

class AnimatorTest : public ::testing::TestWithParam<bool> {
 protected:
  AnimatorTest() {
    // The scene names Blow by its type string, so the type is registered before the load that
    // looks it up.
    t.engine.registry().add<Blow>();
    SceneObject& o = t.load_scene(enemy_scene(GetParam()));
    animator = o.get_component<Animator>();
    blow = o.get_component<Blow>();
  }
  // Frames of 1/8 s keep the clip times exact.
  void run(int frames) { t.run_frames(frames, 0.125f); }
  // Holds the engine and with it the scene; the two pointers below borrow components from it.
  test::ModulesEngine t;
  Animator* animator = nullptr;
  Blow* blow = nullptr;
};

TEST_P(AnimatorTest, TheEventFiresAtItsTimeWhileTheParameterHolds) {
  run(24);  // three seconds with "Attack" false
  EXPECT_TRUE(blow->frames.empty());

  animator->set_bool("Attack", true);
  // Read after the parameter is set and before any frame runs, so the first step that advances the
  // clip is frame set_at + 1.
  const uint64_t set_at = t.engine.frame_count();
  // Twenty steps cover clip time [0, 2.5), which holds the moments 0.5 and 1.5. The next one, at
  // 2.5, would need a 21st step.
  run(20);
  // The clip starts with the next frame's step, [0, 0.125); 0.5 falls in the 5th step, then
  // once per 1 s loop (8 frames).
  EXPECT_EQ(blow->frames, (std::vector<uint64_t>{set_at + 5, set_at + 13}));

  animator->set_bool("Attack", false);
  // Sixteen frames are two whole loops, so a clip that kept running would have added two more
  // calls.
  run(16);
  EXPECT_EQ(blow->frames.size(), 2u);

  animator->set_bool("Attack", true);  // starts again from the clip's beginning
  const uint64_t again = t.engine.frame_count();
  // The clip had reached 2.5 s when it was cleared. Resuming there would fire in the first step; a
  // fresh start fires in the fifth.
  run(6);
  ASSERT_EQ(blow->frames.size(), 3u);
  EXPECT_EQ(blow->frames.back(), again + 5);
}

TEST_P(AnimatorTest, ALongFrameFiresOncePerLoopItCovers) {
  // With a step as long as the clip, the end of one step is the start of the next. Treating the
  // steps as half-open gives one call for each, neither lost nor doubled.
  animator->set_bool("Attack", true);
  t.run_frames(1, 1.0f);   // [0, 1): the 0.5 moment
  t.run_frames(1, 1.0f);   // [1, 2): 1.5
  EXPECT_EQ(blow->frames.size(), 2u);
}

TEST_P(AnimatorTest, EventsSkipADisabledTargetAndStopWithTheAnimator) {
  animator->set_bool("Attack", true);
  blow->set_enabled(false);
  // Eight frames are one full loop, so the 0.5 moment passes while the target is off.
  run(8);
  EXPECT_TRUE(blow->frames.empty());
  // The target is back on before the animator goes off, with no frame between, so the empty list
  // below is due to the animator and not to the target.
  blow->set_enabled(true);
  animator->set_enabled(false);
  run(16);
  EXPECT_TRUE(blow->frames.empty());
}

TEST_P(AnimatorTest, TriggersLastUntilTheNextAnimationStepOrConsume) {
  animator->set_trigger("Hit");
  EXPECT_TRUE(animator->trigger_set("Hit"));
  // The first consume reports the trigger and clears it, so the second finds nothing.
  EXPECT_TRUE(animator->consume("Hit"));
  EXPECT_FALSE(animator->consume("Hit"));
  animator->set_trigger("Hit");
  run(1);
  EXPECT_FALSE(animator->trigger_set("Hit"));
  // Counts the times the trigger was set: one was consumed and one expired in the step, and
  // neither lowers the number.
  EXPECT_EQ(animator->trigger_count("Hit"), 2u);
  EXPECT_EQ(animator->get_bool("Run"), GetParam()) << "initial value";
  EXPECT_FALSE(animator->get_bool("Attack"));
}

TEST_P(AnimatorTest, UndeclaredOrMistypedParametersAreContractErrors) {
  EXPECT_THROW(animator->set_bool("Dead", true), ContractError);
  // The name exists but the kind is wrong: "Attack" is a bool and "Hit" a trigger.
  EXPECT_THROW(animator->set_trigger("Attack"), ContractError);
  EXPECT_THROW(animator->get_bool("Hit"), ContractError);
  try {
    animator->set_bool("Shoot", true);
  } catch (const ContractError& e) {
    // The message has to name the parameter, in quotes, and the object that owns the animator.
    EXPECT_NE(std::string(e.what()).find("\"Shoot\""), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Enemy"), std::string::npos);
  }
}

// Bool() yields false and true; the fixture hands the value to enemy_scene.
INSTANTIATE_TEST_SUITE_P(RunningOrIdle, AnimatorTest, ::testing::Bool());

TEST(AnimatorOrder, EventsFireInTheOrderTheAnimatorsFirstCameToLife) {
  // Resting animators keep their places: one switched off and on again, or woken from rest,
  // still fires where it was first listed.
  class Journal final : public Component {
   public:
    FF_COMPONENT(Journal)
    static void describe(TypeBuilder<Journal>& t) { t.routine("Attack", &Journal::Attack); }
    void Attack() { out->push_back(object().name()); }
    // Borrowed list shared by the three journals, so calls from different objects land in one
    // sequence. It must be set before an event fires, because Attack does not check it.
    std::vector<std::string>* out = nullptr;
  };
  test::ModulesEngine t;
  t.engine.registry().add<Journal>();
  std::vector<std::string> fired;
  std::vector<Animator*> animators;
  for (const char* name : {"A", "B", "C"}) {
    SceneObject& o = t.engine.create_object(name);
    o.add_component<Journal>().out = &fired;
    Animator& a = o.add_component<Animator>();
    a.parameters = {{"Attack", AnimatorParameterKind::Bool}};
    // The first "Attack" is the parameter that runs the clip, the last one is the routine to call.
    a.events = {{"Attack", 1, 0.5f, "Journal", "Attack"}};
    animators.push_back(&a);
  }
  t.run_frames(4, 0.125f);  // all resting
  animators[0]->object().set_active(false);
  animators[0]->object().set_active(true);
  animators[1]->set_enabled(false);
  // Set in the order C, B, A, with B still disabled, so listing animators by the time they wake
  // would give a different order from the one expected.
  for (Animator* a : {animators[2], animators[1], animators[0]}) a->set_bool("Attack", true);
  animators[1]->set_enabled(true);
  // All three clips reach 0.5 in the fifth step, so the list shows the order inside a single
  // frame.
  t.run_frames(5, 0.125f);
  EXPECT_EQ(fired, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(AnimatorData, BindingsAreCheckedAtLoad) {
  test::ModulesEngine t;
  t.engine.registry().add<Blow>();
  // Pairs one faulty event with a fragment of the message it must produce.
  struct Case {
    const char* event;
    const char* message;
  } cases[] = {
      {R"({"parameter": "Attack", "clip_length": 1, "time": 0.5, "component": "Missing", "routine": "Attack"})", "no component \"Missing\""},
      {R"({"parameter": "Attack", "clip_length": 1, "time": 0.5, "component": "Blow", "routine": "Kick"})", "no routine \"Kick\""},
      {R"({"parameter": "Hit", "clip_length": 1, "time": 0.5, "component": "Blow", "routine": "Attack"})", "not a bool parameter"},
      {R"({"parameter": "Attack", "clip_length": 1, "time": 1, "component": "Blow", "routine": "Attack"})", "time must lie in the clip"},
      {R"({"parameter": "Attack", "clip_length": 0, "time": 0, "component": "Blow", "routine": "Attack"})", "clip length"},
  };
  // A time equal to the clip length is refused, since the loop has already wrapped there. A clip
  // length of 0 must yield its own message alone, with no second problem about the time.
  for (const Case& c : cases) {
    std::string scene = std::string(R"({"objects": [{"name": "E", "components": [{"type": "Blow"}, {"type": "Animator",
        "parameters": [{"name": "Attack", "kind": "Bool"}, {"name": "Hit", "kind": "Trigger"}], "events": [)") + c.event + "]}]}]}";
    auto problems = t.problems_of(scene);
    ASSERT_EQ(problems.size(), 1u) << c.message;
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].to_string();
    EXPECT_NE(problems[0].place.find("events/0"), std::string::npos) << problems[0].to_string();
  }
  // Control case: a well-formed scene reports nothing, so the problems above come from the faulty
  // events.
  EXPECT_TRUE(t.problems_of(enemy_scene(true)).empty());
}

}  // namespace
}  // namespace ff
