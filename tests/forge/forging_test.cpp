// Forging: the forged-gun number and its "GunNum" writes, the timeline of the show at ordinary
// and at very long frames, the hand-over to the arena, and the plainer show Forge.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "tests/forge/forge_fixture.h"

namespace game::test {
namespace {

// --- the forged-gun number ---

struct PairCase {
  // The level's row must show both items of the pair, because the test picks them by clicking;
  // level 4, for example, shows both the Pistol and the Soap.
  int32_t level;
  gunType gun;
  elementType element;
  int32_t number;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << gun_name(c.gun) << "+" << element_name(c.element); }

class Pairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(Pairs, StoreTheirNumberAndRevealTheForgedGunOfThatNumber) {
  const PairCase& c = GetParam();
  ForgeWorld w({.level = c.level});
  w.start();
  w.click(w.gun(c.gun));
  w.click(w.element(c.element));
  // The number is already stored when the second click is done, well before the show ends. The
  // default of -1 tells a missing key from 0, which is a real pair's number.
  EXPECT_EQ(w.controller->m_CheckCombNum, c.number);
  EXPECT_EQ(w.store->read(kGunNumKey, -1), c.number);

  w.run_seconds(1.2);  // past the reveal
  GameController& g = *w.controller;
  // Walks every number, not just the expected one, so a second gun, badge or effect left on fails
  // too. The three lists share one index.
  for (int32_t n = 0; n < GameController::kForgedGunCount; ++n) {
    const size_t i = static_cast<size_t>(n);
    EXPECT_EQ(w.forged(n).active_self(), n == c.number) << n;
    EXPECT_EQ(g.ForgedUI[i]->active_self(), n == c.number) << n;
    EXPECT_EQ(g.m_ForgeEffect2[i]->active_self(), n == c.number) << n;
  }
  EXPECT_EQ(w.forged(c.number).transform().position(), g.m_ForgedObjPos->transform().position());
}

INSTANTIATE_TEST_SUITE_P(AllEight, Pairs,
                         ::testing::Values(PairCase{1, gunType::Rifle, elementType::Heart, 0},
                                           PairCase{2, gunType::Rifle, elementType::Gum, 1},
                                           PairCase{2, gunType::Rifle, elementType::Chip, 2},
                                           PairCase{3, gunType::Pistol, elementType::Pinata, 3},
                                           PairCase{4, gunType::Pistol, elementType::Soap, 4},
                                           PairCase{4, gunType::Shotgun, elementType::Fish, 5},
                                           PairCase{5, gunType::Shotgun, elementType::Candy, 6},
                                           PairCase{5, gunType::Shotgun, elementType::Coin, 7}));

// A gun alone makes no pair, yet the number is written in each frame. The value 0 is also the
// number of Rifle with Heart, so a stored 0 does not prove that a pair was picked.
TEST(GunNum, WithOnlyAGunPickedTheCurrentNumberIsWrittenEveryFrame) {
  ForgeWorld w({.level = 3});
  w.start();
  w.input().tap(w.screen_of(w.gun(gunType::Pistol)));
  w.frame();
  ASSERT_EQ(w.controller->m_ForgeCount, 1);
  // Taken after the pick's own frame has run, so it names that frame. The pick frame and the nine
  // of the loop give the ten writes, i = 0 to 9.
  const uint64_t pick_frame = w.engine.frame_count();
  for (int i = 0; i < 9; ++i) w.frame();
  const auto writes = w.gun_num_writes();
  ASSERT_EQ(writes.size(), 10u);
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].frame, pick_frame + i);
    EXPECT_EQ(writes[i].value, 0);  // a fresh scene's number
  }
}

// An element alone differs from a gun alone: after half a second of frames the key is still
// absent, not merely 0.
TEST(GunNum, WithOnlyAnElementPickedNothingIsWritten) {
  ForgeWorld w({.level = 3});
  w.start();
  w.click(w.element(elementType::Pinata));
  w.run_seconds(0.5);
  EXPECT_EQ(w.controller->m_SElement, "Pinata");
  EXPECT_TRUE(w.gun_num_writes().empty());
  EXPECT_FALSE(w.store->find(kGunNumKey));
}

// --- the show's timeline ---

// Watches a forge from the frame of the second pick and notes when each thing first happens.
class Timeline {
 public:
  // Build it right after the second pick: it reads the picked items and the number that the picks
  // have set, and takes the present time as zero.
  explicit Timeline(ForgeWorld& w) : w_(w), t0_(w.engine.time()) {
    GameController& g = *w.controller;
    gun_ = g.m_tempForgeObj1;
    element_ = g.m_tempForgeObj2;
    spark_ = g.m_ForgeEffect;
    forged_ = g.m_ForgedGunPrefabs.at(static_cast<size_t>(g.m_CheckCombNum));
    // Read while the gun is still hidden, since the growth changes the scale. It is the size at
    // which the growth must end.
    forged_scale_ = forged_->transform().local_scale();
    cam_ = g.camAnim;
    white_ = g.white;
    // Noted here because run() steps a frame before it looks, which would date the switch-on one
    // frame late.
    note("players on", players_on());
  }

