// ShootCtrl: the arena's weapon rack. It holds one gun per forged-gun number, each with three
// interface entries, all inactive in the scene. Once, before its first frame, it picks the
// gun the player forged: the number stored under "GunNum" when a game core exists (0 when the
// key is missing), otherwise the designer's CurrentGun. It activates that gun's three interface
// entries and the gun itself, and from then on forwards every start and stop to it. The choice
// is never revisited during the arena.
//
// Scene set-up: Guns, GunsUI, GunsUI2 and GunsUI3 are parallel lists indexed by forged-gun
// number, each with an entry for every number the forge can store (0..7; checked at load).
//
// Pitfalls:
//  - A gun number outside the lists (a store written by something other than the forge) is
//    logged as an error (tag "arena") and the rack arms gun 0 instead, so the arena stays
//    playable; an empty Guns list arms nothing and every start or stop is then a no-op.
//  - The avatar disables this component on death as its alive flag; StartShooting and
//    StopShooting keep working on a disabled rack.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class GunObject;

class ShootCtrl final : public ff::Component {
 public:
  FF_COMPONENT(ShootCtrl)
  static void describe(ff::TypeBuilder<ShootCtrl>& t);

  static constexpr int32_t kGunCount = 8;  // forged-gun numbers 0..7

  // --- fields, in declared order (CurrentGun is private below) ---
  std::vector<ff::Ref<GunObject>> Guns;  // index = forged-gun number
  std::vector<ff::ObjectRef> GunsUI;     // first interface entry per gun
  std::vector<ff::ObjectRef> GunsUI2;    // second interface entry per gun
  std::vector<ff::ObjectRef> GunsUI3;    // third interface entry per gun

  void on_start() override;  // gun choice

  void StartShooting();  // StartShooting of the gun in use
  void StopShooting();   // StopShooting of the gun in use
  void Clear();          // the level controller's win: the same as StopShooting

  // --- reading ---
  int32_t current_gun() const { return CurrentGun; }
  GunObject* gun_in_use() const;  // null before the choice or when nothing could be armed
  void set_current_gun(int32_t gun) { CurrentGun = gun; }  // the designer's value, before start

 private:
  int32_t CurrentGun = 0;  // designer value counts only without a game core
  ff::Ref<GunObject> GunInUse;
};

}  // namespace game
