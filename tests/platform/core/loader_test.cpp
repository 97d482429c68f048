// Scene data errors: every problem is collected and names its file and place.
#include <gtest/gtest.h>
#include "tests/platform/core/recorder.h"

namespace ff::test {
namespace {

// Gives the loader faulty scene text and checks the problems it reports, then loads correct text
// and checks the values that arrive. A table holds one faulty scene per row, and one test runs
// through all of them. problems_of returns the problems as a list, while load_scene throws them
// together as a LoadError. A place is the path of keys and list positions from the top of the
// file, counted from 0, so /objects/0/components/0/type is the type of the first object's first
// component.
struct BrokenCase {
  // Shown through SCOPED_TRACE, so a failure tells which row it came from.
  const char* what;
  const char* json;
  // Compared in full. Text that is not valid JSON has no inner place to name, so those rows expect
  // "/" and the message carries the line.
  const char* place;
  // May stand anywhere in the message, so the wording around it can change without breaking the
  // row.
  const char* message_part;
};

// Each row must cause exactly one problem, so everything else in its scene has to be valid. That
// is why the Needy rows list two points even when they test another field: fewer than two would be
// reported as a second problem.
const BrokenCase kBroken[] = {
    {"invalid JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "/", "not valid JSON at line 2"},
    {"number beyond double", "{\"objects\": [\n  {\"name\": \"A\", \"position\": [0, 2e999, 0]}\n]}", "/",
     "not valid JSON at line 2, column 33: the number 2e999 is out of range"},
    {"not a scene", R"([1, 2])", "/", "a scene file is {\"objects\": [...]}"},
    {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     "/objects/0/components/0/type", "unknown component type 'Nope'"},
    {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "lable": "x"}]}]})",
     "/objects/0/components/0/lable", "unknown field 'lable' of Recorder (fields: label, target"},
    {"state field", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "frames": 3}]}]})",
     "/objects/0/components/0/frames", "run-time state"},
    {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": 3}]}]})",
     "/objects/0/components/0/label", "expected a string, got number 3"},
    {"not whole", R"({"objects": [{"name": "A", "components": [{"type": "Needy", "count": 2.5, "points": ["A", "A"]}]}]})",
     "/objects/0/components/0/count", "expected a whole number"},
    {"number beyond float", R"({"objects": [{"name": "A", "components": [{"type": "Needy", "speed": -1e39, "points": ["A", "A"]}]}]})",
     "/objects/0/components/0/speed", "-1e+39 is beyond the largest number allowed"},
    {"position beyond float", R"({"objects": [{"name": "A", "position": [0, 1e300, 0]}]})", "/objects/0/position",
     "expected [x, y, z], got array [0,1e+300,0] (1e+300 is beyond the largest number allowed"},
    {"short vector", R"({"objects": [{"name": "A", "components": [{"type": "Needy", "offset": [1, 2], "points": ["A", "A"]}]}]})",
     "/objects/0/components/0/offset", "expected [x, y, z]"},
    {"unknown enum name", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mood": "Happy"}]}]})",
     "/objects/0/components/0/mood", "unknown value \"Happy\" (one of: Calm, Angry, Sleepy)"},
    {"dangling path", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "target": "A/Missing"}]}]})",
     "/objects/0/components/0/target", "no object at 'A/Missing' in this file"},
    {"dangling id", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "targets": ["#gone"]}]}]})",
     "/objects/0/components/0/targets/0", "no object with id 'gone'"},
    {"no such component on target", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "peer": "B"}]}, {"name": "B"}]})",
     "/objects/0/components/0/peer", "object 'B' has no Recorder component"},
    {"list too short", R"({"objects": [{"name": "A", "components": [{"type": "Needy", "points": ["A"]}]}]})",
     "/objects/0/components/0/points", "needs at least 2 entries, has 1"},
    {"validate rule", R"({"objects": [{"name": "A", "components": [{"type": "Needy", "count": 0, "points": ["A", "A"]}]}]})",
     "/objects/0/components/0/count", "count must be positive"},
    {"record field", R"({"objects": [{"name": "A", "components": [{"type": "Needy", "points": ["A", "A"], "waves": [{"cuont": 1}]}]}]})",
     "/objects/0/components/0/waves/0/cuont", "unknown field 'cuont' of Wave"},
    {"deep child", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Recorder", "label": false}]}]}]})",
     "/objects/0/children/0/components/0/label", "expected a string"},
    {"unknown object key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})", "/objects/0/positon", "unknown key 'positon'"},
    {"missing name", R"({"objects": [{"tag": "x"}]})", "/objects/0", "an object needs a \"name\""},
    {"bad shape", R"({"objects": [{"name": "A", "draw": {"shape": "cube"}}]})", "/objects/0/draw/shape", "unknown shape \"cube\""},
    {"missing template", R"({"objects": [{"place": "Nope"}]})", "/objects/0/place", "no template 'Nope'"},
    {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", "/objects/1/id", "id 'x' is used twice"},
    {"physics not a block", R"({"physics": [[9, 9]], "objects": []})", "/physics", "expected {\"layers_that_never_meet\""},
    {"unknown physics key", R"({"physics": {"layers_never_meet": []}, "objects": []})", "/physics/layers_never_meet",
     "unknown key 'layers_never_meet' (layers_that_never_meet)"},
    {"layer out of range", R"({"physics": {"layers_that_never_meet": [[9, 9], [9, 32]]}, "objects": []})",
     "/physics/layers_that_never_meet/1", "each a whole number from 0 to 31; got [9,32]"},
    {"not a pair", R"({"physics": {"layers_that_never_meet": [[9]]}, "objects": []})",
     "/physics/layers_that_never_meet/0", "expected a pair of layers [a, b]"},
};

