// `forgefire validate` over content that is broken in one way each: every kind of problem is
// reported with its file and place, and the status is 0 only for sound content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <nlohmann/json.hpp>
#include "app/headless/validate_command.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// FF_SOURCE_DIR has to be a string literal, as it is joined to "/content" at compile time. The
// tests therefore find the content from whatever directory they are started in.
const std::filesystem::path kShipped = FF_SOURCE_DIR "/content";

// The smallest catalogue the small fixtures need: one scene, at build index 0. It names
// scenes/boot.json, so that file has to exist beside it.
constexpr const char* kCatalogue =
    R"({"scenes": [{"build_index": 0, "names": ["boot"], "file": "scenes/boot.json"}]})";

// A broken content folder: either a small one written from `files`, or the shipped content
// with one file changed by `edit`.
struct Broken {
  // Becomes the last part of the gtest name, so it must be unique in the table and made of letters
  // and digits.
  const char* name;
  std::map<std::string, std::string> files;  // relative path -> text (with kCatalogue unless given)
  // Also selects the kind of fixture: null means the small folder, and when it is set `files` is
  // ignored.
  const char* edited = nullptr;               // a shipped file to change...
  // Called only when `edited` is set; the other rows pass nullptr, which leaves it empty.
  std::function<void(Json&)> edit;            // ...like this
  // The place is a JSON pointer that counts from 0, so /objects/1/components/0 is the first
  // component of the second object. Some rows stop at the colon and fix only the file.
  const char* where;                          // "file:place" the report must name
  const char* says;                           // words of its message
};

// Test names come from `name`; gtest would otherwise print the case's bytes.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

// Throws when the file is missing or is not JSON. ordered_json keeps the keys in file order, so an
// edited file is written back in its old arrangement.
Json read_json(const std::filesystem::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

// Shipped content with one file edited, or the fixture's own files.
void write_fixture(const Broken& b, const test::TempDir& dir) {
  if (b.edited) {
    // The edit is made to a copy, so the shipped content stays as it is for the other tests.
    std::filesystem::copy(kShipped, dir.path(), std::filesystem::copy_options::recursive);
    Json j = read_json(dir / b.edited);
    b.edit(j);
    dir.write(b.edited, j.dump(2));
    return;
  }
  // Defaults fill in what a row leaves out, so that its one defect stands alone.
  // BrokenTemplateFile gives only templates/Thing.json and gets a catalogue and an empty boot
  // scene around it.
  if (!b.files.count("scenes.json")) dir.write("scenes.json", kCatalogue);
  if (!b.files.count("scenes/boot.json")) dir.write("scenes/boot.json", R"({"objects": []})");
  for (const auto& [path, text] : b.files) dir.write(path, text);
}

// Walks `object_path` one name at a time, from the scene's root objects down through "children",
// and returns a reference into `scene`, so that a change made through it lands in the document.
// The path must hold at least one name. A path or type that doesn't exist throws, with "fixture:"
// in front to show that the test's own data is at fault and not the validator.
Json& component(Json& scene, const std::string& object_path, const std::string& type) {
  Json* objects = &scene["objects"];
  Json* found = nullptr;
  std::istringstream parts(object_path);
  for (std::string name; std::getline(parts, name, '/');) {
    // Reached when names are left but the last object found has no children.
    if (!objects) throw std::runtime_error("fixture: no object " + object_path);
    found = nullptr;
    // The loop doesn't stop at a match, so among siblings of the same name the last one is taken.
    for (Json& o : *objects)
      if (o["name"] == name) found = &o;
    if (!found) throw std::runtime_error("fixture: no object " + object_path);
    // find leaves the scene unchanged, whereas [] would add a null "children" to an object without
    // any and so put a second change into the fixture.
    auto children = found->find("children");
    objects = children != found->end() ? &*children : nullptr;
  }
  for (Json& c : (*found)["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("fixture: no " + type + " on " + object_path);
}

// ACTION stands where one action object goes, and the text isn't JSON until it is replaced. Core
// is object 0 and the UIButton is component 1 of object 1, hence the places
// /objects/1/components/1/actions/0 in the table.
const char* kButtonScene = R"({"objects": [
  {"name": "Core", "components": [{"type": "GameCore"}]},
  {"name": "Button", "components": [{"type": "UIRect"}, {"type": "UIButton", "actions": [ACTION]}]}]})";

