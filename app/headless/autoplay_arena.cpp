#include "app/headless/autoplay_arena.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "arena/enemy_ctrl.h"
#include "arena/enemy_health.h"
#include "arena/top_down_player.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/input/floating_joystick.h"
#include "platform/physics/collider.h"

namespace ff::app {

namespace {

constexpr double kFirstLook = 0.3;   // seconds after the arena opens before the stick is grabbed
constexpr float kWallMargin = 2.5f;  // world units kept from the walls
constexpr float kOpenFloor = 10.0f;  // half-size of the floor assumed where no walls are seen
constexpr int kGrid = 9;             // spots per side of the floor searched for the safest
constexpr float kNear = 6.0f;        // an enemy nearer than this: move
constexpr float kArrived = 1.0f;     // this close to the goal counts as there
constexpr float kPathClearance = 3.0f;  // a path passing an enemy nearer than this is worth less
constexpr float kSwitchGain = 1.5f;  // another spot must be this much safer to change goal
constexpr int kDirections = 24;     // headings looked at for the next step
constexpr float kLookAhead = 3.0f;   // world units of the next step's path kept clear
constexpr float kGoalPull = 2.0f;    // how much heading toward the goal weighs against clearance
constexpr float kDeflection = 0.9f;  // of the stick's radius: well past the dead zone

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Where each live enemy stands: the object it moves (its root), else its own.
std::vector<Vec3> enemy_spots(Engine& engine) {
  std::vector<Vec3> out;
  for (const game::EnemyHealth* enemy : engine.find_components<game::EnemyHealth>()) {
    if (!enemy->active_and_enabled() || !(enemy->Fill > 0)) continue;
    const SceneObject* moving = enemy->m_parent.get();
    out.push_back(flat((moving ? *moving : enemy->object()).transform().position()));
  }
  return out;
}

float nearest_to(Vec3 p, const std::vector<Vec3>& enemies) {
  float d = std::numeric_limits<float>::infinity();
  for (Vec3 e : enemies) d = std::min(d, distance(p, e));
  return d;
}

// The distance from `e` to the segment a-b.
float distance_to_path(Vec3 a, Vec3 b, Vec3 e) {
  const Vec3 ab = b - a;
  const float len2 = ab.length_squared();
  const float t = len2 > 0 ? std::clamp(((e - a).x * ab.x + (e - a).z * ab.z) / len2, 0.0f, 1.0f) : 0.0f;
  return distance(a + ab * t, e);
}

// How safe a spot is to head for from `at`: its distance to the nearest enemy, less what the
// way there passes too close to.
float safety(Vec3 at, Vec3 spot, const std::vector<Vec3>& enemies) {
  float score = nearest_to(spot, enemies);
  for (Vec3 e : enemies) score -= std::max(0.0f, kPathClearance - distance_to_path(at, spot, e)) * 2;
  return score;
}

// The way to go this step: of kDirections headings, the one whose next few units stay clearest
// of every enemy, leaning toward the goal. Enemy bodies block the avatar, so a straight line
// to the goal through the crowd would pin it where the blows land.
Vec3 step_direction(Vec3 at, Vec3 toward_goal, const std::vector<Vec3>& enemies) {
  Vec3 best = toward_goal;
  float best_score = -std::numeric_limits<float>::infinity();
  for (int i = 0; i < kDirections; ++i) {
    const float a = static_cast<float>(i) * 6.2831853f / kDirections;
    const Vec3 d{std::sin(a), 0, std::cos(a)};
    float clearance = kNear;
    for (Vec3 e : enemies) clearance = std::min(clearance, distance_to_path(at, at + d * kLookAhead, e));
    const float score = clearance + kGoalPull * (d.x * toward_goal.x + d.z * toward_goal.z);
    if (score > best_score) {
      best_score = score;
      best = d;
    }
  }
  return best;
}

bool in_hierarchy_of(SceneObject& o, const SceneObject* root) { return root && &o.root() == root; }

}  // namespace

Vec3 ArenaHand::wanted_direction(Engine& engine, const game::TopDownPlayer& avatar) {
  const Vec3 at = flat(avatar.object().transform().position());
  if (!floor_) {
    // The walls are the solid colliders that belong neither to the avatar nor to the level's
    // enemies; the floor is the box they stand round, less a margin.
    const game::EnemyCtrl* level = engine.find_component<game::EnemyCtrl>();
    const SceneObject* level_root = level ? &level->object().root() : nullptr;
    Floor f{at.x - kOpenFloor, at.x + kOpenFloor, at.z - kOpenFloor, at.z + kOpenFloor};
    bool walls = false;
    for (const Collider* c : engine.find_components<Collider>()) {
      SceneObject& o = c->object();
      if (c->is_trigger || in_hierarchy_of(o, &avatar.object().root()) || in_hierarchy_of(o, level_root)) continue;
      const Vec3 p = o.transform().position();
      if (!walls) f = {p.x, p.x, p.z, p.z};
      walls = true;
      f = {std::min(f.min_x, p.x), std::max(f.max_x, p.x), std::min(f.min_z, p.z), std::max(f.max_z, p.z)};
    }
    if (walls) f = {f.min_x + kWallMargin, f.max_x - kWallMargin, f.min_z + kWallMargin, f.max_z - kWallMargin};
    if (f.min_x > f.max_x) f.min_x = f.max_x = at.x;
    if (f.min_z > f.max_z) f.min_z = f.max_z = at.z;
    floor_ = f;
  }
  const std::vector<Vec3> enemies = enemy_spots(engine);
  if (enemies.empty()) {
    goal_.reset();
    return {};
  }
  Vec3 best = at;
  float best_safety = -std::numeric_limits<float>::infinity();
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      const float u = static_cast<float>(i) / (kGrid - 1), v = static_cast<float>(j) / (kGrid - 1);
      const Vec3 spot{floor_->min_x + u * (floor_->max_x - floor_->min_x), 0,
                      floor_->min_z + v * (floor_->max_z - floor_->min_z)};
      const float s = safety(at, spot, enemies);
      if (s > best_safety) {
        best_safety = s;
        best = spot;
      }
    }
  if (!goal_ || best_safety > safety(at, *goal_, enemies) + kSwitchGain) goal_ = best;
  const Vec3 to_goal = *goal_ - at;
  const bool threatened = nearest_to(at, enemies) < kNear;
  if (to_goal.length() < kArrived || (!threatened && !avatar.Target.empty() && to_goal.length() < kNear)) return {};
  return step_direction(at, normalize(to_goal), enemies);
}

void ArenaHand::act(Engine& engine, game::TopDownPlayer& avatar, Hand& hand, Vec2 screen, double now, double opened) {
  if (!avatar.CanMove || !avatar.alive()) {
    hand.release();
    return;
  }
  if (now < opened + kFirstLook) return;
  const FloatingJoystick* stick = avatar.joystick.get();
  if (!stick) throw AutoplayError("the avatar \"" + avatar.object().path() + "\" has no joystick to steer it with");
  const Vec3 want = wanted_direction(engine, avatar);
  if (!hand.pressed()) {
    hand.press(stick->area(screen).center());
    return;  // the stick takes hold on this frame; it is steered from the next
  }
  if (!stick->held()) {
    hand.release();  // the press did not take hold of it; grab again on a later frame
    return;
  }
  // Stick up moves the avatar along world +z and right along +x (screen y points up).
  hand.drag_to(stick->base_position() + Vec2{want.x, want.z} * (stick->radius * kDeflection));
}

}  // namespace ff::app
