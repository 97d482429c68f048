/*
 * Checks the headless host: the trace it writes, how script records turn into input, what watches
 * accept and how scenes are found. Most tests load small probe content and install it on the host
 * before opening a scene; the last one plays the shipped content. Opening a scene is itself
 * traced, at frame 0, so listeners are attached before it. The first run_frame is frame 1, and
 * frames last 1/60 s unless a script changes that, which is where stamps such as 0.033333 for
 * frame 2 come from.
 */
#include "app/headless/host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include "app/headless/script.h"
#include "platform/core/errors.h"
#include "tests/app/app_fixture.h"

namespace ff::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Exercises every kind of script event and every kind of trace record.
const char* kScript =
    "{\"frame\": 2, \"key\": {\"space\": \"down\"}}\n"
    "{\"frame\": 3, \"key\": {\"space\": \"up\"}, \"pointer\": \"move\", \"x\": 10, \"y\": 20}\n"
    "{\"frame\": 4, \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": 5, \"y\": 5}, \"axis\": {\"Mouse X\": 2}}\n"
    "{\"frame\": 5, \"touch\": {\"id\": 0, \"phase\": \"ended\", \"x\": 5, \"y\": 5}, \"button\": {\"Fire1\": \"down\"}}\n"
    "{\"frame\": 6, \"press_object\": \"Canvas/Button\", \"dt\": 0.02}\n"
    "{\"t\": 0.5, \"press_object\": \"Canvas/Button\"}\n";

// Comparing the whole text catches whatever differs from run to run, such as the order of records
// or a reading of the real clock.
TEST(HostTrace, TheSameScriptedRunTwiceGivesByteIdenticalTraces) {
  test::ProbeContent content;
  const std::vector<std::string> watches = {"Probe:Probe.value", "Probe:Probe.presses", "Canvas/Button:UIRect.order"};
  std::string first = test::traced_run(content.config(), kScript, 60, watches);
  std::string second = test::traced_run(content.config(), kScript, 60, watches);
  EXPECT_EQ(first, second);

  // And it is the run we scripted. A press lands when the pointer comes up, one frame after the
  // record: frame 7 for the record at frame 6, which also makes frames 0.02 s long; frame 26
  // is the first at t >= 0.5, so the second press lands at frame 27 and opens "second" at the
  // end of it. Writes of an unchanged value are only counted.
  EXPECT_THAT(first, HasSubstr("{\"frame\":0,\"t\":0.0,\"scene\":{\"index\":0,\"name\":\"main\"}}"));
  EXPECT_THAT(first, HasSubstr("\"store\":{\"key\":\"Every\",\"value\":7}}"));
  EXPECT_THAT(first, HasSubstr("{\"frame\":2,\"t\":0.033333,\"watch\":{\"Probe:Probe.value\":4}}"));
  // Frame 5 is at 5/60 = 0.083333 s. The record at frame 6 already applies to that frame's own
  // length, so frame 7 is at 0.083333 + 2 * 0.02 = 0.123333, and frame 27 is at 0.083333 + 22 *
  // 0.02 = 0.523333.
  EXPECT_THAT(first, HasSubstr("{\"frame\":7,\"t\":0.123333,\"store\":{\"key\":\"Presses\",\"value\":1}}"));
  // The expected text is one unbroken piece, so it also fixes the order within a frame: the store
  // write, then the scene it led to, then the watches. A watch whose object is gone reports null.
  EXPECT_THAT(first, HasSubstr("{\"frame\":27,\"t\":0.523333,\"store\":{\"key\":\"Presses\",\"value\":2}}\n"
                               "{\"frame\":27,\"t\":0.523333,\"scene\":{\"index\":1,\"name\":\"second\"}}\n"
                               "{\"frame\":27,\"t\":0.523333,\"watch\":{\"Probe:Probe.presses\":2,"
                               "\"Canvas/Button:UIRect.order\":null}}\n"));  // the button went with its scene
  // The one traced write and the 59 counted here fit one write a frame over 60 frames.
  EXPECT_THAT(first, HasSubstr("\"end\":{\"frames\":60,\"unchanged_store_writes\":{\"Every\":59}}}"));
  EXPECT_THAT(first, Not(HasSubstr("forgefire-run-")));  // the temporary folder's name varies
}

// A repeated write is either traced with "unchanged" or counted at the end, not both, so the count
// is empty here.
TEST(HostTrace, AllWritesAreTracedWhenAsked) {
  test::ProbeContent content;
  HostConfig config = content.config();
  config.trace.all_store_writes = true;
  std::string trace = test::traced_run(config, "", 3);
  EXPECT_THAT(trace, HasSubstr("{\"frame\":2,\"t\":0.033333,\"store\":{\"key\":\"Every\",\"value\":7,\"unchanged\":true}}"));
  EXPECT_THAT(trace, HasSubstr("\"unchanged_store_writes\":{}"));
}

// The values are in the store as soon as the host is built, before a listener can be attached. The
// 0 passed to read is only the fallback for a missing key, so 41 proves that the value was seeded.
TEST(HostTrace, SeededStoreValuesAreInputNotTrace) {
  test::ProbeContent content;
  HostConfig config = content.config();
  config.store_values = {{"Presses", 41}};
  Host host(config);
  EXPECT_EQ(host.store().read("Presses", 0), 41);
  std::ostringstream out;
  host.trace().add_listener(jsonl_writer(out));
  test::ProbeContent::install(host);
  host.open_scene("main");
  EXPECT_THAT(out.str(), Not(HasSubstr("Presses")));
}

