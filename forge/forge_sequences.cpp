// Forging: the forged-gun number written every frame, the forging show (ForgeCo with the spark
// of ForgeEffect beside it), the plainer show Forge and the scene jump TestScene.
//
// The show's durations are fixed here; the designer's m_time2* fields are not read.
#include <string>
#include "core/game_core.h"
#include "forge/forge_catalogue.h"
#include "forge/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"
#include "platform/fx/animation_player.h"
#include "platform/fx/camera_shake.h"
#include "platform/math/functions.h"
#include "platform/store/int_store.h"
#include "platform/ui/ui_image.h"

namespace game {
namespace {

constexpr float kCoMergeSeconds = 0.33f;      // ForgeCo's slide
constexpr float kCoGrowSeconds = 0.2f;        // ForgeCo's growth of the forged gun
constexpr float kPlainMergeSeconds = 1.0f;    // Forge's slide
constexpr float kPlainGrowSeconds = 1.0f;     // Forge's growth
constexpr const char* kGunWhat = "the picked gun";
constexpr const char* kElementWhat = "the picked element";

ff::Vec3 lerp(ff::Vec3 a, ff::Vec3 b, float s) {
  return {ff::lerp(a.x, b.x, s), ff::lerp(a.y, b.y, s), ff::lerp(a.z, b.z, s)};
}

ff::SceneObject& need(const ff::ObjectRef& ref, const std::string& what) {
  ff::SceneObject* o = ref.get();
  if (!o) throw ff::ContractError("The forging show needs " + what + ", which is empty or gone.");
  return *o;
}

ff::SceneObject& need_entry(std::vector<ff::ObjectRef>& list, int32_t index, const char* name) {
  return need(ff::checked_at(list, index, name), std::string(name) + "/" + std::to_string(index));
}

ff::AnimationPlayer& player_of(const ff::ObjectRef& item, const char* what) {
  ff::AnimationPlayer* p = need(item, what).get_component<ff::AnimationPlayer>();
  if (!p) throw ff::ContractError(std::string("The forging show needs an animation player on ") + what + " \"" + item->path() + "\".");
  return *p;
}

// Sliding both picked items to local x = 0, keeping their local y and z.
struct Slide {
  ff::Vec3 iPos1, iPos2, fPos1, fPos2;