  // Runs until the arena is requested or `seconds` have passed.
  void run(double seconds, float dt) {
    while (w_.engine.time() - t0_ < seconds && w_.scenes_loaded.empty()) {
      w_.frame(dt);
      if (!w_.scenes_loaded.empty()) {
        note("arena requested", true);
        break;
      }
      if (!players_on()) note("players off", true);
      note("spark on", spark_->active_self());
      // The spark starts hidden, so being off counts only once it has been on; otherwise this
      // would be noted in the first frame.
      if (at("spark on") && !spark_->active_self()) note("spark off", true);
      note("slid to x = 0", gun_->transform().local_position().x == 0 && element_->transform().local_position().x == 0);
      note("reveal", forged_->active_self());
      // The scale must match exactly, so a growth that stops just short is not noted. The active
      // check matters because the hidden gun can still have the very scale that was taken from it.
      note("full size", forged_->active_self() && forged_->transform().local_scale() == forged_scale_);
      note("camera plays", cam_->is_playing());
      note("fade starts", white_->get_color().a > 0);
      note("white", white_->get_color().a >= 1);
    }
  }

  std::optional<double> at(const std::string& what) const {
    auto it = first_.find(what);
    return it == first_.end() ? std::nullopt : std::optional<double>(it->second);
  }

 private:
  bool players_on() const {
    return gun_->get_component<ff::AnimationPlayer>()->enabled() && element_->get_component<ff::AnimationPlayer>()->enabled();
  }
  void note(const std::string& what, bool happened) {
    // Keeps the first time only; later frames in which the condition still holds change nothing.
    if (happened && !first_.count(what)) first_[what] = w_.engine.time() - t0_;
  }

  ForgeWorld& w_;
  double t0_;
  ff::ObjectRef gun_, element_, spark_, forged_;
  ff::Vec3 forged_scale_;
  ff::Ref<ff::AnimationPlayer> cam_;
  ff::Ref<ff::UIImage> white_;
  std::map<std::string, double> first_;
};

// Picks the pair and returns with the frame of the second pick just run.
void pick_pair(ForgeWorld& w, gunType gun, elementType element) {
  w.start();
  w.click(w.gun(gun));
  // The second pick is a press and a single frame, so the clock still stands at the pick when the
  // caller builds its Timeline.
  w.input().press(w.screen_of(w.element(element)));
  w.frame();
  ASSERT_EQ(w.controller->m_ForgeCount, 2);
}

TEST(ForgeCo, FollowsItsTimelineAtSixtyFramesASecond) {
  ForgeWorld w({.level = 1, .core_level = 1});
  pick_pair(w, gunType::Rifle, elementType::Heart);
  Timeline tl(w);
  tl.run(7, ForgeWorld::kFrame);

  // Seconds after the second pick. The slide takes about 0.33 s (0.5 to 0.83), the reveal follows
  // 0.2 s later and the growth takes another 0.2 s. The camera starts as the growth ends, the fade
  // 4 s after that, and white is reached in 0.25 s. The spark runs beside all this for 1 s, from
  // 0.6 to 1.6, and so outlasts the growth.
  const std::pair<const char*, double> expected[] = {
      {"players on", 0},       {"players off", 0.5},  {"spark on", 0.6},    {"slid to x = 0", 0.83},
      {"reveal", 1.03},        {"full size", 1.23},   {"camera plays", 1.23}, {"spark off", 1.6},
      {"fade starts", 5.23},   {"white", 5.48},       {"arena requested", 5.48},
  };
  for (const auto& [what, when] : expected) {
    ASSERT_TRUE(tl.at(what)) << what << " never happened";
    EXPECT_NEAR(*tl.at(what), when, 0.04) << what;  // within two frames
  }
  EXPECT_EQ(w.scenes_loaded, std::vector<int>{2});
}

