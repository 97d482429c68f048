// A frame batch must do its members' frames as the walk would have called them: once a frame at
// the place of its first due member, in the order they became live, only after their on_start,
// never for a member that stopped before its turn, and a member's failure as that member's own.
#include <gtest/gtest.h>

#include <stdexcept>
#include "platform/core/frame_batch.h"
#include "tests/platform/core/recorder.h"
#include "tests/support/log_capture.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

// Journals "<name>:batched" when its batch does its frame; may throw there, or stop another
// object there.
class Batched final : public Component {
 public:
  FF_COMPONENT(Batched)
  static void describe(TypeBuilder<Batched>& t) {
    t.field("fail", &Batched::fail).field("stop", &Batched::stop);
  }
  void on_create() override;
  void on_start() override { journal().add(object().name() + ":start"); }
  void batched_frame() {
    journal().add(object().name() + ":batched");
    if (fail) throw std::runtime_error("boom");
    if (stop) stop->set_active(false);
  }
  void name_batch(FrameBatch& b) { run_frames_in(b); }
  bool fail = false;
  ObjectRef stop;
};

// Keeps each member's name beside its slot, as a pass keeps what it reads, and checks it.
class JournalBatch final : public FrameBatch {
 public:
  int runs = 0;

 private:
  void run(Engine&) override {
    ++runs;
    for (uint32_t slot = 0; slot < run_size(); ++slot) {
      auto* b = static_cast<Batched*>(due(slot));
      if (!b) continue;
      if (names_[slot] != b->object().name()) journal().add("slot data lost at " + b->object().name());
      try {
        b->batched_frame();
      } catch (...) {
        report_failure(*b, std::current_exception());
      }
    }
  }
  void joined(uint32_t slot) override {
    names_.resize(slot + 1);
    names_[slot] = member_at(slot)->object().name();
  }
  void left(uint32_t slot) override { names_[slot].clear(); }
  void moved(uint32_t from, uint32_t to) override { names_[to] = names_[from]; }
  void squeezed(uint32_t count) override { names_.resize(count); }
  std::vector<std::string> names_;
};

void Batched::on_create() { run_frames_in(engine().class_wide<JournalBatch>()); }

// Turns its target off (and, with `back`, on again) from its own on_frame; wakes another from
// its on_start.
class Switch final : public Component {
 public:
  FF_COMPONENT(Switch)
  static void describe(TypeBuilder<Switch>& t) {
    t.field("target", &Switch::target).field("back", &Switch::back).field("wake", &Switch::wake);
  }
  void on_start() override {
    if (wake) wake->set_active(true);
  }
  void on_frame() override {
    if (!target) return;
    target->set_active(false);
    if (back) target->set_active(true);
  }
  ObjectRef target;
  bool back = false;
  ObjectRef wake;
};

class FrameBatchTest : public CoreTest {
 protected:
  FrameBatchTest() {
    t.engine.registry().add<Batched>();
    t.engine.registry().add<Switch>();
  }
  JournalBatch& batch() { return t.engine.class_wide<JournalBatch>(); }
  // One frame's on_frame calls and batched frames, in order.
  Lines frame() {
    journal().lines.clear();
    t.run_frames(1);
    Lines out;
    for (const std::string& l : journal().lines)
      if (l.ends_with(":frame") || l.ends_with(":batched") || l.starts_with("slot data")) out.push_back(l);
    return out;
  }
};

constexpr const char* kInterleaved = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder"}]},
  {"name": "X", "components": [{"type": "Batched"}]},
  {"name": "B", "components": [{"type": "Recorder"}]},
  {"name": "Y", "components": [{"type": "Batched"}]},
  {"name": "C", "components": [{"type": "Recorder"}]},
  {"name": "Waker", "components": [{"type": "Switch", "wake": "W"}]},
  {"name": "W", "active": false, "components": [{"type": "Batched"}]}
]})";

