/*
 * Plays one forge visit in steps, through repeated calls to act. The first call past the opening
 * pause chooses a pair by dice and taps one of the two items. Later calls wait out a delay, then
 * compare the forge's pick count with the one saved at the last tap: a higher count moves on to
 * the second item, an unchanged one leads to another tap until the attempts run out. An empty
 * order_ means nothing is chosen yet, and nothing here clears it, so one object serves one visit.
 */
#include "app/headless/autoplay_forge.h"

#include "app/headless/screen_position.h"
#include "forge/forge_catalogue.h"
#include "forge/game_controller.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"

namespace ff::app {

namespace {

// A person's pace: a look at the forge before the first touch, then a moment between touches.
constexpr double kFirstLook = 0.6;   // seconds after the forge opens
constexpr double kBetweenPresses = 0.5;
constexpr int kPressAttempts = 3;

struct Pair {
  ObjectRef gun, element;
};

// A reference that no longer resolves counts as not shown, so callers may dereference an item that
// passed.
bool shown(const ObjectRef& item) {
  const SceneObject* o = item.get();
  return o && o->active_in_hierarchy();
}

// Every gun on show with every shown element of its family, in catalogue order.
std::vector<Pair> forgeable_pairs(const game::GameController& forge) {
  std::vector<Pair> pairs;
  for (const ObjectRef& gun : forge.m_GunPrefabs) {
    if (!shown(gun)) continue;
    auto gun_kind = game::gun_from_tag(gun->tag());
    if (!gun_kind) continue;
    for (const ObjectRef& element : forge.m_ElementPrefabs) {
      if (!shown(element)) continue;
      auto element_kind = game::element_from_tag(element->tag());
      if (element_kind && game::family_of(*element_kind) == *gun_kind) pairs.push_back({gun, element});
    }
  }
  return pairs;
}

}  // namespace

void ForgeHand::act(Engine& engine, game::GameController& forge, Hand& hand, Dice& dice, double now, double opened) {
  if (order_.empty()) {
    if (now < opened + kFirstLook) return;
    std::vector<Pair> pairs = forgeable_pairs(forge);
    if (pairs.empty())
      throw AutoplayError("the forge (level " + std::to_string(forge.m_CurrentLevelNum) +
                          ") shows no gun with an element of its family to pick");
    // Two draws are made per visit, first the pair and then the order of touch. Adding, dropping
    // or swapping a draw changes every later choice for the same seed.
    const Pair& pair = pairs[dice.below(static_cast<uint32_t>(pairs.size()))];
    choice_ = pair.gun->tag() + " + " + pair.element->tag();
    order_ = dice.below(2) == 0 ? std::vector<ObjectRef>{pair.gun, pair.element}
                                : std::vector<ObjectRef>{pair.element, pair.gun};
    log().info("autoplay", "forge level " + std::to_string(forge.m_CurrentLevelNum) + ": chose " + choice_ + " of " +
                               std::to_string(pairs.size()) + " pair" + (pairs.size() == 1 ? "" : "s"));
    press(engine, *order_[0], hand);
    picks_before_ = forge.m_ForgeCount;
    check_at_ = now + kBetweenPresses;
    return;
  }
  if (next_ >= order_.size() || now < check_at_) return;
  // With a forge opened at 10.0 and no pick registering, the taps come no earlier than 10.6, 11.1
  // and 11.6, and the error no earlier than 12.1. After a successful first pick the code falls
  // through and taps the second item in this same call.
  if (forge.m_ForgeCount > picks_before_) {
    ++next_;
    attempts_ = 0;
    if (next_ >= order_.size()) return;  // both picked: the forging show runs on its own
  } else if (attempts_ >= kPressAttempts) {
    const SceneObject* item = order_[next_].get();
    throw AutoplayError("pressing the " + (item ? item->tag() : std::string("picked item")) + " in the forge " +
                        std::to_string(kPressAttempts) + " times picked nothing (the forge's pick count stayed at " +
                        std::to_string(forge.m_ForgeCount) + ")");
  }
  const SceneObject* item = order_[next_].get();
  if (!item || !item->active_in_hierarchy())
    throw AutoplayError("the " + choice_ + " chosen in the forge went off screen before it was pressed");
  press(engine, *item, hand);
  picks_before_ = forge.m_ForgeCount;
  check_at_ = now + kBetweenPresses;
}

void ForgeHand::press(Engine& engine, const SceneObject& item, Hand& hand) {
  std::string why;
  auto at = screen_position_of(engine, item, why);
  if (!at) throw AutoplayError("cannot press the " + item.tag() + " in the forge: " + why);
  // Counted only once a screen position was found; an item without one throws above instead of
  // using up attempts.
  ++attempts_;
  log().info("autoplay", "forge: press " + item.tag() + " at " + point_text(*at));
  hand.tap(*at);
}

}  // namespace ff::app