// Rounding in fifteen steps of 1/60 could leave the clock a hair under 0.25. A comparison upset by
// that would apply the key at frame 16, and this exact record would be missing.
TEST(HostScript, ATimedRecordAppliesAtTheFrameTheTraceStampsWithThatTime) {
  test::ProbeContent content;
  // 1/60 s frames: t 0.25 is frame 15 (the trace stamps 0.25 there).
  std::string trace = test::traced_run(content.config(), "{\"t\": 0.25, \"key\": {\"space\": \"down\"}}", 20,
                                       {"Probe:Probe.value"});
  EXPECT_THAT(trace, HasSubstr("{\"frame\":15,\"t\":0.25,\"watch\":{\"Probe:Probe.value\":4}}"));
}

// These records are well formed and pass the parser; they fail only against the scene or the input
// set-up they meet when they apply.
struct LateProblem {
  const char* record;
  const char* message;
};

class HostScriptRejects : public ::testing::TestWithParam<LateProblem> {};

TEST_P(HostScriptRejects, WhenTheRecordApplies) {
  test::ProbeContent content;
  Host host(content.config());
  test::ProbeContent::install(host);
  std::ostringstream trace;
  host.trace().add_listener(jsonl_writer(trace));
  host.set_script(parse_script(std::string("{\"frame\": 1, \"key\": {\"a\": \"down\"}}\n") + GetParam().record, "s.jsonl"));
  host.open_scene("main");
  try {
    host.run_frames(5);
    FAIL() << "ran on";
  } catch (const ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr(std::string("s.jsonl:2: ") + GetParam().message));
  }
  // The record is for frame 3 but applies before that frame has run, so the error is stamped with
  // frame 2, at 2/60 s.
  EXPECT_THAT(trace.str(), HasSubstr("{\"frame\":2,\"t\":0.033333,\"error\":{\"text\":\"s.jsonl:2: "));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostScriptRejects,
    ::testing::Values(
        LateProblem{"{\"frame\": 3, \"press_object\": \"Nowhere\"}", "press_object: there is no object \"Nowhere\""},
        LateProblem{"{\"frame\": 3, \"press_object\": \"Hidden\"}", "press_object: \"Hidden\" is not active at frame 3"},
        LateProblem{"{\"frame\": 3, \"press_object\": \"Behind\"}", "press_object: \"Behind\" has no screen position: it is behind the main camera"},
        LateProblem{"{\"frame\": 3, \"button\": {\"Jump\": \"down\"}}", "no virtual button \"Jump\" is defined"}));

// A press takes two frames: the button goes down at the record's frame and comes up in the next.
// The expected position is half of a 540 by 960 screen.
TEST(HostScript, PressObjectPressesAWorldObjectWhereTheCameraShowsIt) {
  test::ProbeContent content;
  Host host(content.config());
  test::ProbeContent::install(host);
  host.set_script(parse_script("{\"frame\": 1, \"press_object\": \"Target\"}", "s"));
  host.open_scene("main");
  host.run_frame();
  // The camera looks at Target along +z from 10 units away: the middle of the screen.
  const auto& snapshot = host.input().snapshot();
  EXPECT_TRUE(snapshot.mouse_down(0));
  EXPECT_EQ(snapshot.mouse_position(), (Vec2{270, 480}));
  host.run_frame();
  EXPECT_TRUE(host.input().snapshot().mouse_up(0));
}

// No scene is open here, so only the form of the watch, the component type and the field are
// checked. Whether the object exists is not, which is why the last call is accepted.
TEST(HostWatch, UnknownComponentsAndFieldsAreRefusedAtOnce) {
  test::ProbeContent content;
  Host host(content.config());
  test::ProbeContent::install(host);
  EXPECT_THROW(host.add_watch("Probe"), std::invalid_argument);
  EXPECT_THROW(host.add_watch("Probe:Probe"), std::invalid_argument);
  try {
    host.add_watch("Probe:Probe.valeu");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), HasSubstr("Probe has no field \"valeu\" (fields: value, presses)"));
  }
  EXPECT_THROW(host.add_watch("Probe:Nope.value"), std::invalid_argument);
  // The split has to be at the last colon. Splitting at the first would leave "B/C:Probe" as the
  // component type, which is unknown and would throw.
  host.add_watch("A:B/C:Probe.value");  // the object path may itself hold a colon
}

// Text that is a number is looked up as a build index, so "1" opens the scene named "second".
TEST(HostScenes, OpensByNameOrIndexAndNamesTheKnownOnes) {
  test::ProbeContent content;
  Host host(content.config());
  test::ProbeContent::install(host);
  host.open_scene("1");
  EXPECT_EQ(host.engine().scene_name(), "second");
  try {
    host.open_scene("third");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), HasSubstr("no scene \"third\" (scenes: 0 \"main\", 1 \"second\")"));
  }
}

// With no stored values the level start reports level001 and a score of 0. The forge opens after
// about one second, so running to 1.5 s leaves half a second to spare.
TEST(HostGame, TheBootSceneStartsTheFirstLevelAndOpensTheForge) {
  HostConfig config;  // the shipped content, an in-memory store
  std::ostringstream out;
  Host host(config);
  host.trace().add_listener(jsonl_writer(out));
  host.open_scene("0");
  host.run_until_time(1.5);
  EXPECT_THAT(out.str(), HasSubstr("\"event\":{\"status\":\"Start\",\"progression\":\"level001\",\"score\":0}"));
  EXPECT_THAT(out.str(), HasSubstr("\"scene\":{\"index\":1,\"name\":\"forge\"}"));
  EXPECT_THAT(out.str(), Not(HasSubstr("ffdev")));  // development keys are secrets too
}

}  // namespace
}  // namespace ff::app
