// Scheduled calls by name and timed sequences.
#include <gtest/gtest.h>
#include <algorithm>
#include "tests/platform/core/recorder.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

// No labels are set, so journal lines start with the object names, "A:" and "B:".
constexpr const char* kTwo = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder"}]},
  {"name": "B", "components": [{"type": "Recorder"}]}]})";

// The name is checked when the call is made, not when it falls due, and a refused call adds
// nothing to the waiting ones.
TEST_F(CoreTest, UnknownRoutineIsAnErrorAtOnceNamingTheChoices) {
  t.load_scene(kTwo);
  try {
    recorder("A").schedule("Pnig", 1.0f);
    FAIL() << "expected ContractError";
  } catch (const ContractError& e) {
    EXPECT_STREQ(e.what(), "Recorder has no routine named 'Pnig' to schedule (it declares: Ping, Pong).");
  }
  EXPECT_EQ(t.engine.scheduled_count(), 0u);
}

// B's Ping is scheduled second but is due at 0.05 s and runs first. The other three share 0.1 s
// and keep the order of the schedule() calls, even across two components.
TEST_F(CoreTest, ScheduledCallsRunInDueOrderWithTiesInSchedulingOrder) {
  t.load_scene(kTwo);
  Recorder& a = recorder("A");
  Recorder& b = recorder("B");
  a.schedule("Pong", 0.1f);
  t.engine.schedule(b, "Ping", 0.05f);  // another component's routine
  b.schedule("Pong", 0.1f);
  a.schedule("Ping", 0.1f);
  t.run_frames(10);
  // The capital P selects both Ping and Pong and leaves out lines such as "A:frame".
  EXPECT_EQ(journal().with("P"), (Lines{"B:Ping", "A:Pong", "B:Pong", "A:Ping"}));
}

TEST_F(CoreTest, ManyScheduledCallsKeepTheirOrderWhileSomeAreDroppedOnTheWay) {
  // Sixty calls over five due times, scheduled out of order; a third of their objects go after
  // the first frame, which drops their calls from the middle of the waiting ones.
  struct Call {
    float delay;
    size_t index;
    std::string name;
  };
  std::vector<Call> calls;
  for (size_t i = 0; i < 60; ++i) {
    const std::string name = "O" + std::to_string(i);
    Recorder& r = t.engine.create_object(name).add_component<Recorder>();
    // Spreads neighbours over the five times: i = 0 to 4 gives 0.05, 0.15, 0.25, 0.10 and 0.20 s,
    // then the pattern repeats, so twelve calls share each time and test the tie rule.
    const float delay = 0.05f * static_cast<float>((i * 7) % 5 + 1);
    r.schedule("Ping", delay);
    calls.push_back({delay, i, name});
  }
  // Ends at 0.01 s, and the frame that carries out the destroys below at 0.02 s. Both come before
  // the earliest call at 0.05 s, so no doomed object gets to run its call.
  t.run_frames(1, 0.01f);
  for (size_t i = 0; i < calls.size(); i += 3) t.engine.find(calls[i].name)->destroy();
  // Reaches about 0.41 s, well past the last due time of 0.25 s, so nothing may still be waiting.
  t.run_frames(40, 0.01f);
  // The sort has to be stable: the list is in scheduling order, and calls with equal delays must
  // stay that way to match the engine's tie rule.
  std::stable_sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.delay < b.delay; });
  Lines expected;
  for (const Call& c : calls)
    if (c.index % 3 != 0) expected.push_back(c.name + ":Ping");
  EXPECT_EQ(journal().with("Ping"), expected);
  EXPECT_EQ(t.engine.scheduled_count(), 0u);
}

