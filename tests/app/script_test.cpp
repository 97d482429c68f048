/*
 * Feeds input scripts, one JSON record per line, to parse_script and load_script and checks what
 * comes back. A good text must give a Script whose records hold their line number, either a frame
 * or a time, an optional dt and a list of typed events. Bad text must end in a ScriptError that
 * carries the line and a message starting with the script's name. Accepted input is covered by one
 * long text, refused input by a table that runs as one test per row, and extreme input by a loop
 * over whole texts.
 */
#include "app/headless/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ff::app {
namespace {

using ::testing::HasSubstr;

TEST(ScriptParser, ReadsEveryKindOfEventInFileOrder) {
  // Eight lines for six records: the comment and the blank line give none. The pointer line ends
  // in \r\n, so a script saved with Windows line ends must parse as well.
  const char* text =
      "# a comment, then a blank line\n"
      "\n"
      "{\"frame\": 1, \"platform\": \"android\", \"dt\": 0.02}\n"
      "{\"frame\": 3, \"pointer\": \"down\", \"x\": 100, \"y\": 200.5}\r\n"
      "{\"t\": 1.5, \"touch\": {\"id\": 1, \"phase\": \"moved\", \"x\": 1, \"y\": 2}}\n"
      "{\"frame\": 4, \"mouse\": {\"button\": 1, \"up\": true}, \"key\": {\"space\": \"down\"}}\n"
      "{\"frame\": 5, \"axis\": {\"Mouse X\": 3.0, \"Mouse Y\": -1}, \"button\": {\"Fire1\": \"up\"}}\n"
      "{\"frame\": 6.0, \"press_object\": \"Canvas/Win/Next\"}\n";
  Script s = parse_script(text, "bug.jsonl");
  ASSERT_EQ(s.records.size(), 6u);

  EXPECT_EQ(s.records[0].line, 3);
  EXPECT_EQ(s.records[0].frame, 1u);
  EXPECT_EQ(s.records[0].dt, 0.02f);
  // A missing event makes at(0) throw and an event of another kind makes std::get throw; gtest
  // reports either one as a failure of this test.
  EXPECT_EQ(std::get<PlatformEvent>(s.records[0].events.at(0)).platform, Platform::Android);

  const auto& p = std::get<PointerEvent>(s.records[1].events.at(0));
  EXPECT_EQ(p.phase, PointerEvent::Phase::Down);
  EXPECT_EQ(p.position, (Vec2{100, 200.5f}));

  // A record is placed by frame or by time, so one that gives "t" leaves its frame unset.
  EXPECT_FALSE(s.records[2].frame);
  EXPECT_EQ(s.records[2].time, 1.5);
  const auto& t = std::get<TouchEvent>(s.records[2].events.at(0));
  EXPECT_EQ(t.id, 1);
  EXPECT_EQ(t.phase, TouchPhase::Moved);

  // One record may hold several events. They come out as written, mouse before key; going through
  // the fields in sorted order would put the key first.
  ASSERT_EQ(s.records[3].events.size(), 2u);
  const auto& m = std::get<MouseButtonEvent>(s.records[3].events[0]);
  EXPECT_EQ(m.button, 1);
  // There is one flag for both directions: "up": true is stored as down == false.
  EXPECT_FALSE(m.down);
  EXPECT_EQ(std::get<KeyEvent>(s.records[3].events[1]).name, "space");
  EXPECT_TRUE(std::get<KeyEvent>(s.records[3].events[1]).down);

  // Each name inside "axis" becomes its own event, so two axes and one button make three, with the
  // button at index 2.
  ASSERT_EQ(s.records[4].events.size(), 3u);
  EXPECT_EQ(std::get<AxisEvent>(s.records[4].events[0]).name, "Mouse X");
  EXPECT_EQ(std::get<AxisEvent>(s.records[4].events[1]).value, -1.0f);
  EXPECT_FALSE(std::get<ButtonEvent>(s.records[4].events[2]).down);

  // 6.0 counts as a whole number and is accepted as frame 6, while the table below has 1.5
  // refused.
  EXPECT_EQ(s.records[5].frame, 6u);
  EXPECT_EQ(std::get<PressObjectEvent>(s.records[5].events.at(0)).path, "Canvas/Win/Next");
}

// One row of the table of refused records. `line` has no line end of its own, since the test adds
// it.
struct BadRecord {
  const char* line;
  const char* message;  // part of the message after "s.jsonl:2: "
};

class ScriptParserRejects : public ::testing::TestWithParam<BadRecord> {};

TEST_P(ScriptParserRejects, NamingLineAndProblem) {
  // The bad record sits on line 2 behind a good one, so the line number is checked too.
  std::string text = std::string("{\"frame\": 1, \"key\": {\"a\": \"down\"}}\n") + GetParam().line + "\n";
  // The parsed script is dropped because only the exception matters. Returning normally reaches
  // FAIL, and an exception of another type leaves the test and fails it too.
  try {
    parse_script(text, "s.jsonl");
    FAIL() << "accepted: " << GetParam().line;
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_THAT(e.what(), HasSubstr(std::string("s.jsonl:2: ") + GetParam().message));
  }
}

// Neighbouring rows often sit on two sides of one rule. 1e999 is too big for a double, while 1e39
// fits a double but not a float, whose limit is about 3.4e38, so each has its own message. A dt of
// 0 and one of 2 fall off either end of its range. "Space" is refused although "space" is a key,
// so names are case-sensitive. In the last row the record is the first level of nesting and {"c":
// 1} the fourth.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptParserRejects,
    ::testing::Values(
        BadRecord{"{\"frame\": 1, \"pointer\": \"down\", \"x\": 1, \"y\": 2", "not valid JSON at column"},
        BadRecord{"{\"frame\": 1, \"axis\": {\"Mouse X\": NaN}}", "NaN and infinite numbers are not allowed"},
        BadRecord{"{\"frame\": 1, \"axis\": {\"Mouse X\": -Infinity}}", "NaN and infinite numbers are not allowed"},
        BadRecord{"{\"frame\": 1, \"axis\": {\"Mouse X\": 1e999}}", "the number 1e999 is out of range"},
        BadRecord{"{\"frame\": 1, \"axis\": {\"Mouse X\": 1e39}}", "\"axis.Mouse X\" is too large"},
        BadRecord{"[1, 2]", "a record must be a JSON object"},
        BadRecord{"{\"frame\": 1, \"jump\": true}", "unknown field \"jump\""},
        BadRecord{"{\"frame\": 1, \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": 1, \"y\": 1, \"size\": 2}}",
                  "unknown field \"size\" in \"touch\""},
        BadRecord{"{\"frame\": 1, \"frame\": 2, \"key\": {\"a\": \"up\"}}", "field \"frame\" is given twice"},
        BadRecord{"{\"key\": {\"a\": \"up\"}}", "a record needs exactly one of \"frame\" and \"t\""},
        BadRecord{"{\"frame\": 1, \"t\": 2, \"key\": {\"a\": \"up\"}}", "a record needs exactly one of \"frame\" and \"t\""},
        BadRecord{"{\"frame\": -1, \"key\": {\"a\": \"up\"}}", "\"frame\" must be a whole number from 1"},
        BadRecord{"{\"frame\": 0, \"key\": {\"a\": \"up\"}}", "\"frame\" counts from 1, the first frame run"},
        BadRecord{"{\"frame\": 1.5, \"key\": {\"a\": \"up\"}}", "\"frame\" must be a whole number, not 1.5"},
        BadRecord{"{\"frame\": \"1\", \"key\": {\"a\": \"up\"}}", "\"frame\" must be a number, not a string"},
        BadRecord{"{\"t\": -0.5, \"key\": {\"a\": \"up\"}}", "\"t\" must not be negative"},
        BadRecord{"{\"frame\": 1, \"dt\": 0}", "\"dt\" must be more than 0 and at most 1 second"},
        BadRecord{"{\"frame\": 1, \"dt\": 2}", "\"dt\" must be more than 0 and at most 1 second"},
        BadRecord{"{\"frame\": 1}", "the record has no event and no \"dt\""},
        BadRecord{"{\"frame\": 1, \"pointer\": \"drag\", \"x\": 1, \"y\": 1}",
                  "\"pointer\" must be \"down\", \"move\" or \"up\", not \"drag\""},
        BadRecord{"{\"frame\": 1, \"pointer\": \"down\", \"x\": 1}", "\"pointer\" needs \"y\""},
        BadRecord{"{\"frame\": 1, \"x\": 1, \"y\": 1}", "\"x\" and \"y\" belong to a \"pointer\" event"},
        BadRecord{"{\"frame\": 1, \"mouse\": {\"button\": 0}}", "\"mouse\" needs exactly one of \"down\": true and \"up\": true"},
        BadRecord{"{\"frame\": 1, \"mouse\": {\"button\": 0, \"down\": false}}", "\"mouse.down\" must be true"},
        BadRecord{"{\"frame\": 1, \"mouse\": {\"button\": 7, \"down\": true}}",
                  "\"mouse.button\" must be a whole number from 0 to 2"},
        BadRecord{"{\"frame\": 1, \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": 1}}", "\"touch\" needs \"y\""},
        BadRecord{"{\"frame\": 1, \"touch\": {\"id\": 99, \"phase\": \"began\", \"x\": 1, \"y\": 1}}",
                  "\"touch.id\" must be a whole number from 0 to 15"},
        BadRecord{"{\"frame\": 1, \"touch\": {\"id\": 0, \"phase\": \"lifted\", \"x\": 1, \"y\": 1}}",
                  "\"touch.phase\" must be \"began\", \"moved\", \"stationary\", \"ended\" or \"canceled\""},
        BadRecord{"{\"frame\": 1, \"axis\": {}}", "\"axis\" names nothing"},
        BadRecord{"{\"frame\": 1, \"axis\": {\"Mouse X\": \"3\"}}", "\"axis.Mouse X\" must be a number, not a string"},
        BadRecord{"{\"frame\": 1, \"button\": {\"Fire1\": true}}", "\"button.Fire1\" must be \"down\" or \"up\", not true"},
        BadRecord{"{\"frame\": 1, \"key\": [\"space\"]}", "\"key\" must be an object, not a list"},
        BadRecord{"{\"frame\": 1, \"key\": {\"\": \"down\"}}", "\"key\" names an empty key"},
        BadRecord{"{\"frame\": 1, \"platform\": \"amiga\"}", "\"platform\" must be \"desktop\", \"android\", \"ios\" or \"windows-phone\""},
        BadRecord{"{\"frame\": 1, \"key\": {\"Space\": \"down\"}}", "unknown key \"Space\""},
        BadRecord{"{\"frame\": 1, \"axis\": {\"Horizontal\": 1}}", "unknown axis \"Horizontal\""},
        BadRecord{"{\"frame\": 1, \"press_object\": \"\"}", "\"press_object\" must not be empty"},
        BadRecord{"{\"frame\": 1, \"press_object\": {\"a\": {\"b\": {\"c\": 1}}}}", "the record is nested too deeply"}));