TEST_F(CoreTest, EachBrokenSceneNamesTheFileAndThePlace) {
  for (const BrokenCase& c : kBroken) {
    SCOPED_TRACE(c.what);
    std::vector<LoadProblem> problems = t.problems_of(c.json);
    // Stops the test on a wrong count, because the lines below read the first entry. The text
    // shows all problems found, or says that there were none.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "no problem" : LoadError(problems).what());
    EXPECT_EQ(problems[0].file, "scenes/test.json");
    EXPECT_EQ(problems[0].place, c.place);
    EXPECT_NE(problems[0].message.find(c.message_part), std::string::npos) << problems[0].message;
  }
  // Holds after all rows, including those that also contain a valid object, such as B in the row
  // about a missing component.
  EXPECT_EQ(t.engine.object_count(), 0u) << "validation keeps nothing";
}

TEST_F(CoreTest, EveryProblemIsCollectedAndNothingIsHalfLoaded) {
  t.load_scene(R"({"objects": [{"name": "Before"}]})");
  size_t before = t.engine.object_count();
  try {
    // Three mistakes in two objects: a number for label, a target that does not exist and an
    // unknown type. The loader must go on after the first to report all three. The second argument
    // sets the file name, here scenes/second.json.
    t.load_scene(R"({"objects": [
      {"name": "A", "components": [{"type": "Recorder", "label": 1, "target": "Nowhere"}]},
      {"name": "B", "components": [{"type": "Nope"}]}]})", "second");
    // Reached only if load_scene did not throw.
    FAIL() << "expected LoadError";
  } catch (const LoadError& e) {
    ASSERT_EQ(e.problems().size(), 3u) << e.what();
    EXPECT_NE(std::string(e.what()).find("scenes/second.json:/objects/1/components/0/type"), std::string::npos) << e.what();
  }
  EXPECT_EQ(t.engine.find("A"), nullptr);
  EXPECT_TRUE(journal().with("A:").empty());
  // At most as many as before: the test leaves open whether the earlier scene's object survives,
  // but nothing new may remain.
  EXPECT_LE(t.engine.object_count(), before);
}

TEST_F(CoreTest, ProblemsInsideATemplateNameTheTemplateFile) {
  // The path begins with the name of the template's own root, so Broken is found and Nope below it
  // is not.
  t.write_template("Broken", R"({"components": [{"type": "Recorder", "target": "Broken/Nope"}]})");
  // The scene itself is sound. Its target names a template, so checking the scene brings in the
  // template file and its problem.
  std::vector<LoadProblem> problems = t.problems_of(R"({"objects": [{"name": "A", "components": [
    {"type": "Recorder", "target": {"template": "Broken"}}]}]})");
  ASSERT_EQ(problems.size(), 1u);
  // The form is file, place, message. The place starts at the template's root object, so it has no
  // /objects/0 in front.
  EXPECT_EQ(problems[0].to_string(), "templates/Broken.json:/components/0/target: no object at 'Broken/Nope' in this file");
  EXPECT_EQ(t.engine.find_template("Broken"), nullptr) << "a broken template is not kept";
}

