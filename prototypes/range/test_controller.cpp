/*
 * Turns two stored numbers, the level and the forged gun, into a gun damage, a batch of cloned
 * enemies and the gun model on show. on_create loads both numbers first, because setDamage
 * branches on lvlNum and spawnEnemy reads it again for the speed. Each spawn takes its point index
 * from the class-wide result that generateRandomNumber leaves behind, so the no-repeat rule also
 * holds between controllers on one engine. The checks registered in describe cover references that
 * the later steps dereference without a null test.
 */
#include "prototypes/range/test_controller.h"

#include <string>
#include "arena/enemy_health.h"
#include "forge/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/store/int_store.h"
#include "prototypes/range/gun.h"

namespace game {
namespace {

constexpr int32_t kRedrawMin = 0;
constexpr int32_t kRedrawMax = 14;

bool is_one_of(int32_t value, std::initializer_list<int32_t> set) {
  for (int32_t v : set)
    if (v == value) return true;
  return false;
}

}  // namespace

void TestController::describe(ff::TypeBuilder<TestController>& t) {
  t.state("gunNum", &TestController::gunNum);
  t.state("lvlNum", &TestController::lvlNum);
  t.field("m_guns", &TestController::m_guns);
  t.field("m_ForgedGunPrefabs", &TestController::m_ForgedGunPrefabs, {.allow_empty_entries = false});
  t.state("m_enemyCount", &TestController::m_enemyCount);
  t.field("m_EnemyPrefabs", &TestController::m_EnemyPrefabs);
  t.field("m_EnemyPrefabsPos", &TestController::m_EnemyPrefabsPos,
          {.min_length = kSpawnPointCount, .allow_empty_entries = false});
  t.validate([](const TestController& c, ff::Validation& v) {
    if (const ff::SceneObject* guns = c.m_guns.get()) {
      // The Gun must sit on this very object, since setDamage does not search the children; the
      // enemy check below does include them.
      if (!guns->get_component<Gun>()) v.error("m_guns", "The object '" + guns->path() + "' carries no Gun whose damage the test level sets.");
    } else {
      v.error("m_guns", "The test spawner needs the object that carries the range's Gun.");
    }
    if (const ff::SceneObject* enemy = c.m_EnemyPrefabs.get()) {
      if (!enemy->get_component_in_children<EnemyHealth>())
        v.error("m_EnemyPrefabs", "The enemy template '" + enemy->name() + "' carries no EnemyHealth.");
    } else {
      v.error("m_EnemyPrefabs", "The test spawner needs the enemy template it clones.");
    }
  });
}

TestController::ClassWide& TestController::class_wide(ff::Engine& engine) { return engine.class_wide<ClassWide>(); }

void TestController::on_create() {
  lvlNum = engine().store().read(kLevelNumKey, 0);
  gunNum = engine().store().read(kGunNumKey, 0);
  setDamage();
  // gunNum is a zero-based index: 2 shows the third model and turns the others off.
  for (size_t i = 0; i < m_ForgedGunPrefabs.size(); ++i)
    m_ForgedGunPrefabs[i]->set_active(static_cast<int64_t>(i) == gunNum);
}

void TestController::setDamage() {
  Gun* gun = m_guns->get_component<Gun>();
  if (!gun) throw ff::ContractError("The test spawner's m_guns '" + m_guns->path() + "' carries no Gun.");
  if (lvlNum == 1) {
    m_enemyCount = 2;
    for (int32_t i = 0; i < m_enemyCount; ++i) spawnEnemy();
    gun->damage = 0.5f;
  } else {
    gun->damage = 0.3f;
  }
  // The level lists here and below share no number and leave out 1, so a level spawns at most one
  // batch. For a level in none of them, such as 0, m_enemyCount keeps its earlier value.
  if (is_one_of(lvlNum, {2, 3, 5, 6, 8, 9})) {
    m_enemyCount = 4;
    for (int32_t i = 0; i < m_enemyCount; ++i) spawnEnemy();
  }
  if (is_one_of(lvlNum, {4, 7, 10})) {
    m_enemyCount = 6;
    for (int32_t i = 0; i < m_enemyCount; ++i) spawnEnemy();
  }
}

void TestController::spawnEnemy() {
  generateRandomNumber(engine(), 1, 15);
  const int32_t index = class_wide(engine()).result;
  ff::SceneObject& point = *ff::checked_at(m_EnemyPrefabsPos, index, "the test spawner's m_EnemyPrefabsPos");
  ff::SceneObject& enemy = engine().clone(*m_EnemyPrefabs, point.transform().position(), point.transform().rotation());
  enemy.set_active(true);
  EnemyHealth* health = enemy.get_component_in_children<EnemyHealth>();
  if (!health) throw ff::ContractError("The enemy '" + enemy.path() + "' spawned by the test spawner carries no EnemyHealth.");
  health->Speed = lvlNum == 1 ? 0.0f : 0.5f;
}

int32_t TestController::generateRandomNumber(ff::Engine& engine, int32_t min, int32_t max) {
  ClassWide& shared = class_wide(engine);
  // On a fresh engine the previous result is 0, so a first draw from 1..14 is kept. If the
  // previous result was 7 and 7 comes up again, the loop draws from 0..13 until another number
  // appears.
  shared.result = engine.random().range_int(min, max);
  // Redrawn in a loop rather than by calling itself: the same draws, without a stack that grows
  // with every repeat.
  while (shared.result == shared.lastRandomNumber) shared.result = engine.random().range_int(kRedrawMin, kRedrawMax);
  // Stored only after the loop; set before it, every first draw would count as a repeat.
  shared.lastRandomNumber = shared.result;
  return shared.result;
}

}  // namespace game
