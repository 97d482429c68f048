// The load-time check of the catalogue, on the code-built forge and on the shipped forge scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "platform/core/scene_loader.h"
#include "tests/forge/forge_fixture.h"

namespace game::test {
namespace {

using ::testing::HasSubstr;

// This is the baseline for the broken cases below: if the untouched forge had a problem of its
// own, a case could match that one instead of the damage it made.
TEST(Catalogue, TheCodeBuiltForgeIsValid) {
  ForgeWorld w;
  EXPECT_THAT(w.validation_problems(), ::testing::IsEmpty());
}

struct BreakCase {
  const char* name;
  std::function<void(ForgeWorld&)> breakage;
  const char* problem;  // a part of the one problem expected
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name; without it
// the parameter would be shown as raw bytes.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class BrokenCatalogue : public ::testing::TestWithParam<BreakCase> {};

// The damage is done before start(), so the check sees the catalogue as built. Only the first
// problem is matched, which leaves room for follow-up problems but makes the order of reporting
// matter. The ASSERT keeps front() from being called on an empty list.
TEST_P(BrokenCatalogue, IsReportedNamingTheListAndIndex) {
  ForgeWorld w;
  GetParam().breakage(w);
  const std::vector<std::string> problems = w.validation_problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_THAT(problems.front(), HasSubstr(GetParam().problem)) << ::testing::PrintToString(problems);
}

// A path such as m_GunPrefabs/0 gives the list and the zero-based entry. Entries are matched to
// the enum order: after the first two guns are swapped, the Pistol stands at 0, where the Rifle
// belongs, and that is the entry reported first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenCatalogue,
    ::testing::Values(
        BreakCase{"guns_out_of_order",
                  [](ForgeWorld& w) { std::swap(w.controller->m_GunPrefabs[0], w.controller->m_GunPrefabs[1]); },
                  "m_GunPrefabs/0: The item \"Forge/Items/Pistol\" is tagged \"Pistol\", but this entry must be the item tagged \"Rifle\""},
        BreakCase{"element_tag_in_the_wrong_case", [](ForgeWorld& w) { w.element(elementType::Coin).set_tag("coin"); },
                  "m_ElementPrefabs/6"},
        BreakCase{"a_pickable_disabled_version",
                  [](ForgeWorld& w) {
                    // The disabled version gets both the tag and the collider of a real item,
                    // which is what would let a press pick it.
                    ff::SceneObject& d = w.disabled_gun(gunType::Shotgun);
                    d.set_tag("Shotgun");
                    d.add_component<ff::Collider>();
                  },
                  "m_DisableGunPrefabs/2: The disabled version"},
        BreakCase{"an_item_without_its_components",
                  [](ForgeWorld& w) {
                    // The bare object carries the right tag for entry 4, so the tag check passes
                    // and the missing components are what gets reported.
                    ff::SceneObject& bare = w.engine.create_object("Bare soap", w.root);
                    bare.set_tag("Soap");
                    w.controller->m_ElementPrefabs[4] = bare;
                  },
                  "m_ElementPrefabs/4: The item \"Forge/Bare soap\" needs a collider"},
        BreakCase{"an_empty_element_entry", [](ForgeWorld& w) { w.controller->m_ElementPrefabs[2].reset(); },
                  "m_ElementPrefabs/2: Missing"},
        BreakCase{"a_short_disabled_list", [](ForgeWorld& w) { w.controller->m_DisableElementPrefabs.pop_back(); },
                  "m_DisableElementPrefabs: Needs at least as many entries as m_ElementPrefabs (8), has 7"},
        BreakCase{"no_overlay", [](ForgeWorld& w) { w.controller->white.reset(); }, "white: Missing"},
        BreakCase{"no_camera_animation", [](ForgeWorld& w) { w.controller->camAnim.reset(); }, "camAnim: Missing"},
        BreakCase{"an_empty_badge", [](ForgeWorld& w) { w.controller->ForgedUI[7].reset(); }, "ForgedUI/7: Missing"}));

// --- the check as the scene loader runs it ---

class ForgeScene : public ::testing::Test {
 protected:
  // Members are initialised before this body runs and in the order they are declared, so store can
  // be dereferenced here. For the same reason t must stay declared above physics, which is
  // installed on its engine.
  ForgeScene() {
    register_forge_components(t.engine.registry());
    register_core_components(t.engine.registry());
    t.engine.provide(*store);
    // The screen size must be known before positions are projected; the pixel limits in the camera
    // test below are chosen for 540 by 960.
    t.input().push(ff::InputEvent::screen_size(540, 960));
  }
  const std::filesystem::path content = FF_SOURCE_DIR "/content";
  ff::test::ModulesEngine t;
  std::unique_ptr<ff::PhysicsSystem> physics = ff::install_physics(t.engine);
  std::unique_ptr<ff::IntStore> store = ff::IntStore::in_memory();
};

// The scene gives two guns where three are needed and leaves the other lists out. Contains is used
// because further problems are expected alongside these three.
TEST_F(ForgeScene, ShortListsAreLoadErrorsNamingTheList) {
  const auto problems = t.problems_of(R"({"objects": [{"name": "Forge", "components": [
      {"type": "GameController", "m_GunPrefabs": ["Forge", "Forge"]}]}]})");
  std::vector<std::string> text;
  for (const auto& p : problems) text.push_back(p.to_string());
  EXPECT_THAT(text, ::testing::Contains(HasSubstr("m_GunPrefabs")));
  EXPECT_THAT(text, ::testing::Contains(HasSubstr("m_InitObjPos")));
  EXPECT_THAT(text, ::testing::Contains(HasSubstr("ForgedUI")));
}