TEST_F(CoreTest, CallsDroppedOverManyFramesLeaveTheRestInDueOrder) {
  // Two hundred calls with due times scattered over many frames; every frame some objects go,
  // picked so that the dropped calls sit anywhere in the waiting heap (near its top, in its
  // middle, at its end), and new calls keep arriving between. Each frame's drops take every
  // call of a gone object out at once, and what runs must be exactly the calls of surviving
  // objects, soonest first, ties in scheduling order.
  struct Call {
    // The test's own record of a call. `order` breaks ties between equal due times and also
    // numbers the object's name, which keeps names unique for find().
    double due;
    uint64_t order;
    std::string name;
  };
  std::vector<Call> calls;
  uint64_t order = 0;
  uint32_t rng = 7;
  // A fixed seed makes the same picks on each run, so a failure can be repeated. Unsigned
  // arithmetic wraps on overflow by definition. The first value is 1025555898, which leaves 18
  // when divided by 40, so the first delay is 0.19 s.
  auto next = [&rng] { return rng = rng * 1664525u + 1013904223u; };
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const std::string name = "O" + std::to_string(order);
      Recorder& r = t.engine.create_object(name).add_component<Recorder>();
      const float delay = 0.01f * static_cast<float>(next() % 40 + 1);
      r.schedule("Ping", delay);
      calls.push_back({t.engine.time() + delay, order++, name});
    }
  };
  std::vector<std::string> gone;
  add(200);
  for (int frame = 0; frame < 50; ++frame) {
    // Only calls due more than 0.015 s ahead may lose their object. The coming frame advances 0.01
    // s, so a nearer call could run in the frame that drops it and be subtracted twice in the
    // count below; the extra half frame absorbs rounding. About one candidate in five is picked.
    for (const Call& c : calls)
      if (c.due > t.engine.time() + 0.015 && next() % 5 == 0)
        if (SceneObject* o = t.engine.find(c.name); o && !o->destroy_pending()) {
          o->destroy();
          gone.push_back(c.name);
        }
    t.run_frames(1, 0.01f);
    // What waits: every call made, less those run and those of objects gone.
    ASSERT_EQ(t.engine.scheduled_count(), calls.size() - gone.size() - journal().with("Ping").size()) << "frame " << frame;
    // Adds 20 calls after frames 0, 10, 20, 30 and 40, so 300 are made in total. They come after
    // the count check and enter it on the next frame.
    if (frame % 10 == 0) add(20);
  }
  // The last batch is added at about 0.41 s with delays up to 0.40 s, so it is due by 0.81 s. The
  // loop ends at 0.50 s and these frames go on to 1.10 s.
  t.run_frames(60, 0.01f);
  std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  Lines expected;
  for (const Call& c : calls)
    if (std::find(gone.begin(), gone.end(), c.name) == gone.end()) expected.push_back(c.name + ":Ping");
  EXPECT_EQ(journal().with("Ping"), expected);
  EXPECT_EQ(t.engine.scheduled_count(), 0u);
}

TEST_F(CoreTest, AScheduledCallRunsOnTheFirstFrameAtOrAfterItsTime) {
  t.load_scene(kTwo);
  recorder("A").schedule("Ping", 0.25f);
  int frame_of_call = -1;
  // The cap ends the test with -1 if the call does not run at all, instead of looping forever.
  for (int i = 1; i <= 30 && frame_of_call < 0; ++i) {
    t.engine.step(0.1f);
    if (!journal().with("A:Ping").empty()) frame_of_call = i;
  }
  EXPECT_EQ(frame_of_call, 3);  // at 0.3 s, the first frame not before 0.25 s
}

// B's call is scheduled first for the same time, so it would show up ahead of A's if it were not
// dropped.
TEST_F(CoreTest, AScheduledCallIsDroppedWhenItsObjectIsDestroyedFirst) {
  t.load_scene(kTwo);
  recorder("B").schedule("Ping", 0.1f);
  recorder("A").schedule("Ping", 0.1f);
  t.engine.find("B")->destroy();
  EXPECT_EQ(t.engine.scheduled_count(), 2u) << "nothing is destroyed before the end of the frame";
  t.run_frames(1);
  EXPECT_EQ(t.engine.scheduled_count(), 1u);
  t.run_frames(10);
  EXPECT_EQ(journal().with("Ping"), Lines{"A:Ping"});
}

// Filled in by the sequence, whose guard also writes `freed` when its frame goes, so a Probe has
// to outlive the sequence it is given to.
struct Probe {
  std::vector<uint64_t> resumed_frames;
  std::vector<double> resumed_times;
  bool freed = false;
};

// Its destructor runs when the coroutine finishes and also when a suspended one is destroyed, so
// one flag covers both ways of being freed.
struct SetOnExit {
  bool* flag;
  ~SetOnExit() { *flag = true; }
};

