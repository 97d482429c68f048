// The level layout at start-up: which guns and elements show, in which slots, and that the
// rest of the catalogue is hidden whatever its state in the scene.
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <vector>
#include "tests/forge/forge_fixture.h"

namespace game::test {
namespace {

using G = gunType;
using E = elementType;

struct LayoutCase {
  int32_t designer_level;
  // Empty means that the scene has no game core and the designer's level counts.
  std::optional<int32_t> core_level;
  std::vector<G> guns;      // by gun slot
  std::vector<E> elements;  // by element slot
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << "designer level " << c.designer_level;
  if (c.core_level) *os << ", game core level " << *c.core_level;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, ShowsTheRowsItemsAtTheirSlotsAndHidesTheRest) {
  const LayoutCase& c = GetParam();
  ForgeWorld w({.level = c.designer_level, .core_level = c.core_level});
  w.start();

  // Goes through the whole catalogue, not just the row, so an item that should be hidden but still
  // shows is caught.
  for (int32_t g = 0; g < GameController::kGunTypeCount; ++g) {
    const auto at = std::find(c.guns.begin(), c.guns.end(), static_cast<G>(g));
    ff::SceneObject& item = w.gun(static_cast<G>(g));
    SCOPED_TRACE(item.name());
    ASSERT_EQ(item.active_self(), at != c.guns.end());
    if (at != c.guns.end()) {
      // The place in the case's list is the slot number: the first gun belongs at slot 0 and the
      // second at slot 1.
      EXPECT_EQ(item.transform().position(), w.slots[static_cast<size_t>(at - c.guns.begin())]->transform().position());
    }
    // The disabled versions stay hidden at start-up, even for items the row leaves out; they
    // appear only when a pick replaces something.
    EXPECT_FALSE(w.disabled_gun(static_cast<G>(g)).active_self());
  }
  for (int32_t e = 0; e < GameController::kElementTypeCount; ++e) {
    const auto at = std::find(c.elements.begin(), c.elements.end(), static_cast<E>(e));
    ff::SceneObject& item = w.element(static_cast<E>(e));
    SCOPED_TRACE(item.name());
    ASSERT_EQ(item.active_self(), at != c.elements.end());
    if (at != c.elements.end()) {
      // Element slots follow the two gun slots. At level 3 the Pinata is third in the list, index
      // 2, so it belongs at slot 4.
      EXPECT_EQ(item.transform().position(), w.slots[2 + static_cast<size_t>(at - c.elements.begin())]->transform().position());
    }
    EXPECT_FALSE(w.disabled_element(static_cast<E>(e)).active_self());
  }
  for (int32_t n = 0; n < GameController::kForgedGunCount; ++n) EXPECT_FALSE(w.forged(n).active_self()) << n;
  // The rest of the scene keeps its state: anchors shown, effects and badges hidden, overlay on.
  for (ff::SceneObject* s : w.slots) EXPECT_TRUE(s->active_self());
  EXPECT_FALSE(w.controller->Plus->active_self());
  EXPECT_TRUE(w.white->active_self());
  // The level number is kept even when it has no row: designer level 4 with core level 11 gives 11
  // and an empty layout.
  EXPECT_EQ(w.controller->m_CurrentLevelNum, c.core_level.value_or(c.designer_level));
}

// Every item starts active in the fixture, so "hidden" below is the start-up's doing.
INSTANTIATE_TEST_SUITE_P(
    AllRows, Layout,
    ::testing::Values(
        LayoutCase{1, {}, {G::Rifle}, {E::Heart}},
        LayoutCase{2, {}, {G::Rifle}, {E::Gum, E::Chip}},
        LayoutCase{3, {}, {G::Rifle, G::Pistol}, {E::Gum, E::Chip, E::Pinata}},
        LayoutCase{4, {}, {G::Shotgun, G::Pistol}, {E::Soap, E::Fish, E::Pinata}},
        LayoutCase{5, {}, {G::Rifle, G::Shotgun}, {E::Coin, E::Candy, E::Heart}},
        LayoutCase{6, {}, {G::Pistol, G::Shotgun}, {E::Pinata, E::Soap, E::Fish}},
        LayoutCase{7, {}, {G::Rifle, G::Shotgun}, {E::Heart, E::Coin, E::Candy}},
        LayoutCase{8, {}, {G::Pistol, G::Shotgun}, {E::Soap, E::Fish, E::Coin}},
        LayoutCase{9, {}, {G::Rifle, G::Pistol}, {E::Gum, E::Chip, E::Pinata}},
        LayoutCase{10, {}, {G::Pistol, G::Shotgun}, {E::Soap, E::Fish, E::Candy}},
        LayoutCase{0, {}, {}, {}},
        LayoutCase{11, {}, {}, {}},
        LayoutCase{-3, {}, {}, {}},
        // With a game core its level wins over the designer's.
        LayoutCase{1, 5, {G::Rifle, G::Shotgun}, {E::Coin, E::Candy, E::Heart}},
        LayoutCase{4, 11, {}, {}}));

// Checks the table itself, without a scene. Each element in a row needs its own gun in the same
// row, or picking that element would leave no gun to forge it with.
TEST(Layout, EveryRowOffersAForgeablePair) {
  for (int32_t level = 1; level <= 10; ++level) {
    const GameController::LevelLayout* row = GameController::layout_for(level);
    ASSERT_NE(row, nullptr) << level;
    for (const auto& e : row->elements) {
      // A row may fill fewer element slots than it has, as level 1 does with its single Heart;
      // unfilled ones are skipped.
      if (!e) continue;
      const bool family_shown = std::find(row->guns.begin(), row->guns.end(), family_of(*e)) != row->guns.end();
      EXPECT_TRUE(family_shown) << "level " << level << ": " << element_name(*e);
    }
  }
}

// The anchors stay active on a level without a row, so the test clicks at each of their places.
// None of them may count as a pick or cause a write of the number.
TEST(Layout, ALevelWithoutARowLeavesNothingToPick) {
  ForgeWorld w({.level = 11});
  w.start();
  for (ff::SceneObject* s : w.slots) w.click(*s);
  EXPECT_EQ(w.controller->m_ForgeCount, 0);
  EXPECT_TRUE(w.gun_num_writes().empty());
}

}  // namespace
}  // namespace game::test