TEST_F(FrameBatchTest, RunsOnceAFrameAtTheFirstDueMembersPlaceInTheOrderTheyBecameLive) {
  t.load_scene(kInterleaved);
  EXPECT_EQ(frame(), (Lines{"A:frame", "X:batched", "Y:batched", "B:frame", "C:frame"}));
  EXPECT_LT(journal().index_of("Y:start"), journal().index_of("X:batched")) << "every start comes first";
  EXPECT_TRUE(journal().with("W:").empty()) << "woken during the starts: its own start waits for the next frame";
  EXPECT_EQ(batch().runs, 1);

  t.engine.find("X")->set_active(false);  // the place moves to the next member's
  EXPECT_EQ(frame(), (Lines{"A:frame", "B:frame", "Y:batched", "W:batched", "C:frame"}));
  EXPECT_LT(journal().index_of("W:start"), journal().index_of("Y:batched"));
  t.engine.find("Y")->set_active(false);  // no member due: not run at all
  t.engine.find("W")->set_active(false);
  EXPECT_EQ(frame(), (Lines{"A:frame", "B:frame", "C:frame"}));
  EXPECT_EQ(batch().runs, 2);
  t.engine.find("X")->set_active(true);  // back behind every component live before it
  EXPECT_EQ(frame(), (Lines{"A:frame", "B:frame", "C:frame", "X:batched"}));

  SceneObject& z = t.engine.create_object("Z");
  z.add_component<Batched>();  // live at once, due once started in the next frame
  t.engine.find("Y")->set_active(true);
  EXPECT_EQ(frame(), (Lines{"A:frame", "B:frame", "C:frame", "X:batched", "Z:batched", "Y:batched"}));
  EXPECT_LT(journal().index_of("Z:start"), journal().index_of("X:batched"));

  JournalBatch other;
  EXPECT_THROW(z.get_component<Batched>()->name_batch(other), ContractError) << "named after it became live";
}

TEST_F(FrameBatchTest, MembersThatStopBeforeTheirTurnAreSkippedAndThoseThatComeBackWaitForTheNextFrame) {
  t.load_scene(R"({"objects": [
    {"name": "Off", "components": [{"type": "Switch"}]},
    {"name": "X", "components": [{"type": "Batched", "stop": "Y"}]},
    {"name": "Y", "components": [{"type": "Batched"}]},
    {"name": "Z", "components": [{"type": "Batched"}]},
    {"name": "Doom", "components": [{"type": "Recorder", "target": "Z", "destroy_target_on_frame": true}]}
  ]})");
  EXPECT_EQ(frame(), (Lines{"X:batched", "Z:batched", "Doom:frame"})) << "X stops Y in the middle of the run";
  EXPECT_EQ(t.engine.find("Z"), nullptr) << "destroyed at the end of the frame it was done in";

  t.engine.find("X")->get_component<Batched>()->stop.reset();
  t.engine.find("Y")->set_active(true);
  Switch& off = *t.engine.find("Off")->get_component<Switch>();
  off.target = *t.engine.find("X");  // walked before the batch's place
  EXPECT_EQ(frame(), (Lines{"Doom:frame", "Y:batched"}));
  off.back = true;  // off and on again before its turn: behind, for the next frame
  t.engine.find("X")->set_active(true);
  EXPECT_EQ(frame(), (Lines{"Doom:frame", "Y:batched"}));
  off.target.reset();
  EXPECT_EQ(frame(), (Lines{"Doom:frame", "Y:batched", "X:batched"}));

  // Enough leavers for the holes to be squeezed out: the batch's slot data follows its members.
  for (int i = 0; i < 12; ++i) t.engine.create_object("M" + std::to_string(i)).add_component<Batched>();
  t.run_frames(1);
  for (int i = 0; i < 12; ++i)
    if (i % 4 != 3) t.engine.find("M" + std::to_string(i))->destroy();
  t.run_frames(1);
  EXPECT_EQ(frame(), (Lines{"Doom:frame", "Y:batched", "X:batched", "M3:batched", "M7:batched", "M11:batched"}));
  EXPECT_EQ(batch().member_count(), 5u);
}

TEST(FrameBatchErrors, AFailingMemberIsReportedAsItsOwnOnFrameAndTheOthersGoOn) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    EngineConfig config;
    config.rethrow_errors = strict;
    TestEngine t(config);
    t.engine.registry().add<Recorder>();
    t.engine.registry().add<Batched>();
    t.load_scene(R"({"objects": [{"name": "Bad", "components": [{"type": "Batched", "fail": true}]},
                                 {"name": "Good", "components": [{"type": "Batched"}, {"type": "Recorder"}]}]})");
    LogCapture logs;
    journal().lines.clear();
    if (strict)
      EXPECT_THROW(t.engine.step(1.0f / 60), std::runtime_error) << "rethrown once the frame is done";
    else
      t.engine.step(1.0f / 60);
    EXPECT_TRUE(logs.has(LogLevel::Error, "Batched on 'Bad': on_frame failed: boom")) << logs.all_text();
    EXPECT_EQ(journal().with("Good:"), (Lines{"Good:start", "Good:start", "Good:batched", "Good:frame", "Good:late"}));
  }
}

}  // namespace
}  // namespace ff::test
