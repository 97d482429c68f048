/*
 * Lists the arena's component types for the engine's registry, one add call per type.
 */
#include "arena/register.h"

#include "arena/billboard.h"
#include "arena/bullet.h"
#include "arena/camera_depth_texture_mode.h"
#include "arena/enemy_attack.h"
#include "arena/enemy_ctrl.h"
#include "arena/enemy_health.h"
#include "arena/enemy_set.h"
#include "arena/gun_object.h"
#include "arena/move.h"
#include "arena/rotation.h"
#include "arena/shoot_ctrl.h"
#include "arena/td_bullet.h"
#include "arena/top_down_player.h"
#include "arena/tut.h"
#include "platform/core/registry.h"

namespace game {

// A new arena component needs its include above and a line here before scene data can name it.
// EnemyChase has no entry: EnemyHealth obtains it from the engine through EnemyChase::of.
void register_arena_components(ff::ComponentRegistry& registry) {
  registry.add<TopDownPlayer>();
  registry.add<ShootCtrl>();
  registry.add<GunObject>();
  registry.add<TDBullet>();
  registry.add<Bullet>();
  registry.add<EnemyHealth>();
  registry.add<EnemyAttack>();
  registry.add<EnemyCtrl>();
  registry.add<EnemySet>();
  registry.add<Tut>();
  registry.add<Billboard>();
  registry.add<Rotation>();
  registry.add<Move>();
  registry.add<CameraDepthTextureMode>();
}

}  // namespace game
