// The facts of the forge's catalogue in one place: the names of the gun and element
// enumerators (which are also the pickable items' tags), the gun families, the forged-gun
// number of each pair, and the load-time check of a controller's catalogue.
//
// Tags are compared as exact, case-sensitive text. Pitfall: the forged-gun numbers of Coin and
// Candy are 7 and 6, the reverse of their elementType values (Coin 6, Candy 7); always go
// through forged_gun_number, never through the element's value.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include "forge/game_controller.h"

namespace ff {
class SceneObject;
class Validation;
}  // namespace ff

namespace game {

using gunType = GameController::gunType;
using elementType = GameController::elementType;

std::string_view gun_name(gunType gun);              // "Rifle", "Pistol", "Shotgun"
std::string_view element_name(elementType element);  // "Heart" ... "Candy"
// The enumerator of exactly that name, or none.
std::optional<gunType> gun_from_tag(std::string_view tag);
std::optional<elementType> element_from_tag(std::string_view tag);
// True for the eleven tags of pickable items.
bool is_pickable_tag(std::string_view tag);

// The gun whose family the element belongs to.
gunType family_of(elementType element);
// The forged-gun number 0..7 of the pair made with `element` (the gun follows from it).
int32_t forged_gun_number(elementType element);

// The load-time check of a controller: list lengths, the arrangement of the item lists, the
// disabled versions not being pickable, the components each pickable item needs, and the
// references the forging show uses without a test. Each problem names the list and index.
void validate_catalogue(const GameController& controller, ff::Validation& v);

}  // namespace game
