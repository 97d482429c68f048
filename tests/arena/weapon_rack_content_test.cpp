// The shipped weapon rack and its projectile and effect templates: they load cleanly, and every
// one of the eight guns, armed by its number, damages an enemy in front of it through the real
// physics and particle pipeline, after which every bullet and effect removes itself.
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include "arena/register.h"
#include "arena/td_bullet.h"
#include "platform/core/scene_loader.h"
#include "tests/arena/combat_fixture.h"
#include "tests/support/temp_dir.h"

namespace game::test {
namespace {

const std::filesystem::path kContent = FF_SOURCE_DIR "/content";

const char* const kTemplates[] = {"WeaponRack", "BulletHeart", "BulletChip", "BulletPinata", "BulletFish",
                                  "BulletCoin", "HitSpark", "HitHeart", "HitBubble", "HitCandy"};

struct RackScene {
  CombatWorld w;
  ff::test::TempDir dir;
  ShootCtrl* rack = nullptr;

  RackScene() {
    register_arena_components(w.engine().registry());
    w.engine().set_content_dir(kContent);
  }
  // Places the rack at the origin, facing +z, armed with `gun` by its designer value.
  void load(int gun) {
    const std::string scene = R"({"objects": [{"name": "Probe", "children": [)"
                              R"({"place": "WeaponRack", "components": {"ShootCtrl": {"CurrentGun": )" +
                              std::to_string(gun) + "}}}]}]}";
    ff::load_scene_file(w.engine(), dir.write("probe.json", scene), kContent);
    rack = w.engine().find_component<ShootCtrl>();
  }
  // Objects other than the probe, the enemy and their parts: bullets and effects in flight.
  size_t loose_objects() {
    size_t n = 0;
    for (ff::ObjectId id : w.engine().roots())
      if (ff::SceneObject* o = ff::object_table::find(id); o && !o->destroy_pending())
        n += o->name() != "Probe" && o->name() != "Enemy" && o->name() != "GameCore";
    return n;
  }
};

TEST(WeaponRackContent, TheRackBulletAndEffectTemplatesLoadWithoutProblems) {
  RackScene s;
  for (const char* name : kTemplates) {
    const auto problems = ff::validate_content_file(s.w.engine(), kContent / "templates" / (std::string(name) + ".json"), kContent);
    std::string text;
    for (const auto& p : problems) text += p.to_string() + "\n";
    EXPECT_TRUE(problems.empty()) << name << ":\n" << text;
  }
}

TEST(WeaponRackContent, EightGunsIndexedByForgedGunNumberWithAtLeastTwoStreams) {
  RackScene s;
  s.load(0);
  ASSERT_NE(s.rack, nullptr);
  ASSERT_EQ(s.rack->Guns.size(), 8u);
  int loops = 0, spawns = 0;
  for (const auto& gun : s.rack->Guns) {
    (gun->fireType == GunObject::Type::Loop ? loops : spawns) += 1;
    if (gun->fireType == GunObject::Type::Loop) {
      EXPECT_TRUE(gun->Loop->collide) << gun->object().name();
      EXPECT_NE(gun->Loop->object().get_component<TDBullet>(), nullptr) << gun->object().name();
    }
  }
  EXPECT_GE(loops, 2);
  EXPECT_GE(spawns, 2);
}

TEST(WeaponRackContent, EveryGunDamagesAnEnemyAheadAndLeavesNothingBehind) {
  for (int gun = 0; gun < 8; ++gun) {
    RackScene s;
    s.load(gun);
    // Held by reference that knows when its object is gone: a gun that kills the enemy must
    // fail this test, not crash it.
    const ff::Ref<EnemyHealth> enemy = s.w.struck_enemy("Enemy", {0.45f, 0, 9});
    s.w.frame();
    SCOPED_TRACE(testing::Message() << "gun " << gun << " " << s.rack->gun_in_use()->object().name());
    // One second of fire, then time for what is still in flight to land and for every bullet
    // and effect to end.
    s.rack->StartShooting();
    s.w.run_seconds(1);
    s.rack->StopShooting();
    s.w.run_seconds(4);
    ASSERT_TRUE(enemy) << "a second of fire must not erase a full health bar";
    EXPECT_LT(enemy->Fill, 0.9f) << "a second of fire deals at least a tenth of a health bar";
    EXPECT_EQ(s.loose_objects(), 0u) << "bullets and hit effects remove themselves";
    EXPECT_EQ(enemy->object().child_count(), 1u) << "effects attached to the enemy are gone (its bar stays)";
  }
}

// The shipped rack, broken one rule at a time and loaded as a scene of its own: each break is
// refused with the place in the file and a message that says what to mend.
TEST(WeaponRackContent, TheLoadNamesThePlaceOfEveryBrokenRackRule) {
  using Json = nlohmann::json;
  Json shipped;
  std::ifstream(kContent / "templates" / "WeaponRack.json") >> shipped;
  ASSERT_TRUE(shipped.is_object());
  // The rack's own component, a Spawn gun (HeartRifle) and a Loop gun (GumRifle) with its stream.
  const auto rack = [](Json& r) -> Json& { return r["components"][0]; };
  const auto gun = [](Json& r, int i) -> Json& { return r["children"][0]["children"][i]; };
  struct Case {
    const char* what;
    std::function<void(Json&)> mutate;
    const char* place;    // the end of the problem's place
    const char* message;  // part of its message
  } cases[] = {
      {"seven guns", [&](Json& r) { rack(r)["Guns"].erase(7); }, "/components/0/Guns", "needs at least 8 entries"},
      {"a third list one short", [&](Json& r) { rack(r)["GunsUI3"].erase(7); }, "/components/0",
       "parallel lists and must have the same length"},
      {"an empty gun entry", [&](Json& r) { rack(r)["Guns"][2] = nullptr; }, "/components/0/Guns/2",
       "an empty entry is not allowed"},
      {"a designer gun outside the rack", [&](Json& r) { rack(r)["CurrentGun"] = 8; }, "/components/0/CurrentGun",
       "CurrentGun must be a gun number"},
      {"a Spawn gun without its bullet", [&](Json& r) { gun(r, 0)["components"][0].erase("Bullet"); },
       "/children/0/children/0/components/0/Bullet", "needs a bullet template"},
      {"a Spawn gun that never waits", [&](Json& r) { gun(r, 0)["components"][0]["ShotDelay"] = 0; },
       "/children/0/children/0/components/0/ShotDelay", "positive ShotDelay"},
      {"an unknown firing kind", [&](Json& r) { gun(r, 0)["components"][0]["fireType"] = "Burst"; },
       "/children/0/children/0/components/0/fireType", "Burst"},
      {"a Loop gun without its stream", [&](Json& r) { gun(r, 1)["components"][0].erase("Loop"); },
       "/children/0/children/1/components/0/Loop", "particle system of its stream"},
      {"a stream that cannot hit", [&](Json& r) { gun(r, 1)["children"][0]["components"][0]["collide"] = false; },
       "/children/0/children/1/children/0/components/1", "must have collide on"},
      {"a stream without its hit effect", [&](Json& r) { gun(r, 1)["children"][0]["components"][1].erase("HitEffect"); },
       "/children/0/children/1/children/0/components/1/HitEffect", "needs the hit effect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RackScene s;
    Json broken = shipped;
    c.mutate(broken);
    const Json scene = {{"objects", Json::array({broken})}};
    const auto problems = ff::validate_content_file(s.w.engine(), s.dir.write("rack.json", scene.dump()), kContent);
    std::string text;
    bool found = false;
    for (const auto& p : problems) {
      text += p.to_string() + "\n";
      const std::string place = "/objects/0" + std::string(c.place);
      found = found || (p.place == place && p.message.find(c.message) != std::string::npos);
      EXPECT_NE(p.file.find("rack.json"), std::string::npos) << p.to_string();
    }
    EXPECT_TRUE(found) << "expected at /objects/0" << c.place << ": " << c.message << "\namong:\n" << text;
  }
}

}  // namespace
}  // namespace game::test
