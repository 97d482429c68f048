/*
 * Ties the enumerators of guns and elements to the tags of their scene objects, and each element
 * to its gun family and forged-gun number. Constant arrays indexed by enumerator value hold these
 * facts: lookups by value throw when out of range, lookups by text return an empty optional.
 * validate_catalogue holds a controller against the same arrays, entry by entry for the item lists
 * and only for being set elsewhere, and carries on after a problem so that one load reports them
 * together.
 */
#include "forge/forge_catalogue.h"

#include <array>
#include <string>
#include "forge/obj_movement.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/fx/animation_player.h"
#include "platform/physics/collider.h"

namespace game {
namespace {

// The position is the enumerator's value: gun_from_tag casts the found index straight back to
// gunType, so both orders must change together.
constexpr std::array<std::string_view, GameController::kGunTypeCount> kGunNames = {"Rifle", "Pistol", "Shotgun"};
constexpr std::array<std::string_view, GameController::kElementTypeCount> kElementNames = {
    "Heart", "Gum", "Chip", "Pinata", "Soap", "Fish", "Coin", "Candy"};

// An element belongs to one family only, so the element alone decides the forged gun and no table
// of pairs is needed.
struct ElementFacts {
  gunType family;
  // Indexes m_ForgedGunPrefabs, ForgedUI and m_ForgeEffect2 alike; the values are distinct and
  // stay within 0..7.
  int32_t forged_number;
};
// By elementType value.
constexpr std::array<ElementFacts, GameController::kElementTypeCount> kElementFacts = {{
    {gunType::Rifle, 0},    // Heart
    {gunType::Rifle, 1},    // Gum
    {gunType::Rifle, 2},    // Chip
    {gunType::Pistol, 3},   // Pinata
    {gunType::Pistol, 4},   // Soap
    {gunType::Shotgun, 5},  // Fish
    {gunType::Shotgun, 7},  // Coin
    {gunType::Shotgun, 6},  // Candy
}};

// A negative value wraps to a huge index, which the at() calls below reject with
// std::out_of_range.
size_t index_of(elementType e) { return static_cast<size_t>(e); }

std::string at(const char* list, size_t i) { return std::string(list) + "/" + std::to_string(i); }

// Each list index must hold the item tagged with that enumerator's name, pickable, with the
// components a pick and the show use; and its disabled version must not be pickable.
template <class Names>
void validate_items(const std::vector<ff::ObjectRef>& items, const char* items_name,
                    const std::vector<ff::ObjectRef>& disabled, const char* disabled_name, const Names& names,
                    ff::Validation& v) {
  // Stops at the shorter of the two, so a list that is too short goes unreported here; the minimum
  // length set in GameController::describe covers that.
  for (size_t i = 0; i < names.size() && i < items.size(); ++i) {
    const ff::SceneObject* item = items[i].get();
    if (!item) {
      v.error(at(items_name, i), "Missing: this entry must be the pickable item tagged \"" + std::string(names[i]) + "\".");
      continue;
    }
    // A wrong tag does not end the checks of this entry, so its missing components are reported in
    // the same pass.
    if (item->tag() != names[i]) {
      v.error(at(items_name, i), "The item \"" + item->path() + "\" is tagged \"" + item->tag() + "\", but this entry must be the item tagged \"" +
                                     std::string(names[i]) + "\" (the lists are ordered by the enumeration).");
    }
    if (!item->get_component<ff::Collider>())
      v.error(at(items_name, i), "The item \"" + item->path() + "\" needs a collider, or the pick ray can never hit it.");
    if (!item->get_component<ObjMovement>())
      v.error(at(items_name, i), "The item \"" + item->path() + "\" needs an ObjMovement component (its display swing, stopped by a pick).");
    if (!item->get_component<ff::AnimationPlayer>())
      v.error(at(items_name, i), "The item \"" + item->path() + "\" needs an animation player (played by the forging show).");
  }
  // Replacing an item uses its own index in the disabled list, and a pick throws when that list is
  // the shorter one.
  if (disabled.size() < items.size())
    v.error(disabled_name, std::string("Needs at least as many entries as ") + items_name + " (" + std::to_string(items.size()) + "), has " +
                               std::to_string(disabled.size()) + ".");
  // Walks past the end of the items too: a surplus empty entry is ignored, but a surplus object
  // must still not be pickable.
  for (size_t i = 0; i < disabled.size(); ++i) {
    const ff::SceneObject* d = disabled[i].get();
    if (!d) {
      if (i < items.size()) v.error(at(disabled_name, i), std::string("Missing: the disabled version of ") + at(items_name, i) + ".");
      continue;
    }
    const ff::Collider* c = d->get_component<ff::Collider>();
    // A disabled version takes over its item's position, where the pick ray could meet it; with
    // both a pickable tag and an enabled collider it would count as a pick.
    if (is_pickable_tag(d->tag()) && c && c->enabled())
      v.error(at(disabled_name, i), "The disabled version \"" + d->path() + "\" is pickable (tag \"" + d->tag() +
                                        "\" and a collider): give it another tag or no collider.");
  }
}

void require_entries(const std::vector<ff::ObjectRef>& list, const char* name, ff::Validation& v) {
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i]) v.error(at(name, i), "Missing: every entry of this list is used by the forge.");
}

