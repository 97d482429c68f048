// Picking: which presses pick, what a pick does to the item and its badge, which items the
// replacement rules leave pickable, and when the forge starts.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "tests/forge/forge_fixture.h"

namespace game::test {
namespace {

// Tries the guns first, then the elements. The tag must belong to one of the two, since the
// element result is dereferenced without a check.
ff::SceneObject& item_tagged(ForgeWorld& w, const std::string& tag) {
  if (auto g = gun_from_tag(tag)) return w.gun(*g);
  return w.element(*element_from_tag(tag));
}

// A press needs an active item with an enabled collider. This covers both ways out of play: a
// picked item stays visible but loses its collider, while a replaced one is switched off.
bool pickable(ff::SceneObject& item) {
  const ff::Collider* c = item.get_component<ff::Collider>();
  return item.active_in_hierarchy() && c && c->enabled();
}

const std::vector<std::string> kAllTags = {"Rifle", "Pistol", "Shotgun", "Heart", "Gum", "Chip",
                                           "Pinata", "Soap", "Fish", "Coin", "Candy"};

// --- what a run of presses leaves behind ---

struct PickCase {
  const char* name;
  int32_t level;
  std::vector<std::string> presses;     // item tags at their current screen position; "" = empty space
  int32_t picks;                        // m_ForgeCount afterwards
  // Compared against all eleven tags, so items that the level does not show must be unpickable as
  // well.
  std::set<std::string> still_pickable;  // the level's items that a press can still pick
  std::set<std::string> replaced;       // items shown by their disabled versions
  bool forge_started;
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class Picking : public ::testing::TestWithParam<PickCase> {};

TEST_P(Picking, LeavesTheRightItemsPickable) {
  const PickCase& c = GetParam();
  ForgeWorld w({.level = c.level});
  w.start();
  // Recorded before the first press, because a disabled version must appear exactly where its item
  // stood when the level opened.
  std::map<std::string, ff::Vec3> shown_at;
  for (const std::string& tag : kAllTags) shown_at[tag] = item_tagged(w, tag).transform().position();

  // Each press is aimed at the item's present place, so a second press on a picked item goes to
  // its selected slot, not to the slot it left.
  for (const std::string& press : c.presses) {
    if (press.empty()) w.click(w.empty_space());
    else w.click(item_tagged(w, press));
  }

  EXPECT_EQ(w.controller->m_ForgeCount, c.picks);
  for (const std::string& tag : kAllTags) {
    SCOPED_TRACE(tag);
    ff::SceneObject& item = item_tagged(w, tag);
    EXPECT_EQ(pickable(item), c.still_pickable.count(tag) == 1);
    ff::SceneObject& stand_in = gun_from_tag(tag) ? w.disabled_gun(*gun_from_tag(tag)) : w.disabled_element(*element_from_tag(tag));
    EXPECT_EQ(stand_in.active_self(), c.replaced.count(tag) == 1);
    if (c.replaced.count(tag)) {
      EXPECT_FALSE(item.active_self());
      EXPECT_EQ(stand_in.transform().position(), shown_at[tag]);
    }
  }
  // The show's first step switches the picked items' animation players on.
  EXPECT_EQ(w.engine.sequence_count() > 0, c.forge_started);
}

// A pick replaces the other items of its own kind and those of the other kind that do not go with
// it. At level 6 the Soap keeps the Pistol and replaces the Shotgun and Fish, but also the Pinata:
// that goes with the Pistol too, yet only one element may be picked. At level 1 nothing is left
// over, so nothing is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, Picking,
    ::testing::Values(
        PickCase{"level3_pistol_first", 3, {"Pistol"}, 1, {"Pinata"}, {"Rifle", "Gum", "Chip"}, false},
        PickCase{"level3_pinata_first", 3, {"Pinata"}, 1, {"Pistol"}, {"Rifle", "Gum", "Chip"}, false},
        PickCase{"level1_rifle_first_replaces_nothing", 1, {"Rifle"}, 1, {"Heart"}, {}, false},
        PickCase{"level1_heart_first_replaces_nothing", 1, {"Heart"}, 1, {"Rifle"}, {}, false},
        PickCase{"level5_rifle_keeps_only_the_heart", 5, {"Rifle"}, 1, {"Heart"}, {"Shotgun", "Coin", "Candy"}, false},
        PickCase{"level6_soap_keeps_the_pistol", 6, {"Soap"}, 1, {"Pistol"}, {"Shotgun", "Pinata", "Fish"}, false},
        PickCase{"empty_space_is_no_pick", 3, {""}, 0, {"Rifle", "Pistol", "Gum", "Chip", "Pinata"}, {}, false},
        PickCase{"a_picked_item_cannot_be_picked_again", 3, {"Pistol", "Pistol"}, 1, {"Pinata"}, {"Rifle", "Gum", "Chip"}, false},
        PickCase{"a_disabled_version_cannot_be_picked", 3, {"Pistol", "Rifle", "Gum"}, 1, {"Pinata"}, {"Rifle", "Gum", "Chip"}, false},
        PickCase{"gun_then_element_starts_the_forge", 3, {"Pistol", "Pinata"}, 2, {}, {"Rifle", "Gum", "Chip"}, true},
        PickCase{"element_then_gun_starts_the_forge", 3, {"Pinata", "Pistol"}, 2, {}, {"Rifle", "Gum", "Chip"}, true},
        PickCase{"an_empty_press_between_picks_does_not_count", 1, {"Rifle", "", "Heart"}, 2, {}, {}, true},
        PickCase{"no_pick_after_the_second", 4, {"Shotgun", "Fish", "Pistol", "Soap"}, 2, {}, {"Pistol", "Soap", "Pinata"}, true}));

// --- the pick itself ---

struct SingleCase {
  const char* tag;
  bool is_gun;
};
void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.tag; }

class OnePick : public ::testing::TestWithParam<SingleCase> {};

// Level 3 shows both the Pistol and the Pinata, which go together, so one test body serves for a
// gun and for an element.
TEST_P(OnePick, MovesTheItemToItsSelectedSlotStillAndLightsItsBadge) {
  const SingleCase& c = GetParam();
  ForgeWorld w({.level = 3});
  w.start();
  ff::SceneObject& item = item_tagged(w, c.tag);
  const ff::Vec3 shown_at = item.transform().position();
  w.run_seconds(0.5);  // let it swing away from zero
  // Guards the later check for zero angles: without a real swing first, that check would pass even
  // if the pick reset nothing.
  ASSERT_NE(item.transform().euler(), ff::Vec3{});

  w.click(item);

  GameController& g = *w.controller;
  // Selected slot 0 takes the gun and slot 1 the element, whichever is picked first.
  const ff::SceneObject& anchor = *w.selected[c.is_gun ? 0 : 1];
  EXPECT_EQ(c.is_gun ? g.m_SGun : g.m_SElement, c.tag);
  EXPECT_EQ(c.is_gun ? g.m_SElement : g.m_SGun, "");
  EXPECT_EQ((c.is_gun ? g.m_tempForgeObj1 : g.m_tempForgeObj2).get(), &item);
  // The place kept is the one the item had before the pick moved it.
  EXPECT_EQ(c.is_gun ? g.m_DisableGunPos : g.m_DisableElementPos, shown_at);
  EXPECT_EQ(item.transform().local_scale(), anchor.transform().local_scale());
  // With the collider off, another press on the item finds nothing to pick.
  EXPECT_FALSE(item.get_component<ff::Collider>()->enabled());
  EXPECT_FALSE(item.get_component<ObjMovement>()->rotateThisObject);
  EXPECT_TRUE(item.get_component<ObjMovement>()->PickedObj);
  EXPECT_TRUE(g.Plus->active_self());
  // Exactly one badge of the picked kind may light up; for an element pick the condition is false
  // for every gun, and the other way round.
  for (int32_t i = 0; i < GameController::kGunTypeCount; ++i)
    EXPECT_EQ(g.GunUI[static_cast<size_t>(i)]->active_self(), c.is_gun && gun_name(static_cast<gunType>(i)) == c.tag) << i;
  for (int32_t i = 0; i < GameController::kElementTypeCount; ++i)
    EXPECT_EQ(g.ElementUI[static_cast<size_t>(i)]->active_self(), !c.is_gun && element_name(static_cast<elementType>(i)) == c.tag) << i;

  // It stays put and square while the other kind's item swings on.
  ff::SceneObject& other = item_tagged(w, c.is_gun ? "Pinata" : "Pistol");
  // The other item goes with the picked one, so it is not replaced and its swing can be watched.
  const ff::Vec3 other_before = other.transform().euler();
  w.run_seconds(0.5);
  EXPECT_EQ(item.transform().position(), anchor.transform().position());
  EXPECT_EQ(item.transform().euler(), ff::Vec3{});
  EXPECT_NE(other.transform().euler(), other_before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OnePick, ::testing::Values(SingleCase{"Pistol", true}, SingleCase{"Pinata", false}));

// Uses a press and one frame for the second pick, so the count, both animation players and the two
// sequences must all be there with no further frame.
TEST(Picking, TheForgeStartsInTheFrameOfTheSecondPick) {
  ForgeWorld w({.level = 3});
  w.start();
  w.click(w.gun(gunType::Pistol));
  ff::SceneObject& pinata = w.element(elementType::Pinata);
  w.input().press(w.screen_of(pinata));
  w.frame();
  EXPECT_EQ(w.controller->m_ForgeCount, 2);
  EXPECT_TRUE(w.gun(gunType::Pistol).get_component<ff::AnimationPlayer>()->enabled());
  EXPECT_TRUE(pinata.get_component<ff::AnimationPlayer>()->enabled());
  EXPECT_EQ(w.engine.sequence_count(), 2u);  // the show and its spark
}

// --- which pointer input picks ---

struct RouteCase {
  const char* name;
  ff::Platform platform;
  // Gets the screen points of the item and of empty space, and runs its own frames, so that press,
  // move and release can fall in separate ones.
  std::function<void(ForgeWorld&, ff::Vec2 item, ff::Vec2 empty)> gesture;
  bool picks;
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

using ff::InputEvent;
using ff::TouchPhase;

// One event to a frame, so each touch phase is seen by a frame of its own.
void touch(ForgeWorld& w, int32_t id, TouchPhase phase, ff::Vec2 at) {
  w.input().push(InputEvent::touch(id, phase, at));
  w.frame();
}
void mouse(ForgeWorld& w, bool down, ff::Vec2 at) {
  // The move is pushed before the button, so that the button changes with the pointer already at
  // the new point.
  w.input().push(InputEvent::mouse_move(at));
  w.input().push(InputEvent::mouse_button(0, down));
  w.frame();
}

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, OnlyTheStartOfTheRightPointerPicks) {
  const RouteCase& c = GetParam();
  ForgeWorld w({.level = 1});
  // The platform is set before the start, so that the whole run sees the same one.
  w.input().set_platform(c.platform);
  w.start();
  // The item's screen point is worked out only after the start, when the layout has put the item
  // at its slot.
  c.gesture(w, w.screen_of(w.gun(gunType::Rifle)), w.empty_space());
  // One more frame, so that a pick made late by the gesture's last event would show up too.
  w.frame();
  EXPECT_EQ(w.controller->m_ForgeCount, c.picks ? 1 : 0);
  EXPECT_EQ(w.controller->m_SGun, c.picks ? "Rifle" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, Routing,
    ::testing::Values(
        RouteCase{"desktop_mouse_press", ff::Platform::Desktop, [](ForgeWorld& w, ff::Vec2 at, ff::Vec2) { mouse(w, true, at); }, true},
        RouteCase{"desktop_mouse_release_over_the_item", ff::Platform::Desktop,
                  [](ForgeWorld& w, ff::Vec2 at, ff::Vec2 empty) {
                    // The button goes down over empty space and up over the item. Only the press
                    // may pick, and it hit nothing.
                    mouse(w, true, empty);
                    w.input().push(InputEvent::mouse_move(at));
                    w.frame();
                    mouse(w, false, at);
                  },
                  false},
        RouteCase{"desktop_ignores_touches", ff::Platform::Desktop, [](ForgeWorld& w, ff::Vec2 at, ff::Vec2) { touch(w, 0, TouchPhase::Began, at); }, false},
        RouteCase{"android_touch_begins", ff::Platform::Android, [](ForgeWorld& w, ff::Vec2 at, ff::Vec2) { touch(w, 0, TouchPhase::Began, at); }, true},
        RouteCase{"ios_touch_begins", ff::Platform::IOS, [](ForgeWorld& w, ff::Vec2 at, ff::Vec2) { touch(w, 0, TouchPhase::Began, at); }, true},
        RouteCase{"windows_phone_touch_begins", ff::Platform::WindowsPhone,
                  [](ForgeWorld& w, ff::Vec2 at, ff::Vec2) { touch(w, 0, TouchPhase::Began, at); }, true},
        RouteCase{"phone_ignores_the_mouse", ff::Platform::Android, [](ForgeWorld& w, ff::Vec2 at, ff::Vec2) { mouse(w, true, at); }, false},
        RouteCase{"touch_moves_onto_the_item_and_ends", ff::Platform::Android,
                  [](ForgeWorld& w, ff::Vec2 at, ff::Vec2 empty) {
                    // The finger lands on empty space and is then dragged to the item; neither the
                    // move nor the lift may pick.
                    touch(w, 0, TouchPhase::Began, empty);
                    touch(w, 0, TouchPhase::Moved, at);
                    touch(w, 0, TouchPhase::Ended, at);
                  },
                  false},
        RouteCase{"touch_cancelled_over_the_item", ff::Platform::Android,
                  [](ForgeWorld& w, ff::Vec2 at, ff::Vec2 empty) {
                    touch(w, 0, TouchPhase::Began, empty);
                    touch(w, 0, TouchPhase::Moved, at);
                    touch(w, 0, TouchPhase::Canceled, at);
                  },
                  false},
        RouteCase{"second_finger_while_the_first_is_held", ff::Platform::Android,
                  [](ForgeWorld& w, ff::Vec2 at, ff::Vec2 empty) {
                    // The finger with id 1 does begin on the item, but finger 0 is still down. A
                    // begin is therefore not enough: it must come from the first finger.
                    touch(w, 0, TouchPhase::Began, empty);
                    touch(w, 1, TouchPhase::Began, at);
                    touch(w, 1, TouchPhase::Ended, at);
                  },
                  false}));

}  // namespace
}  // namespace game::test
