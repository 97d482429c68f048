/*
 * Arms one gun of the rack and passes the fire commands to it. At start it settles the gun number,
 * from the store or from scene data, checks it against the lists, and activates that gun with its
 * three UI objects. GunInUse then receives each StartShooting and StopShooting call; while it is
 * empty, those calls do nothing.
 */
#include "arena/shoot_ctrl.h"

#include <algorithm>
#include <string>
#include "arena/gun_object.h"
#include "core/game_core.h"
#include "forge/game_controller.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "platform/store/int_store.h"

namespace game {

void ShootCtrl::describe(ff::TypeBuilder<ShootCtrl>& t) {
  // One rule for all four lists: at least kGunCount entries and none empty, since on_start
  // dereferences the chosen entry of each list.
  const ff::FieldOptions every_gun{.min_length = kGunCount, .enum_names = {}, .allow_empty_entries = false};
  t.field("CurrentGun", &ShootCtrl::CurrentGun);
  t.field("Guns", &ShootCtrl::Guns, every_gun);
  t.field("GunsUI", &ShootCtrl::GunsUI, every_gun);
  t.field("GunsUI2", &ShootCtrl::GunsUI2, every_gun);
  t.field("GunsUI3", &ShootCtrl::GunsUI3, every_gun);
  t.state("GunInUse", &ShootCtrl::GunInUse);
  t.routine("StartShooting", &ShootCtrl::StartShooting);
  t.routine("StopShooting", &ShootCtrl::StopShooting);
  t.routine("Clear", &ShootCtrl::Clear);
  t.validate([](const ShootCtrl& s, ff::Validation& v) {
    if (s.Guns.size() != s.GunsUI.size() || s.Guns.size() != s.GunsUI2.size() || s.Guns.size() != s.GunsUI3.size())
      v.error("", "Guns, GunsUI, GunsUI2 and GunsUI3 are parallel lists and must have the same length.");
    if (s.CurrentGun < 0 || static_cast<size_t>(s.CurrentGun) >= s.Guns.size())
      v.error("CurrentGun", "CurrentGun must be a gun number with an entry in Guns (0.." +
                                std::to_string(static_cast<long long>(s.Guns.size()) - 1) + ").");
  });
}

void ShootCtrl::on_start() {
  // With a GameCore present, the stored number replaces the one from scene data, and a missing key
  // gives gun 0. The load check never saw this number, hence the range test below.
  if (GameCore::Instance) CurrentGun = engine().store().read(kGunNumKey, 0);

  // The shortest list sets the limit, so one index is valid in all four.
  const size_t count = std::min({Guns.size(), GunsUI.size(), GunsUI2.size(), GunsUI3.size()});
  if (CurrentGun < 0 || static_cast<size_t>(CurrentGun) >= count) {
    const std::string where = "Gun number " + std::to_string(CurrentGun) + " has no entry in the weapon rack '" +
                              object().path() + "' (" + std::to_string(count) + " guns)";
    if (count == 0) {
      ff::log().error("arena", where + "; no gun is armed.");
      return;
    }
    ff::log().error("arena", where + "; gun 0 is armed instead.");
    // For example, a stored 7 in a rack of five guns is logged and becomes 0; the store itself is
    // not rewritten.
    CurrentGun = 0;
  }
  const auto gun = static_cast<size_t>(CurrentGun);
  // Nothing is deactivated here: other guns and UI entries keep the state they already have.
  GunInUse = Guns[gun];
  GunsUI[gun]->set_active(true);
  GunsUI2[gun]->set_active(true);
  GunsUI3[gun]->set_active(true);
  GunInUse->object().set_active(true);
}

GunObject* ShootCtrl::gun_in_use() const { return GunInUse.get(); }

void ShootCtrl::StartShooting() {
  if (GunObject* gun = GunInUse.get()) gun->StartShooting();
}

void ShootCtrl::StopShooting() {
  if (GunObject* gun = GunInUse.get()) gun->StopShooting();
}

// Only ceases fire. The gun stays armed, so a later StartShooting fires again.
void ShootCtrl::Clear() { StopShooting(); }

}  // namespace game
