// ObjMovement: the swing on the game clock, its start-up, and the check of its settings.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "forge/obj_movement.h"
#include "forge/register.h"
#include "tests/support/modules_fixture.h"

namespace game::test {
namespace {

// The swing of the example: speed (0, 30, 0), length (0, 40, 0), offset (0, 20, 0).
void set_example(ObjMovement& m) {
  m.rotateThisObject = true;
  m.rotatingSpeed = {0, 30, 0};
  m.endAngles = {0, 40, 0};
  m.beginAngles = {0, 20, 0};
}

struct SwingCase {
  double time;
  float y;
};

TEST(ObjMovement, TheExampleSwingsAboutYBetweenMinusAndPlusTwenty) {
  ObjMovement m;
  set_example(m);
  // Period 2 * 40 / 30 = 8/3 s: up from -20 to 20, and back.
  const SwingCase cases[] = {{0, -20}, {1.0 / 3, -10}, {2.0 / 3, 0}, {4.0 / 3, 20}, {2, 0}, {8.0 / 3, -20}, {4, 20}, {3600 + 4.0 / 3, 20}};
  for (const SwingCase& c : cases) {
    const ff::Vec3 a = m.swing_at(c.time, {7, 0, -3});
    EXPECT_NEAR(a.y, c.y, 1e-3f) << "at " << c.time << " s";
    EXPECT_EQ(a.x, 7);   // axes with speed 0 keep their angle
    EXPECT_EQ(a.z, -3);
  }
}

struct World : ff::test::ModulesEngine {
  World() { register_forge_components(engine.registry()); }

  // An object with the example's swing, changed by `edit` before it comes to life.
  ObjMovement& add(const std::string& name, const std::function<void(ObjMovement&)>& edit = {}) {
    ff::SceneObject& o = engine.create_object(name);
    o.set_active(false);
    ObjMovement& m = o.add_component<ObjMovement>();
    set_example(m);
    if (edit) edit(m);
    o.set_active(true);
    return m;
  }
};

TEST(ObjMovement, ReachesTwentyAfterFourThirdsOfASecondOfGameTime) {
  World w;
  ObjMovement& m = w.add("Item");
  while (w.engine.time() < 4.0 / 3 - 1e-9) w.engine.step(1.0f / 60);
  EXPECT_NEAR(m.angles.y, 20, 0.01f);
  EXPECT_NEAR(m.object().transform().euler().y, 20, 0.01f);
}

TEST(ObjMovement, ItemsWithEqualSettingsSwingInStepWhenEverTheyStarted) {
  World w;
  ObjMovement& early = w.add("Early");
  w.run_frames(37);
  ObjMovement& late = w.add("Late");
  w.run_frames(23);
  EXPECT_EQ(late.angles, early.angles);
}

TEST(ObjMovement, StartsFromZeroAndDrivesItsOwnObjectOnlyWhenSwinging) {
  World w;
  ff::SceneObject& other = w.engine.create_object("Other");
  ObjMovement& m = w.add("Still", [&](ObjMovement& s) {
    s.rotateThisObject = false;
    s.objectToRotate = other;
    s.PickedObj = true;
  });
  EXPECT_FALSE(m.PickedObj);  // cleared when created
  w.run_frames(30);
  EXPECT_EQ(m.objectToRotate.get(), &other);  // the editor's value stays
  EXPECT_EQ(m.angles, ff::Vec3{});
  EXPECT_EQ(other.transform().euler(), ff::Vec3{});

  ObjMovement& swinging = w.add("Swinging", [&](ObjMovement& s) { s.objectToRotate = other; });
  w.run_frames(1);
  EXPECT_EQ(swinging.objectToRotate.get(), &swinging.object());
  swinging.rotateThisObject = false;  // as a pick does
  const ff::Vec3 held = swinging.object().transform().euler();
  w.run_frames(30);
  EXPECT_EQ(swinging.object().transform().euler(), held);
}

TEST(ObjMovement, ASwingingAxisWithoutAPositiveLengthIsRefusedAtLoad) {
  World w;
  auto problems = w.problems_of(R"({"objects": [{"name": "Item", "components": [
      {"type": "ObjMovement", "rotateThisObject": true, "rotatingSpeed": [0, 30, 10], "endAngles": [0, 0, 5]}]}]})");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].place.find("endAngles/y"), std::string::npos) << problems[0].to_string();
}

}  // namespace
}  // namespace game::test