TEST_F(ForgeScene, TheShippedSceneValidates) {
  const auto problems = ff::validate_content_file(t.engine, content / "scenes/forge.json", content);
  // ADD_FAILURE does not stop the test, so one run lists every problem in the scene.
  for (const auto& p : problems) ADD_FAILURE() << p.to_string();
}

TEST_F(ForgeScene, TheArenaAnswersToTheNameTestSceneOpens) {
  const auto catalog = ff::load_scene_catalog(content);
  t.engine.set_scene_catalog(catalog);
  const ff::SceneEntry* arena = t.engine.find_scene("Tavik Shoot Scene");
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(arena->build_index, 2);
  const ff::SceneEntry* forge = t.engine.find_scene("forge");
  ASSERT_NE(forge, nullptr);
  EXPECT_EQ(forge->build_index, 1);
}

// Every level's items stand where the camera shows them, and a press there hits them.
TEST_F(ForgeScene, TheCameraSeesEverySlotOnEveryLevel) {
  for (int32_t level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    // The entry is built by hand with build index 1, so the scene can be loaded without a
    // catalogue being set on the engine.
    ff::SceneEntry entry{1, {"forge"}, content / "scenes/forge.json"};
    t.engine.load_scene_now(entry);
    GameController* c = t.engine.find_component<GameController>();
    ASSERT_NE(c, nullptr);
    // The level has to be set after the load creates the controller and before the first frame,
    // because the layout is made at start-up.
    c->m_CurrentLevelNum = level;
    t.run_frames(2);
    const ff::Camera* camera = ff::Camera::main(t.engine);
    ASSERT_NE(camera, nullptr);
    int shown = 0;
    for (auto* list : {&c->m_GunPrefabs, &c->m_ElementPrefabs}) {
      for (const ff::ObjectRef& item : *list) {
        // Items that don't belong to this level are inactive and have no slot, so they are left
        // out of the count.
        if (!item->active_self()) continue;
        ++shown;
        const ff::Vec3 s = camera->world_to_screen(item->transform().position());
        // A point behind the camera can still project to coordinates inside the screen, so the
        // depth is checked too.
        EXPECT_GT(s.z, 0);
        EXPECT_TRUE(s.x > 40 && s.x < 500 && s.y > 40 && s.y < 920) << item->name() << " at " << s.x << ", " << s.y;
        const ff::Ray ray = camera->screen_to_ray(s);
        const auto hit = t.engine.service<ff::Physics>().raycast(ray.origin, ray.direction, 1000);
        ASSERT_TRUE(hit) << item->name();
        // Hitting something is not enough: a different object would mean that another collider
        // covers the item and would take the press.
        EXPECT_EQ(hit->object, item.get());
      }
    }
    // Level 1 shows 2 items and level 2 shows 3. From level 3 on there are 5, one for each of the
    // two gun slots and three element slots.
    EXPECT_EQ(shown, level <= 2 ? level + 1 : 5);
  }
}

// The whole forge as shipped, level 3: pistol and pinata make forged gun 3.
TEST_F(ForgeScene, PickingInTheShippedSceneForgesAndStoresTheNumber) {
  t.engine.load_scene_now({1, {"forge"}, content / "scenes/forge.json"});
  GameController& c = *t.engine.find_component<GameController>();
  t.run_frames(2);
  const ff::Camera& camera = *ff::Camera::main(t.engine);
  for (const ff::ObjectRef& item : {c.m_GunPrefabs[1], c.m_ElementPrefabs[3]}) {
    // Each item is projected just before its own tap, so movement during the frames of the first
    // pick can't make the second press miss.
    const ff::Vec3 s = camera.world_to_screen(item->transform().position());
    t.input().tap({s.x, s.y});
    // One frame takes the press and the next one the release, so the second tap starts from a
    // released pointer.
    t.run_frames(2);
  }
  EXPECT_EQ(c.m_ForgeCount, 2);
  // At sixty frames a second this is six seconds, enough for the forging show to finish before its
  // results are read.
  t.run_frames(60 * 6);
  // The default of -1 is not a forged gun number, so a missing write can't pass as a result.
  EXPECT_EQ(store->read(kGunNumKey, -1), 3);
  EXPECT_TRUE(c.m_ForgedGunPrefabs[3]->active_self());
  EXPECT_TRUE(c.ForgedUI[3]->active_self());
  EXPECT_GE(c.white->get_color().a, 1.0f);
}

}  // namespace
}  // namespace game::test