  static Slide from(const ff::SceneObject& gun, const ff::SceneObject& element) {
    Slide s;
    s.iPos1 = gun.transform().local_position();
    s.iPos2 = element.transform().local_position();
    s.fPos1 = {0, s.iPos1.y, s.iPos1.z};
    s.fPos2 = {0, s.iPos2.y, s.iPos2.z};
    return s;
  }
  // s is the share of the way still to go: 1 at the start, 0 (or below) on the targets.
  void apply(ff::SceneObject& gun, ff::SceneObject& element, float s) const {
    gun.transform().set_local_position(lerp(fPos1, iPos1, s));
    element.transform().set_local_position(lerp(fPos2, iPos2, s));
  }
};

}  // namespace

void GameController::CheckCombinationGun() {
  if (!gun_from_tag(m_SGun)) return;  // nothing is stored until a gun is picked
  if (const std::optional<elementType> element = element_from_tag(m_SElement)) m_CheckCombNum = forged_gun_number(*element);
  engine().store().write(kGunNumKey, m_CheckCombNum);
}

ff::Sequence GameController::ForgeCo() {
  // 1. The picked items play their animation for half a second.
  player_of(m_tempForgeObj1, kGunWhat).set_enabled(true);
  player_of(m_tempForgeObj2, kElementWhat).set_enabled(true);
  co_await ff::wait_seconds(0.5f);

  // 2-3. Both slide to local x = 0; the last step lands exactly on the targets.
  player_of(m_tempForgeObj1, kGunWhat).set_enabled(false);
  player_of(m_tempForgeObj2, kElementWhat).set_enabled(false);
  float MergeTime = kCoMergeSeconds;
  const Slide slide = Slide::from(need(m_tempForgeObj1, kGunWhat), need(m_tempForgeObj2, kElementWhat));
  while (MergeTime > 0) {
    MergeTime -= engine().delta_time();
    slide.apply(need(m_tempForgeObj1, kGunWhat), need(m_tempForgeObj2, kElementWhat), 3 * MergeTime);
    co_await ff::next_frame();
  }
  co_await ff::wait_seconds(0.2f);

  // 5. Reveal. Everything is looked up before anything changes, so a broken catalogue stops
  // the show with the scene as it was.
  ff::SceneObject& gun = need(m_tempForgeObj1, kGunWhat);
  ff::SceneObject& element = need(m_tempForgeObj2, kElementWhat);
  const std::optional<elementType> picked_element = element_from_tag(m_SElement);
  const std::optional<gunType> picked_gun = gun_from_tag(m_SGun);
  if (!picked_element || !picked_gun)
    throw ff::ContractError("The forging show needs a picked gun and element, but has \"" + m_SGun + "\" and \"" + m_SElement + "\".");
  ff::SceneObject& element_badge = need_entry(ElementUI, static_cast<int32_t>(*picked_element), "ElementUI");
  ff::SceneObject& gun_badge = need_entry(GunUI, static_cast<int32_t>(*picked_gun), "GunUI");
  ff::SceneObject& plus = need(Plus, "Plus");
  ff::SceneObject& forged_badge = need_entry(ForgedUI, m_CheckCombNum, "ForgedUI");
  ff::SceneObject& glow = need(m_ForgeEffectGlow, "m_ForgeEffectGlow");
  ff::SceneObject& effect = need_entry(m_ForgeEffect2, m_CheckCombNum, "m_ForgeEffect2");
  ff::SceneObject& forged = need_entry(m_ForgedGunPrefabs, m_CheckCombNum, "m_ForgedGunPrefabs");
  ff::SceneObject& forged_anchor = need(m_ForgedObjPos, "m_ForgedObjPos");
  gun.set_active(false);
  element.set_active(false);
  element_badge.set_active(false);
  gun_badge.set_active(false);
  plus.set_active(false);
  forged_badge.set_active(true);
  glow.set_active(true);
  effect.set_active(true);
  forged.set_active(true);
  forged.transform().set_position(forged_anchor.transform().position());

  // 6. The forged gun grows from nothing to its own scale, starting in this frame.
  float ScaleTime = kCoGrowSeconds;
  const ff::Vec3 fScale = forged.transform().local_scale();
  const ff::ObjectRef forged_ref(forged);
  while (ScaleTime > 0) {
    ScaleTime -= engine().delta_time();
    need(forged_ref, "the forged gun").transform().set_local_scale(lerp(fScale, {0, 0, 0}, 5 * ScaleTime));
    co_await ff::next_frame();
  }

  // 7. The camera's move, then the long look at the forged gun.
  camAnim->play();
  co_await ff::wait_seconds(4.0f);

  // 8. Fade to white; the last step may pass an alpha of 1.
  float t = 0;
  do {
    t += 4 * engine().delta_time();
    white->set_color({1, 1, 1, t});
    co_await ff::next_frame();
  } while (t < 1);

  // 9. Without a game core the forge stays, under the white.
  if (GameCore::Instance) GameCore::Instance->LoadShootScene();
}

ff::Sequence GameController::ForgeEffect() {
  co_await ff::wait_seconds(0.6f);
  need(m_ForgeEffect, "m_ForgeEffect").set_active(true);
  co_await ff::wait_seconds(1.0f);
  need(m_ForgeEffect, "m_ForgeEffect").set_active(false);
}

ff::Sequence GameController::Forge() {
  float MergeTime = kPlainMergeSeconds;
  const Slide slide = Slide::from(need(m_tempForgeObj1, kGunWhat), need(m_tempForgeObj2, kElementWhat));
  while (MergeTime > 0) {
    MergeTime -= engine().delta_time();
    slide.apply(need(m_tempForgeObj1, kGunWhat), need(m_tempForgeObj2, kElementWhat), MergeTime);
    co_await ff::next_frame();
  }

  need(m_tempForgeObj1, kGunWhat).set_active(false);
  need(m_tempForgeObj2, kElementWhat).set_active(false);
  if (camerashake.is_set()) camerashake->play();
  if (m_ForgeEffect.is_set()) {
    need(m_ForgeEffect, "m_ForgeEffect").set_active(true);
    co_await ff::wait_seconds(1.0f);
    need(m_ForgeEffect, "m_ForgeEffect").set_active(false);
  }

  ff::SceneObject& forged = need_entry(m_ForgedGunPrefabs, m_CheckCombNum, "m_ForgedGunPrefabs");
  const ff::Vec3 at = need(m_ForgedObjPos, "m_ForgedObjPos").transform().position();
  forged.set_active(true);
  forged.transform().set_position(at);
  float ScaleTime = kPlainGrowSeconds;
  const ff::Vec3 fScale = forged.transform().local_scale();
  const ff::ObjectRef forged_ref(forged);
  while (ScaleTime > 0) {
    ScaleTime -= engine().delta_time();
    need(forged_ref, "the forged gun").transform().set_local_scale(lerp(fScale, {0, 0, 0}, ScaleTime));
    co_await ff::next_frame();
  }
}

}  // namespace game