TEST_F(CoreTest, ATemplateCannotPlaceItself) {
  // The template places itself as its own child, so expanding it without a check would never end.
  t.write_template("Loop", R"({"children": [{"place": "Loop"}]})");
  std::vector<LoadProblem> problems = t.problems_of(R"({"objects": [{"place": "Loop"}]})");
  ASSERT_EQ(problems.size(), 1u);
  // The problem belongs to the template that holds the repeated placement, not to the scene that
  // first used it.
  EXPECT_EQ(problems[0].file, "templates/Loop.json");
  // The message spells out the chain of placements that leads back to the start.
  EXPECT_NE(problems[0].message.find("placed inside itself (Loop -> Loop)"), std::string::npos) << problems[0].message;
}

TEST_F(CoreTest, ObjectPropertiesAndFieldValuesLoad) {
  // Object references appear in two forms, by id as in "#b" and by path as in {"ref": "A/B"}. Both
  // name B, which comes later in the text than the component using it, so a reference may point
  // forward.
  t.load_scene(R"({"fixed_delta_time": 0.01, "objects": [
    {"name": "A", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
     "draw": {"shape": "capsule", "color": [0.1, 0.2, 0.3], "label": "hi", "emissive": true},
     "components": [{"type": "Needy", "count": 4, "speed": 2.5, "offset": [0, 1, 0], "tint": [1, 0, 0, 0.5],
                     "points": ["#b", {"ref": "A/B"}], "waves": [{"count": 2, "spawn": "#b"}, {}]}],
     "children": [{"name": "B", "id": "b"}]}]})");
  SceneObject& a = *t.engine.find("A");
  EXPECT_EQ(a.tag(), "Player");
  EXPECT_EQ(a.layer(), 8);
  // A single number for scale applies to all three axes.
  EXPECT_EQ(a.transform().local_scale(), Vec3(2, 2, 2));
  EXPECT_NEAR(a.transform().forward().x, 1, 1e-5) << "90 degrees about y turns forward to +x";
  EXPECT_EQ(a.drawable().shape, Shape::Capsule);
  // Three color numbers leave alpha at 1; tint below gives four and sets it to 0.5.
  EXPECT_EQ(a.drawable().color, (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_TRUE(a.drawable().emissive);
  Needy& n = *a.get_component<Needy>();
  EXPECT_EQ(n.count, 4);
  EXPECT_EQ(n.tint, (Color{1, 0, 0, 0.5f}));
  // The id form and the path form must lead to the same object.
  EXPECT_EQ(n.points[0].get(), a.find_child("B"));
  EXPECT_EQ(n.points[1].get(), a.find_child("B"));
  ASSERT_EQ(n.waves.size(), 2u);
  EXPECT_EQ(n.waves[0].spawn.get(), a.find_child("B"));
  EXPECT_EQ(n.waves[1].count, 1) << "record fields left out keep their defaults";
  // Replaces the 0.02 s step that applies when a scene does not set one.
  EXPECT_FLOAT_EQ(t.engine.fixed_delta_time(), 0.01f);

  // The trace form of the same values.
  const FieldInfo* points = Needy::static_type().find_field("points");
  // Both entries come out in the path form, although the first was written as an id.
  EXPECT_EQ(points->to_json(static_cast<Component*>(&n)).dump(), R"([{"ref":"A/B"},{"ref":"A/B"}])");
  const FieldInfo* mood = Recorder::static_type().find_field("mood");
  // This recorder belongs to no object; writing out an enum field needs only the field's value.
  Recorder r;
  r.mood = Mood::Sleepy;
  EXPECT_EQ(mood->to_json(static_cast<Component*>(&r)).dump(), R"("Sleepy")");
  EXPECT_EQ(mood->kind, FieldKind::Enum);
  EXPECT_EQ(points->kind, FieldKind::ObjectRefList);
  // The component type that a peer must have. The table row with target B, which has no Recorder,
  // expects a problem for this field.
  EXPECT_EQ(Recorder::static_type().find_field("peer")->ref_type, "Recorder");
}

TEST_F(CoreTest, EnumsLoadFromNameOrNumber) {
  // Numbers follow the order of the names, Calm 0, Angry 1, Sleepy 2, so 2 loads as Sleepy.
  t.load_scene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mood": 2}]},
                               {"name": "B", "components": [{"type": "Recorder", "mood": "Angry"}]}]})");
  EXPECT_EQ(recorder("A").mood, Mood::Sleepy);
  EXPECT_EQ(recorder("B").mood, Mood::Angry);
  // 3 is the first number past the last name, so it tests the upper edge of the range.
  auto problems = t.problems_of(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "mood": 3}]}]})");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("outside 0..2"), std::string::npos);
}

}  // namespace
}  // namespace ff::test
