// An engine with the physics module, and a component that writes down the contacts it gets.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/physics/character_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/engine_fixture.h"

namespace ff::test {

// Writes "<object>:<callback>:<other object>" for every contact callback it gets.
class ContactLog final : public Component {
 public:
  FF_COMPONENT(ContactLog)
  static void describe(TypeBuilder<ContactLog>&) {}

  // One list serves all ContactLog components in the process, whichever engine they belong to, so
  // lines from two engines mix, and building another PhysicsEngine empties it for both.
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  // Compares whole lines, so the order of the names matters: "A:begin:B" does not count
  // "B:begin:A".
  static int count(const std::string& line) {
    int n = 0;
    for (const auto& l : lines()) n += l == line;
    return n;
  }
  // Kept per component, unlike the shared lines, so it can be read only while the component
  // exists.
  std::vector<Collision> collisions;
  // Set by a test: run when a contact begins (trigger or collision).
  std::function<void(ContactLog&)> on_begin;

  void on_trigger_begin(Collider& other) override {
    lines().push_back(object().name() + ":begin:" + other.object().name());
    if (on_begin) on_begin(*this);
  }
  void on_trigger_end(Collider& other) override { lines().push_back(object().name() + ":end:" + other.object().name()); }
  void on_collision_begin(const Collision& c) override {
    lines().push_back(object().name() + ":collision:" + c.other->object().name());
    collisions.push_back(c);
    // Runs last, so a callback that destroys this object still leaves its line in the shared list.
    if (on_begin) on_begin(*this);
  }
};

struct PhysicsEngine {
  TestEngine t;
  // Declared after the engine it is installed into, so it is built second and destroyed first.
  std::unique_ptr<PhysicsSystem> physics = install_physics(t.engine);

  PhysicsEngine() {
    ContactLog::lines().clear();
    t.engine.registry().add<ContactLog>();
  }
  Engine& engine() { return t.engine; }
  Physics& service() { return physics->physics(); }

  SceneObject& object(const std::string& name, Vec3 position, SceneObject* parent = nullptr) {
    SceneObject& o = t.engine.create_object(name, parent);
    // Set after parenting and in world space: under an unturned, unscaled parent at x = 1, asking
    // for x = 3 gives a local x of 2.
    o.transform().set_position(position);
    return o;
  }
  // The size is the full edge length: a unit box at z = 10 has its near face at 9.5.
  Collider& box(SceneObject& o, Vec3 size = {1, 1, 1}, bool trigger = false) {
    Collider& c = o.add_component<Collider>();
    c.size = size;
    c.is_trigger = trigger;
    return c;
  }
  Collider& sphere(SceneObject& o, float radius, bool trigger = false) {
    Collider& c = o.add_component<Collider>();
    c.shape = ColliderShape::Sphere;
    c.radius = radius;
    c.is_trigger = trigger;
    return c;
  }
  // Fixed steps of 0.02 s, one per call.
  void steps(int n) {
    for (int i = 0; i < n; ++i) t.engine.step(t.engine.fixed_delta_time());
  }
};

}  // namespace ff::test