void require(bool set, const char* name, const char* why, ff::Validation& v) {
  if (!set) v.error(name, std::string("Missing: ") + why);
}

}  // namespace

std::string_view gun_name(gunType gun) { return kGunNames.at(static_cast<size_t>(gun)); }
std::string_view element_name(elementType element) { return kElementNames.at(index_of(element)); }

// The whole text must match: "Pistol" is found at index 1 and becomes gunType::Pistol, while
// "pistol" gives none.
std::optional<gunType> gun_from_tag(std::string_view tag) {
  for (size_t i = 0; i < kGunNames.size(); ++i)
    if (kGunNames[i] == tag) return static_cast<gunType>(i);
  return std::nullopt;
}

std::optional<elementType> element_from_tag(std::string_view tag) {
  for (size_t i = 0; i < kElementNames.size(); ++i)
    if (kElementNames[i] == tag) return static_cast<elementType>(i);
  return std::nullopt;
}

// Tests whether an optional holds a value, not the value itself, so Rifle and Heart count although
// both are 0.
bool is_pickable_tag(std::string_view tag) { return gun_from_tag(tag) || element_from_tag(tag); }

gunType family_of(elementType element) { return kElementFacts.at(index_of(element)).family; }
int32_t forged_gun_number(elementType element) { return kElementFacts.at(index_of(element)).forged_number; }

// camerashake is left out because Forge tests it before use; camAnim and white are dereferenced by
// ForgeCo without a test.
void validate_catalogue(const GameController& c, ff::Validation& v) {
  validate_items(c.m_GunPrefabs, "m_GunPrefabs", c.m_DisableGunPrefabs, "m_DisableGunPrefabs", kGunNames, v);
  validate_items(c.m_ElementPrefabs, "m_ElementPrefabs", c.m_DisableElementPrefabs, "m_DisableElementPrefabs", kElementNames, v);
  require_entries(c.m_ForgedGunPrefabs, "m_ForgedGunPrefabs", v);
  require_entries(c.m_InitObjPos, "m_InitObjPos", v);
  require_entries(c.m_SelectedObjPos, "m_SelectedObjPos", v);
  require_entries(c.m_ForgeEffect2, "m_ForgeEffect2", v);
  require_entries(c.GunUI, "GunUI", v);
  require_entries(c.ElementUI, "ElementUI", v);
  require_entries(c.ForgedUI, "ForgedUI", v);
  require(static_cast<bool>(c.m_ForgedObjPos), "m_ForgedObjPos", "the anchor where the forged gun is shown.", v);
  require(static_cast<bool>(c.m_ForgeEffect), "m_ForgeEffect", "the spark effect of the forging show.", v);
  require(static_cast<bool>(c.m_ForgeEffectGlow), "m_ForgeEffectGlow", "the glow shown with the forged gun.", v);
  require(static_cast<bool>(c.camAnim), "camAnim", "the camera's animation player, played once the forged gun is shown.", v);
  require(static_cast<bool>(c.white), "white", "the full-screen white image faded in before the arena loads.", v);
  require(static_cast<bool>(c.Plus), "Plus", "the plus badge shown between the picked badges.", v);
}

}  // namespace game