std::string button_scene(const std::string& action) {
  std::string s = kButtonScene;
  // 6 is the length of "ACTION". The replacement is made in a copy, so the template can be used
  // again.
  return s.replace(s.find("ACTION"), 6, action);
}

class ValidateFinds : public ::testing::TestWithParam<Broken> {};

// Builds the row's folder, validates it and looks for the place and the words separately in the
// whole report. Further problems in the report don't fail the test.
TEST_P(ValidateFinds, TheProblemWithItsFileAndPlace) {
  const Broken& b = GetParam();
  test::TempDir dir;
  write_fixture(b, dir);
  std::ostringstream out;
  const int status = validate_command(dir.path(), out);
  EXPECT_EQ(status, 1) << out.str();
  EXPECT_THAT(out.str(), HasSubstr(b.where)) << out.str();
  EXPECT_THAT(out.str(), HasSubstr(b.says)) << out.str();
}

// The first rows write small folders; from ListTooShort on they edit shipped files. An edit may be
// reported in another file: raising MaxLevel to 12 in scenes/boot.json shows up at the EnemySets
// of scenes/arena.json, which have to cover levels 1 to 12. DanglingReference names an object that
// isn't there, while ControlBoundToAMissingRoutine finds its object and component and fails only
// on the routine.
INSTANTIATE_TEST_SUITE_P(
    EachKind, ValidateFinds,
    ::testing::Values(
        Broken{"UnknownComponent",
               {{"scenes/boot.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})"}},
               nullptr, nullptr, "scenes/boot.json:/objects/0/components/0", "Nope"},
        Broken{"UnknownField",
               {{"scenes/boot.json", R"({"objects": [{"name": "A", "components": [{"type": "Camera", "fov": 60}]}]})"}},
               nullptr, nullptr, "scenes/boot.json:/objects/0/components/0/fov", "fov"},
        Broken{"UnknownObjectKey", {{"scenes/boot.json", R"({"objects": [{"name": "A", "colour": 1}]})"}},
               nullptr, nullptr, "scenes/boot.json:/objects/0/colour", "colour"},
        Broken{"WrongType",
               {{"scenes/boot.json",
                 R"({"objects": [{"name": "A", "components": [{"type": "Camera", "field_of_view": "wide"}]}]})"}},
               nullptr, nullptr, "scenes/boot.json:/objects/0/components/0/field_of_view", "number"},
        Broken{"DanglingReference",
               {{"scenes/boot.json", button_scene(R"({"target": "Nowhere", "component": "GameCore", "routine": "Failed"})")}},
               nullptr, nullptr, "scenes/boot.json:/objects/1/components/1/actions/0/target", "Nowhere"},
        Broken{"MissingTemplate",
               {{"scenes/boot.json", R"({"objects": [{"name": "A", "components": [{"type": "UIRect"},
                   {"type": "UIButton", "actions": [{"target": {"template": "Ghost"}, "component": "GameCore", "routine": "Failed"}]}]}]})"}},
               nullptr, nullptr, "scenes/boot.json:/objects/0/components/1/actions/0/target", "Ghost"},
        Broken{"ControlBoundToAMissingRoutine",
               {{"scenes/boot.json", button_scene(R"({"target": "Core", "component": "GameCore", "routine": "Win"})")}},
               nullptr, nullptr, "scenes/boot.json:/objects/1/components/1/actions/0/routine", "no routine \"Win\""},
        Broken{"AnimationEventBoundToAMissingRoutine",
               {{"scenes/boot.json", R"({"objects": [{"name": "A", "components": [{"type": "GameCore"},
                   {"type": "Animator", "parameters": [{"name": "Run", "kind": "Bool"}],
                    "events": [{"parameter": "Run", "clip_length": 1, "time": 0.5, "component": "GameCore", "routine": "Attack"}]}]}]})"}},
               nullptr, nullptr, "scenes/boot.json:/objects/0/components/1/events/0", "Attack"},
        Broken{"BrokenTemplateFile", {{"templates/Thing.json", R"({"name": "Thing", "colour": 1})"}},
               nullptr, nullptr, "templates/Thing.json:", "colour"},
        Broken{"NotJson", {{"scenes/boot.json", R"({"objects": [)"}}, nullptr, nullptr, "scenes/boot.json:", "JSON"},
        Broken{"MissingSceneFile", {{"scenes.json", R"({"scenes": [{"build_index": 0, "names": ["boot"], "file": "scenes/gone.json"}]})"}},
               nullptr, nullptr, "scenes.json:/scenes/0/file", "gone.json"},
        Broken{"ListTooShort", {}, "scenes/forge.json",
               [](Json& s) { component(s, "Forge", "GameController")["m_InitObjPos"].erase(4); },
               "scenes/forge.json:/objects/1/components/0/m_InitObjPos", "at least 5"},
        Broken{"CatalogueArrangement", {}, "scenes/forge.json",
               [](Json& s) {
                 Json& guns = component(s, "Forge", "GameController")["m_GunPrefabs"];
                 // A swap keeps the list's length and its entries, so only a check of the order
                 // can notice it, starting at index 0.
                 std::swap(guns[0], guns[1]);
               },
               "scenes/forge.json:/objects/1/components/0/m_GunPrefabs/0", "tagged \"Rifle\""},
        Broken{"ArenaLevelsShortOfMaxLevel", {}, "scenes/boot.json",
               [](Json& s) { component(s, "GameCore", "GameCore")["MaxLevel"] = 12; },
               "scenes/arena.json:/objects/3/components/0/EnemySets", "plays levels 1 to 12"},
        Broken{"SceneFlowIndexMissing", {}, "scenes.json",
               [](Json& c) {
                 // The arena stays in the catalogue and loses only its index. No entry is left
                 // that holds index 2, so the report points at the whole /scenes list.
                 for (Json& s : c["scenes"])
                   if (s["file"] == "scenes/arena.json") s.erase("build_index");
               },
               "scenes.json:/scenes:", "opens scene 2 (the arena) by build index"}),
    [](const ::testing::TestParamInfo<Broken>& p) { return std::string(p.param.name); });

