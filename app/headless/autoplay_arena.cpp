#include "app/headless/autoplay_arena.h"

#include <algorithm>
#include <limits>
#include "arena/enemy_health.h"
#include "arena/top_down_player.h"
#include "platform/core/engine.h"
#include "platform/input/floating_joystick.h"

namespace ff::app {

namespace {

constexpr double kFirstLook = 0.3;     // seconds after the arena opens before the stick is grabbed
constexpr float kTooClose = 9.0f;      // world units: nearer than this, run
constexpr float kHomeRadius = 14.0f;   // beyond this from the start, the run bends back toward it
constexpr float kHomeSlack = 2.0f;     // near enough to the start when waiting
constexpr float kSlide = 0.6f;         // share of sideways motion while running
constexpr float kDeflection = 0.9f;    // of the stick's radius: well past the dead zone
constexpr int kPinnedSteps = 15;       // steps without moving before the slide changes side

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Where each live enemy stands: the object it moves (its root), else its own.
Vec3 enemy_spot(const game::EnemyHealth& enemy) {
  if (const SceneObject* moving = enemy.m_parent.get()) return moving->transform().position();
  return enemy.object().transform().position();
}

}  // namespace

Vec3 ArenaHand::wanted_direction(Engine& engine, const game::TopDownPlayer& avatar) {
  const Vec3 at = flat(avatar.object().transform().position());
  const Vec3 home = flat(*home_);
  Vec3 away;  // from the crowd, nearer enemies weighing more
  float nearest = std::numeric_limits<float>::infinity();
  for (const game::EnemyHealth* enemy : engine.find_components<game::EnemyHealth>()) {
    if (!enemy->active_and_enabled() || !(enemy->Fill > 0)) continue;
    const Vec3 from = at - flat(enemy_spot(*enemy));
    const float d = std::max(from.length(), 0.01f);
    nearest = std::min(nearest, d);
    away += from / (d * d);
  }
  const Vec3 to_home = home - at;
  if (nearest >= kTooClose) {
    if (!avatar.Target.empty()) return {};  // enemies in range and not too near: let the gun work
    return to_home.length() > kHomeSlack ? normalize(to_home) : Vec3{};
  }
  Vec3 run = normalize(away);
  const Vec3 sideways{-run.z * side_, 0, run.x * side_};
  const float far_out = std::clamp((to_home.length() - kHomeRadius) / kHomeRadius, 0.0f, 1.0f);
  return normalize(run * (1 - far_out) + sideways * kSlide + normalize(to_home) * (2 * far_out));
}

void ArenaHand::act(Engine& engine, game::TopDownPlayer& avatar, Hand& hand, Vec2 screen, double now, double opened) {
  if (!avatar.CanMove || !avatar.alive()) {
    hand.release();
    return;
  }
  if (now < opened + kFirstLook) return;
  const FloatingJoystick* stick = avatar.joystick.get();
  if (!stick) throw AutoplayError("the avatar \"" + avatar.object().path() + "\" has no joystick to steer it with");
  const Vec3 position = avatar.object().transform().position();
  if (!home_) home_ = position;

  // Pushed but not moving: a wall. Slide round the other way.
  if (last_spot_ && last_push_.length_squared() > 0 && distance(flat(position), flat(*last_spot_)) < 0.01f) {
    if (++pinned_steps_ >= kPinnedSteps) {
      side_ = -side_;
      pinned_steps_ = 0;
    }
  } else {
    pinned_steps_ = 0;
  }
  last_spot_ = position;

  const Vec3 want = wanted_direction(engine, avatar);
  last_push_ = want;
  if (!hand.pressed()) {
    hand.press(stick->area(screen).center());
    return;  // the stick takes hold on this frame; it is steered from the next
  }
  if (!stick->held()) {
    hand.release();  // the press did not take hold of it; grab again on a later frame
    return;
  }
  // Stick up moves the avatar along world +z and right along +x (screen y points up).
  const Vec2 base = stick->base_position();
  hand.drag_to(base + Vec2{want.x, want.z} * (stick->radius * kDeflection));
}

}  // namespace ff::app