// A frame of 0.4 s is longer than both the slide (about 0.33 s) and the growth (0.2 s), so each
// must stop exactly at its end instead of overshooting.
TEST(ForgeCo, FramesLongerThanTheSlideAndTheGrowthFinishEachInOneStepExactly) {
  ForgeWorld w({.level = 3});
  pick_pair(w, gunType::Pistol, elementType::Pinata);
  ff::SceneObject& gun = w.gun(gunType::Pistol);
  ff::SceneObject& element = w.element(elementType::Pinata);
  const ff::Vec3 gun_at = w.selected[0]->transform().position();  // the items' parent sits at the origin
  const ff::Vec3 element_at = w.selected[1]->transform().position();
  ff::SceneObject& forged = w.forged(3);
  const ff::Vec3 full = forged.transform().local_scale();

  bool slid = false, shown = false;
  // At most 20 frames, or 8 s of game time, so a show that never slides or reveals fails below
  // instead of looping forever.
  for (int i = 0; i < 20 && !(slid && shown); ++i) {
    w.frame(0.4f);
    // The players go off as the slide begins, which makes this the first frame in which the items
    // may move.
    if (!slid && !gun.get_component<ff::AnimationPlayer>()->enabled()) {
      // The frame the slide started is also the frame it ended.
      slid = true;
      EXPECT_EQ(gun.transform().local_position().x, 0.0f);
      EXPECT_EQ(element.transform().local_position().x, 0.0f);
      EXPECT_NEAR(gun.transform().local_position().y, gun_at.y, 1e-5f);
      EXPECT_NEAR(element.transform().local_position().z, element_at.z, 1e-5f);
    }
    if (!shown && forged.active_self()) {
      shown = true;
      EXPECT_EQ(forged.transform().local_scale(), full);
    }
  }
  EXPECT_TRUE(slid && shown);
  // Long enough for the 4 s wait and the fade. The fade needs only 0.25 s, less than one of these
  // frames, so a single step can carry alpha past 1.
  w.run_seconds(6, 0.4f);
  EXPECT_GT(w.controller->white->get_color().a, 1.0f);  // the last fade step may pass 1
}

TEST(ForgeCo, WithoutAGameCoreTheScreenEndsWhiteAndTheForgeStays) {
  ForgeWorld w({.level = 1});
  pick_pair(w, gunType::Rifle, elementType::Heart);
  // Runs well past 5.48 s, when the arena is requested if there is a game core.
  w.run_seconds(8);
  EXPECT_GE(w.controller->white->get_color().a, 1.0f);
  EXPECT_TRUE(w.scenes_loaded.empty());
  EXPECT_EQ(w.engine.sequence_count(), 0u);  // both shows ended
  EXPECT_TRUE(w.forged(0).active_self());
  EXPECT_FALSE(w.controller->m_ForgeEffect->active_self());
}

// --- the plainer show ---

struct PlainCase {
  const char* name;
  bool with_shake_and_spark;
};
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainForge : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainForge, SlidesShowsTheForgedGunAndGrowsIt) {
  ForgeWorld w({.level = 4});
  w.start();
  GameController& g = *w.controller;
  ff::CameraShake& shake = w.camera->add_component<ff::CameraShake>();
  g.camerashake = GetParam().with_shake_and_spark ? &shake : nullptr;
  if (!GetParam().with_shake_and_spark) g.m_ForgeEffect.reset();
  ff::SceneObject& gun = w.gun(gunType::Pistol);
  ff::SceneObject& element = w.element(elementType::Soap);
  // No clicks here: the two items and the number are set by hand, as two picks would leave them. 4
  // is the number of Pistol with Soap.
  g.m_tempForgeObj1 = gun;
  g.m_tempForgeObj2 = element;
  g.m_CheckCombNum = 4;

  g.start_sequence(g.Forge());
  w.run_seconds(1.1);
  EXPECT_EQ(gun.transform().local_position().x, 0.0f);
  EXPECT_FALSE(gun.active_self());
  EXPECT_FALSE(element.active_self());
  EXPECT_EQ(shake.is_playing(), GetParam().with_shake_and_spark);
  const double grow_from = GetParam().with_shake_and_spark ? 2.0 : 1.0;  // the spark holds it for 1 s
  // Adds 1 s with the spark and nothing without it, so the checks fall at 2.1 s or 1.1 s. Either
  // way that is about 0.1 s into the growth, when the gun shows but is still below 1.5.
  w.run_seconds(grow_from - 1.0);
  ff::SceneObject& forged = w.forged(4);
  ASSERT_TRUE(forged.active_self());
  EXPECT_EQ(forged.transform().position(), g.m_ForgedObjPos->transform().position());
  EXPECT_LT(forged.transform().local_scale().x, 1.5f);
  w.run_seconds(1);
  EXPECT_EQ(forged.transform().local_scale(), (ff::Vec3{1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(w.engine.sequence_count(), 0u);
  // No badge, no fade, no scene change.
  EXPECT_FALSE(g.ForgedUI[4]->active_self());
  EXPECT_EQ(g.white->get_color().a, 0.0f);
  EXPECT_TRUE(w.scenes_loaded.empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, PlainForge,
                         ::testing::Values(PlainCase{"with_shake_and_spark", true}, PlainCase{"without", false}));

TEST(TestScene, OpensTheArenaByItsName) {
  ForgeWorld w;
  w.start();
  w.controller->TestScene();
  w.frame();
  EXPECT_EQ(w.scenes_loaded, std::vector<int>{2});
}

}  // namespace
}  // namespace game::test