TEST(Validate, PassesTheShippedContent) {
  std::ostringstream out;
  EXPECT_EQ(validate_command(kShipped, out), 0) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("has no problems"));
}

// Neither scenes/forge.json nor the template is named by this catalogue, so the validator has to
// find them in the folder by itself.
TEST(Validate, ABrokenSceneCatalogueStillLetsEveryOtherFileBeChecked) {
  test::TempDir dir;
  dir.write("scenes.json", R"({"scenes": [{"build_index": 0, "names": ["boot"], "file": "scenes/gone.json"}]})");
  dir.write("scenes/forge.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  dir.write("templates/Thing.json", R"({"name": "Thing", "colour": 1})");
  std::vector<std::string> files;
  for (const LoadProblem& p : validate_content(dir.path())) files.push_back(p.file);
  // Comparing whole lists fixes the order, catalogue then scenes then templates, and allows just
  // one problem for each file.
  EXPECT_EQ(files, (std::vector<std::string>{"scenes.json", "scenes/forge.json", "templates/Thing.json"}));
}

TEST(Validate, ReportsEveryProblemNotOnlyTheFirst) {
  test::TempDir dir;
  dir.write("scenes.json", kCatalogue);
  dir.write("scenes/boot.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}, {"type": "Camera", "fov": 1}]},
                                                {"name": "B", "colour": 2}]})");
  dir.write("templates/Thing.json", R"({"name": "Thing", "size": 1})");
  const auto problems = validate_content(dir.path());
  // Three come from boot.json: the type "Nope", the field "fov" in the component after it, and
  // "colour" on the second object. The fourth is "size" in the template. ASSERT stops the test
  // here if the count is off, before problems[3] is read.
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[3].file, "templates/Thing.json");
}

}  // namespace
}  // namespace ff::app
