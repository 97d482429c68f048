// Contact delivery: the world's queued events become on_trigger_begin/end and
// on_collision_begin calls on the components of both colliders' own objects.
//
// Events are delivered in the order the world queued them. A callback may disable or destroy
// colliders; the ends that causes are queued behind and delivered in the same pass, so each
// side sees begin before end. A side receives nothing while its object is inactive, being
// destroyed (it or an ancestor) or while the scene is being unloaded; a component receives
// nothing while it is disabled.
// Pitfall: a callback that throws is logged and the others still run; a strict engine gets the
// first such error thrown once the pass is over.
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/services/log.h"

namespace ff {

bool PhysicsSystem::receives(const SceneObject& o) const {
  if (unloading_ || !o.active_in_hierarchy()) return false;
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p->destroy_pending()) return false;
  return true;
}

template <class F>
void PhysicsSystem::each_live_component(SceneObject& o, F&& f) {
  if (!receives(o)) return;
  // Index loop: a callback may add components to the object.
  for (size_t i = 0; i < o.components().size(); ++i) {
    Component& c = *o.components()[i];
    if (!c.active_and_enabled()) continue;
    try {
      f(c);
    } catch (...) {
      std::string what = "a contact callback failed";
      try {
        throw;
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      log().error("physics", c.type().name + " on '" + o.path() + "': contact callback failed: " + what);
      if (engine_.config().rethrow_errors && !first_error_) first_error_ = std::current_exception();
    }
  }
}

void PhysicsSystem::deliver() {
  if (delivering_ > 0) return;  // the pass already running picks the new events up
  ++delivering_;
  // Index loop: callbacks append to the queue (the ends of colliders they disable).
  for (size_t i = 0; i < world_.events().size(); ++i) {
    const ContactEvent e = world_.events()[i];
    Collider& a = *collider_of(e.user_a);
    Collider& b = *collider_of(e.user_b);
    switch (e.kind) {
      case ContactKind::TriggerBegin:
        each_live_component(a.object(), [&](Component& c) { c.on_trigger_begin(b); });
        each_live_component(b.object(), [&](Component& c) { c.on_trigger_begin(a); });
        break;
      case ContactKind::TriggerEnd:
        each_live_component(a.object(), [&](Component& c) { c.on_trigger_end(b); });
        each_live_component(b.object(), [&](Component& c) { c.on_trigger_end(a); });
        break;
      case ContactKind::CollisionBegin: {
        // One Collision reused for every call: delivering never allocates once warm.
        Collision& col = scratch_collision_;
        for (int side = 0; side < 2; ++side) {
          const float flip = side == 0 ? 1.0f : -1.0f;
          col.other = side == 0 ? &b : &a;
          col.relative_velocity = e.relative_velocity * flip;
          col.contacts.clear();
          for (uint32_t k = 0; k < e.contact_count; ++k) {
            ContactPoint p = world_.contact_points()[e.first_contact + k];
            p.normal = p.normal * flip;
            col.contacts.push_back(p);
          }
          each_live_component(side == 0 ? a.object() : b.object(), [&](Component& c) { c.on_collision_begin(col); });
        }
        break;
      }
    }
  }
  world_.clear_events();
  --delivering_;
  if (first_error_) std::rethrow_exception(std::exchange(first_error_, nullptr));
}

}  // namespace ff
