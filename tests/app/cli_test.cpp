/*
 * Runs the headless program in process with various arguments and checks the exit status, the text
 * on each stream and the files left on disk. Status 2 goes with arguments refused as a command
 * line, and status 1 with a script, content folder, trace path or store value that turns out to be
 * unusable. Input folders are built in a temporary directory, so a test can break one thing at a
 * time. The store tests mostly call the store functions directly with string streams, and the last
 * one repeats the round trip through the command line.
 */
#include "app/headless/cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include "app/headless/store_command.h"
#include "tests/app/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using Result = test::Outcome;

Result forgefire(const std::vector<std::string>& args) { return test::run_in_process(args); }

// The args are appended to a valid `run` command, and the message needs to be only a part of the
// text printed.
struct BadOptions {
  std::vector<std::string> args;
  const char* message;
};

class RunRejectsOptions : public ::testing::TestWithParam<BadOptions> {};

// Both streams are joined before the search, so the test does not fix which of them carries the
// message.
TEST_P(RunRejectsOptions, WithStatusTwoAndAMessageNamingTheOption) {
  std::vector<std::string> args = {"run", "--store", ":memory:"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  Result r = forgefire(args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_THAT(r.err + r.out, HasSubstr(GetParam().message));
}

// The rows sit on the edges of the accepted ranges: 0 is just below the least frame count, and
// 2147483648 is one more than the largest 32-bit integer. The spellings nan and inf can parse as
// floating-point numbers, so a range check has to refuse them. The two --watch rows fail at
// different stages: the first has no colon to split at, while the second is well formed but names
// an unknown component type.
INSTANTIATE_TEST_SUITE_P(
    Table, RunRejectsOptions,
    ::testing::Values(
        BadOptions{{"--fast"}, "--fast"},
        BadOptions{{"--frames", "-1"}, "--frames: expected a whole number of at least 1, not \"-1\""},
        BadOptions{{"--frames", "0"}, "--frames: expected a whole number of at least 1"},
        BadOptions{{"--frames", "ten"}, "--frames: expected a whole number"},
        BadOptions{{"--frames", "10", "--seconds", "2"}, "--frames excludes --seconds"},
        BadOptions{{"--seconds", "nan"}, "--seconds: expected seconds more than 0"},
        BadOptions{{"--seconds", "inf"}, "--seconds: expected seconds more than 0"},
        BadOptions{{"--dt", "0"}, "--dt: expected seconds more than 0 and at most 1"},
        BadOptions{{"--dt", "1.5"}, "--dt: expected seconds more than 0 and at most 1"},
        BadOptions{{"--seed", "-3"}, "--seed: expected a whole number of at least 0"},
        BadOptions{{"--platform", "amiga"}, "--platform: expected desktop, android, ios or windows-phone"},
        BadOptions{{"--screen", "540"}, "--screen: expected WxH"},
        BadOptions{{"--screen", "0x960"}, "--screen: expected WxH"},
        BadOptions{{"--screen", "540x99999"}, "--screen: expected WxH"},
        BadOptions{{"--set", "Cash"}, "--set: \"Cash\" is not KEY=VALUE"},
        BadOptions{{"--set", "Cash=lots"}, "--set: the value in \"Cash=lots\" is not a 32-bit integer"},
        BadOptions{{"--set", "Cash=2147483648"}, "is not a 32-bit integer"},
        BadOptions{{"--watch", "GameCore"}, "--watch \"GameCore\": expected OBJECT_PATH:Component.field"},
        BadOptions{{"--watch", "GameCore:Nothing.field"}, "there is no component type \"Nothing\""}));

TEST(RunCommand, NeedsASubCommand) {
  EXPECT_EQ(forgefire({}).status, 2);
  EXPECT_EQ(forgefire({"fly"}).status, 2);
  EXPECT_EQ(forgefire({"run", "--help"}).status, 0);
}

// The first line is valid, so the 2 in the message shows that lines are counted from 1 and that
// the failing one is named. The exact comparison also means that nothing else may be printed to
// the error stream.
TEST(RunCommand, ABadScriptFailsNamingFileAndLine) {
  ff::test::TempDir dir;
  auto script = dir.write("input.jsonl", "{\"frame\": 1, \"key\": {\"space\": \"down\"}}\n{\"frame\": 2, \"jump\": 1}\n");
  Result r = forgefire({"run", "--store", ":memory:", "--script", script.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, script.string() + ":2: unknown field \"jump\"\n");

  r = forgefire({"run", "--store", ":memory:", "--script", (dir / "missing.jsonl").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("missing.jsonl: cannot open the script file"));
}

// The real settings file is copied in so that the scene's two faults come first: an unknown
// component type on object 0 and an unknown field on object 1. StartsWith on the first and the
// leading newline on the second check that both are reported, on lines of their own.
TEST(RunCommand, ContentProblemsAreListedOnePerLine) {
  ff::test::TempDir dir;
  dir.write("settings.toml", ff::test::TempDir::read(std::filesystem::path(FF_SOURCE_DIR) / "content/settings.toml"));
  dir.write("scenes.json", R"({"scenes": [{"build_index": 0, "names": ["boot"], "file": "scenes/boot.json"}]})");
  dir.write("scenes/boot.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]},
                                                {"name": "B", "wings": 2}]})");
  Result r = forgefire({"run", "--store", ":memory:", "--content", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("scenes/boot.json:/objects/0/components/0"));
  EXPECT_THAT(r.err, HasSubstr("\nscenes/boot.json:/objects/1"));

  // The folder still holds both bad objects, so the message may stand anywhere in the error text.
  // The list in brackets comes from the index and name in scenes.json.
  r = forgefire({"run", "--store", ":memory:", "--content", dir.path().string(), "--scene", "forge"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("There is no scene \"forge\" (scenes: 0 \"boot\")"));
}

TEST(RunCommand, AnUnusableStoreOrTraceFileIsNamed) {
  ff::test::TempDir dir;
  // A store that cannot be used is named, and the game runs on without saving.
  Result r = forgefire({"run", "--store", dir.path().string(), "--frames", "1"});  // a folder
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr(dir.path().string()));
  EXPECT_THAT(r.err, HasSubstr("will not be kept"));

  // Unlike the store, a trace file that cannot be opened fails the run. The missing folders in its
  // path are not created for it.
  r = forgefire({"run", "--store", ":memory:", "--trace", (dir / "no/such/dir/t.jsonl").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("cannot write the trace to " + (dir / "no/such/dir/t.jsonl").string()));
}

// 1.5 s at 60 frames a second is 90 frames, which is also the frame the end record is stamped
// with. The forge opens about one second after launch, so scene 1 is the current one by then. With
// the trace going to a file, standard output holds the summary line alone.
TEST(RunCommand, TracesTheBootSceneToAFileAndSaysWhatRan) {
  ff::test::TempDir dir;
  auto trace = dir / "trace.jsonl";
  Result r = forgefire({"run", "--store", (dir / "store.db").string(), "--seconds", "1.5", "--trace", trace.string(),
                        "--set", "Cash=500"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "forgefire run: 90 frames, 1.5 s of game time; scene 1 \"forge\"\n");
  std::string text = ff::test::TempDir::read(trace);
  EXPECT_THAT(text, StartsWith("{\"frame\":0,\"t\":0.0,"));
  EXPECT_THAT(text, HasSubstr("\"event\":{\"status\":\"Start\",\"progression\":\"level001\",\"score\":500}"));
  EXPECT_THAT(text, HasSubstr("{\"frame\":90,\"t\":1.5,\"end\":"));
  // The analytics event log sits beside the store file.
  EXPECT_TRUE(std::filesystem::exists(dir / "events.jsonl"));
}

TEST(ValidateCommand, PassesTheShippedContent) {
  Result r = forgefire({"validate"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("has no problems"));
}

// Problems go to standard output here, whereas `run` prints them to the error stream. The count is
// 2, one for the component type and one for the template's unknown field, so the absent
// settings.toml is not counted.
TEST(ValidateCommand, NamesEachProblemOfBrokenContent) {
  ff::test::TempDir dir;
  Result r;
  dir.write("scenes.json", R"({"scenes": [{"build_index": 0, "names": ["boot"], "file": "scenes/boot.json"}]})");
  dir.write("scenes/boot.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  dir.write("templates/Thing.json", R"({"name": "Thing", "colour": 1})");
  r = forgefire({"validate", "--content", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("scenes/boot.json:/objects/0/components/0"));
  EXPECT_THAT(r.out, HasSubstr("templates/Thing.json:"));
  EXPECT_THAT(r.out, HasSubstr("forgefire validate: 2 problems"));
}

// The members must stay in this order, because `file` is built from `dir`. The saves folder does
// not exist at the start, which lets tests tell whether a command created it. Both streams collect
// text over several calls, so a test clears them before checking the next output.
class StoreCommand : public ::testing::Test {
 protected:
  ff::test::TempDir dir;
  std::filesystem::path file = dir / "saves/store.db";
  std::ostringstream out, err;
};

// The keys are set out of alphabetical order to show that the list is sorted. Cash is set twice
// and keeps the later value, and "+7" comes back as 7 because the number is stored, not its text.
TEST_F(StoreCommand, SetGetAndListSortedByKey) {
  EXPECT_EQ(store_set(file, "Loop", "1", out, err), 0);
  EXPECT_EQ(store_set(file, "Cash", "-120000", out, err), 0);
  EXPECT_EQ(store_set(file, "CurrentLevel", "+7", out, err), 0);
  EXPECT_EQ(store_set(file, "Cash", "2147483647", out, err), 0);
  EXPECT_EQ(store_get(file, "Cash", out, err), 0);
  EXPECT_EQ(out.str(), "2147483647\n");
  out.str("");
  EXPECT_EQ(store_list(file, out, err), 0);
  EXPECT_EQ(out.str(), "Cash=2147483647\nCurrentLevel=7\nLoop=1\n");
  EXPECT_EQ(err.str(), "");
}

// The two long numbers are one past either end of the 32-bit range. Spaces, a hexadecimal prefix
// and a doubled or lone sign are refused too, so the whole text must be one decimal number.
TEST_F(StoreCommand, RefusesValuesThatAreNot32BitIntegers) {
  for (const char* bad : {"", "abc", "1.5", "2147483648", "-2147483649", "0x10", " 3", "3 ", "++3", "-"}) {
    // Cleared each time round, or the message for an earlier value would satisfy the check for
    // this one.
    err.str("");
    EXPECT_EQ(store_set(file, "Cash", bad, out, err), 1) << bad;
    EXPECT_THAT(err.str(), HasSubstr("is not a 32-bit integer")) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing was written
}

// A missing store is an error for one key but an empty list for all of them. Checking the parent
// folder proves that reading does not even create the directory.
TEST_F(StoreCommand, ReadingNeverCreatesAStore) {
  EXPECT_EQ(store_get(file, "Cash", out, err), 1);
  EXPECT_THAT(err.str(), HasSubstr("\"Cash\" is not stored in " + file.string() + " (there is no store file yet)"));
  EXPECT_EQ(store_list(file, out, err), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(StoreCommand, AnUnreadableStoreIsNamed) {
  dir.write("saves/store.db", "this is not a database, only text that happens to be long enough to look like one.");
  EXPECT_EQ(store_list(file, out, err), 1);
  EXPECT_THAT(err.str(), HasSubstr(file.string()));
  err.str("");
  EXPECT_EQ(store_get(dir.path(), "Cash", out, err), 1);  // a folder
  EXPECT_THAT(err.str(), HasSubstr(dir.path().string()));
}

// --path is accepted both before and after the action, and "-5" is taken as a value, not as an
// option. A value that does not convert gives status 1, while leaving out the key gives status 2.
TEST_F(StoreCommand, WorksThroughTheCommandLineToo) {
  EXPECT_EQ(forgefire({"store", "--path", file.string(), "set", "Cash", "-5"}).status, 0);
  Result r = forgefire({"store", "get", "Cash", "--path", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "-5\n");
  r = forgefire({"store", "--path", file.string(), "set", "Cash", "five"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "forgefire store: \"five\" is not a 32-bit integer (a whole number from -2147483648 to 2147483647)\n");
  EXPECT_EQ(forgefire({"store", "--path", file.string(), "get"}).status, 2);
}

}  // namespace
}  // namespace ff::app