// Keeps references to the engine and the probe across its waits. The guard is made before the
// first wait, so it is in place by the time start_sequence() returns.
Sequence wait_half_second(Engine& e, Probe& p) {
  SetOnExit guard{&p.freed};
  journal().add("before wait");
  co_await wait_seconds(0.5f);
  p.resumed_frames.push_back(e.frame_count());
  p.resumed_times.push_back(e.time());
  co_await next_frame();
  p.resumed_frames.push_back(e.frame_count());
}

TEST_F(CoreTest, AHalfSecondWaitAtSixtyFramesResumesOnTheFirstFrameAtOrAfterIt) {
  t.load_scene(kTwo);
  Probe p;
  SequenceHandle h = recorder("A").start_sequence(wait_half_second(t.engine, p));
  EXPECT_EQ(journal().lines.back(), "before wait") << "runs at once up to its first wait";
  EXPECT_TRUE(h.running());
  t.run_frames(29);
  EXPECT_TRUE(p.resumed_frames.empty()) << "frame 29 is at 0.483 s";
  t.run_frames(1);
  ASSERT_EQ(p.resumed_frames, std::vector<uint64_t>{30});
  // The small allowance covers rounding in a time that was reached in thirty steps of 1/60 s.
  EXPECT_GE(p.resumed_times[0] + 1e-9, 0.5);
  t.run_frames(1);
  EXPECT_EQ(p.resumed_frames, (std::vector<uint64_t>{30, 31}));
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(p.freed);
  EXPECT_EQ(t.engine.sequence_count(), 0u);
}

// stop() frees the sequence during the call, with no frame needed. The 60 frames afterwards go
// well past the half second at which it would have resumed.
TEST_F(CoreTest, AStoppedSequenceNeverResumesAndIsFreed) {
  t.load_scene(kTwo);
  Probe p;
  SequenceHandle h = recorder("A").start_sequence(wait_half_second(t.engine, p));
  t.run_frames(10);
  h.stop();
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(p.freed);
  t.run_frames(60);
  EXPECT_TRUE(p.resumed_frames.empty());
  h.stop();  // stopping twice is fine
  SequenceHandle().stop();
}

// destroy() only marks the object, so the sequence still counts as running until the end of the
// next frame takes both away.
TEST_F(CoreTest, ASequenceEndsWithItsObject) {
  t.load_scene(kTwo);
  Probe p;
  SequenceHandle h = recorder("A").start_sequence(wait_half_second(t.engine, p));
  t.run_frames(5);
  t.engine.find("A")->destroy();
  EXPECT_TRUE(h.running());
  t.run_frames(1);
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(p.freed);
  t.run_frames(60);
  EXPECT_TRUE(p.resumed_frames.empty());
}

// Takes a pointer because the handle is assigned only after start_sequence() returns. The body
// runs at once up to its first wait, so that wait must come before `self` is used; earlier, the
// handle would still be empty.
Sequence stop_myself(SequenceHandle* self) {
  co_await next_frame();
  self->stop();
  journal().add("after stop, before wait");
  co_await next_frame();
  journal().add("never");
}

// The first frame resumes the sequence, which stops itself and runs on to its second wait; the
// other two would reach "never" if the stop had not held.
TEST_F(CoreTest, ASequenceMayStopItselfAndRunsOnlyToItsNextWait) {
  t.load_scene(kTwo);
  SequenceHandle h;
  h = recorder("A").start_sequence(stop_myself(&h));
  t.run_frames(3);
  EXPECT_EQ(journal().with("stop"), Lines{"after stop, before wait"});
  EXPECT_TRUE(journal().with("never").empty());
  EXPECT_EQ(t.engine.sequence_count(), 0u);
}

// Waits first, so the exception comes out of a frame and not out of start_sequence().
Sequence throws_after_a_frame() {
  co_await next_frame();
  throw std::runtime_error("sequence broke");
}

// The strict engine lets the exception out of run_frames(). The sequence is over by then, so the
// following frames run without a second throw.
TEST_F(CoreTest, ASequenceThatThrowsEndsAndIsReported) {
  t.load_scene(kTwo);
  SequenceHandle h = recorder("A").start_sequence(throws_after_a_frame());
  EXPECT_THROW(t.run_frames(1), std::runtime_error);  // strict engine
  EXPECT_FALSE(h.running());
  EXPECT_NO_THROW(t.run_frames(2));
}

}  // namespace
}  // namespace ff::test