// The long runs of brackets would exhaust the stack of a parser that recurses without a limit. The
// frame 18446744073709551616 is 2^64, one more than a 64-bit unsigned integer can hold, so it must
// be refused and not wrap round to 0.
TEST(ScriptParser, SurvivesHostileText) {
  // None of these may crash or hang; each is a ScriptError naming line 1.
  const std::string cases[] = {
      std::string("{\"frame\": 1, \"key\": {\"a\0b\": \"down\"}}", 34),
      "{\"frame\": 1, \"press_object\": \"\xff\xfe\"}",
      std::string(100000, '['),
      std::string(50000, '{'),
      "{\"frame\": 18446744073709551616, \"key\": {\"a\": \"down\"}}",
      "\"just a string\"",
      "{",
      "}",
      "nul",
  };
  for (const std::string& c : cases) {
    try {
      parse_script(c, "x");
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      // The cut to 40 characters keeps the 100000-bracket case out of the log.
      ADD_FAILURE() << "accepted: " << c.substr(0, 40);
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line(), 1) << e.what();
    }
  }
}

TEST(ScriptParser, ReportsAnUnreadableFileByName) {
  try {
    load_script("/nonexistent/dir/input.jsonl");
    FAIL();
  } catch (const ScriptError& e) {
    // The failure concerns the whole file, so "cannot open" follows the path directly, with no
    // line number between them.
    EXPECT_THAT(e.what(), HasSubstr("/nonexistent/dir/input.jsonl: cannot open"));
  }
}

}  // namespace
}  // namespace ff::app
