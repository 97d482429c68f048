// Components for the core tests: Recorder writes every callback it gets to a journal as
// "<label or object name>:<callback>", so a test can compare the order of what happened.
#pragma once
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "tests/support/engine_fixture.h"

namespace ff::test {

// Text lines kept in the order they were added. with() keeps that order, so comparing its result
// with an expected list checks the content and the sequence in one go.
struct Journal {
  std::vector<std::string> lines;
  void add(std::string s) { lines.push_back(std::move(s)); }
  // Lines containing `part`, in order.
  std::vector<std::string> with(std::string_view part) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  // Matches a whole line, unlike with(), which matches a part. A line that is absent gives
  // lines.size(), so it compares as later than any recorded line.
  size_t index_of(std::string_view line) const {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? lines.size() : static_cast<size_t>(it - lines.begin());
  }
};
// One instance for the whole test program, since a static in an inline function is shared by the
// source files that include it. Its lines stay from test to test until somebody clears them.
inline Journal& journal() {
  static Journal j;
  return j;
}

enum class Mood { Calm, Angry, Sleepy };
// The unnamed argument only picks the overload. The names stand in enumerator order, so "Angry" at
// position 1 matches Mood::Angry, which is 1; a new mood belongs at the same place in both.
inline std::vector<std::string> ff_enum_names(Mood) { return {"Calm", "Angry", "Sleepy"}; }

class Recorder final : public Component {
 public:
  FF_COMPONENT(Recorder)
  std::string label;
  ObjectRef target;
  Ref<Recorder> peer;
  std::vector<ObjectRef> targets;
  Mood mood = Mood::Calm;
  bool destroy_target_on_frame = false;
  std::string open_scene_on_frame;
  int32_t frames = 0;  // run-time state

  static void describe(TypeBuilder<Recorder>& t) {
    t.field("label", &Recorder::label)
        .field("target", &Recorder::target)
        .field("peer", &Recorder::peer)
        .field("targets", &Recorder::targets)
        .field("mood", &Recorder::mood)
        .field("destroy_target_on_frame", &Recorder::destroy_target_on_frame)
        .field("open_scene_on_frame", &Recorder::open_scene_on_frame);
    t.state("frames", &Recorder::frames);
    // schedule() takes these strings, not the C++ method names, and the error for an unknown
    // routine lists them in this order.
    t.routine("Ping", &Recorder::Ping);
    t.routine("Pong", &Recorder::Pong);
  }

  // The name is looked up at each note, so an unlabelled recorder follows its object's current
  // name.
  std::string who() const { return label.empty() ? object().name() : label; }
  void note(const std::string& what) const { journal().add(who() + ":" + what); }
  void Ping() { note("Ping"); }
  void Pong() { note("Pong"); }

  void on_create() override { note("create"); }
  void on_enable() override { note("enable"); }
  void on_disable() override { note("disable"); }
  void on_start() override { note("start"); }
  // The line is noted before anything is destroyed or opened, so the journal shows the frame that
  // caused the change ahead of its effects.
  void on_frame() override {
    ++frames;
    note("frame");
    // The reference is tested first because it may be unset, or empty once its object is gone;
    // this runs again on later frames.
    if (destroy_target_on_frame && target) target->destroy();
    if (!open_scene_on_frame.empty()) engine().open_scene(open_scene_on_frame);
  }
  void on_late_frame() override { note("late"); }
  void on_fixed_step() override { note("fixed"); }
  void on_destroy() override { note("destroy"); }
};

// A type with a minimum list length and its own rule, for the loader's checks.
struct Wave {
  int32_t count = 1;
  ObjectRef spawn;
  static void describe(RecordBuilder<Wave>& r) { r.field("count", &Wave::count).field("spawn", &Wave::spawn); }
};

class Needy final : public Component {
 public:
  FF_COMPONENT(Needy)
  int32_t count = 1;
  float speed = 1;
  Vec3 offset{};
  Color tint{};
  std::vector<ObjectRef> points;
  std::vector<Wave> waves;
  static void describe(TypeBuilder<Needy>& t) {
    t.field("count", &Needy::count)
        .field("speed", &Needy::speed)
        .field("offset", &Needy::offset)
        .field("tint", &Needy::tint)
        .field("points", &Needy::points, {.min_length = 2})
        .field("waves", &Needy::waves);
    // The default of 1 passes, 0 and negatives are refused, and the first argument ties the error
    // to the field.
    t.validate([](const Needy& n, Validation& v) {
      if (n.count <= 0) v.error("count", "count must be positive");
    });
  }
};

// The test fixture: a strict engine with both types registered and a fresh journal.
class CoreTest : public ::testing::Test {
 protected:
  // The journal outlives a test, so it is emptied here. The types must be registered before a
  // scene is loaded, because scene text refers to them by name; a derived fixture's constructor
  // runs after this one and can load at once.
  CoreTest() {
    journal().lines.clear();
    t.engine.registry().add<Recorder>();
    t.engine.registry().add<Needy>();
  }
  // Throws instead of returning null, so a mistyped path ends the test with that path in the
  // message. The reference is good only while the object lives.
  Recorder& recorder(std::string_view path) {
    SceneObject* o = t.engine.find(path);
    if (!o || !o->get_component<Recorder>()) throw std::runtime_error("no Recorder at " + std::string(path));
    return *o->get_component<Recorder>();
  }
  TestEngine t;
};

}  // namespace ff::test
