// Picking: the per-frame pointer routing, the pick of a gun or an element, and the two rules
// that replace every item no longer forgeable with what was picked by its disabled version.
#include <string>
#include "forge/forge_catalogue.h"
#include "forge/game_controller.h"
#include "forge/obj_movement.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"
#include "platform/fx/camera.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace game {
namespace {

// The pick ray's reach, in world units.
constexpr float kPickDistance = 1000.0f;

// Throws before the caller has changed anything, provided it is called ahead of the first change,
// as pick and replace_by_disabled do.
ff::SceneObject& require(const ff::ObjectRef& ref, const std::string& what) {
  ff::SceneObject* o = ref.get();
  if (!o) throw ff::ContractError("The forge cannot pick: " + what + " is empty or its object is gone.");
  return *o;
}

template <class C>
C& require_component(ff::SceneObject& item, const char* what) {
  C* c = item.get_component<C>();
  if (!c) throw ff::ContractError("The forge cannot pick \"" + item.path() + "\": it has no " + what + ".");
  return *c;
}

// A longer disabled list is accepted: 3 items with 4 disabled versions pass, 3 with 2 throw.
void require_parallel(const std::vector<ff::ObjectRef>& disabled, const char* disabled_name,
                      const std::vector<ff::ObjectRef>& items, const char* items_name) {
  if (disabled.size() < items.size())
    throw ff::ContractError(std::string("The forge cannot pick: ") + disabled_name + " has " + std::to_string(disabled.size()) +
                            " entries, fewer than " + items_name + " (" + std::to_string(items.size()) + ").");
}

}  // namespace

// Runs before CheckCombinationGun in the frame, so the number of a pair completed here is worked
// out long before ForgeCo indexes its lists with it.
void GameController::HandleTouchActions() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  ff::PointerDispatch(kPointerRules).dispatch(input, ff::touch_handlers_of(*this));
}

// A pick is complete on the press, so the other pointer phases change nothing.
void GameController::TouchMovedAt(ff::Vec3) {}
void GameController::TouchUpAt(ff::Vec3) {}
void GameController::TouchCanceled(ff::Vec3) {}

void GameController::TouchDownAt(ff::Vec3 position) {
  const ff::Camera* camera = ff::Camera::main(engine());
  if (!camera) throw ff::ContractError("The forge has no main camera to turn a press into a pick ray.");
  const ff::Ray ray = camera->screen_to_ray(position);
  ff::Physics& physics = engine().service<ff::Physics>();
  // The ray must meet the items where they are shown now, even when no physics step has run
  // since they were placed (start-up, or a disabled version shown by the last pick).
  physics.sync_transforms();
  // One cast per press: if it hits an object without a pickable tag, the press ends there and the
  // ray is not continued to an item behind it.
  const std::optional<ff::RaycastHit> hit = physics.raycast(ray.origin, ray.direction, kPickDistance);
  if (!hit || !hit->object) return;
  ff::SceneObject& item = *hit->object;
  if (element_from_tag(item.tag())) pick(item, false);
  else if (gun_from_tag(item.tag())) pick(item, true);
  else return;  // not a pickable item: not a pick

  // Reached only when pick returned normally, so a refused pick does not count. The first pick
  // replaces the other items of its kind and those outside the family, which leaves the opposite
  // kind for the second.
  ++m_ForgeCount;
  if (m_ForgeCount == 2) {
    // The two run side by side: the spark shows from about 0.6 s to 1.6 s, while ForgeCo slides
    // the items from 0.5 s and reveals the forged gun at roughly 1.03 s.
    start_sequence(ForgeCo());
    start_sequence(ForgeEffect());
  }
}

void GameController::pick(ff::SceneObject& item, bool is_gun) {
  // Everything the pick touches is looked up first, so a broken catalogue refuses the pick
  // with every field as it was instead of leaving half a pick behind.
  const char* badges_name = is_gun ? "GunUI" : "ElementUI";
  // The optional is dereferenced untested because TouchDownAt has just matched this tag. "Soap"
  // gives 4, so its badge is ElementUI[4].
  const int32_t value = is_gun ? static_cast<int32_t>(*gun_from_tag(item.tag())) : static_cast<int32_t>(*element_from_tag(item.tag()));
  std::vector<ff::ObjectRef>& badges = is_gun ? GunUI : ElementUI;
  ff::SceneObject& badge = require(ff::checked_at(badges, value, badges_name), std::string(badges_name) + "/" + std::to_string(value));
  ff::SceneObject& plus = require(Plus, "Plus");
  const int32_t anchor_index = is_gun ? 0 : 1;
  ff::SceneObject& anchor = require(ff::checked_at(m_SelectedObjPos, anchor_index, "m_SelectedObjPos"),
                                    "m_SelectedObjPos/" + std::to_string(anchor_index));
  ff::Collider& collider = require_component<ff::Collider>(item, "collider");
  ObjMovement& movement = require_component<ObjMovement>(item, "ObjMovement");
  // Both pairs of lists are checked for either kind of pick, since each replace rule walks the
  // guns and the elements.
  require_parallel(m_DisableGunPrefabs, "m_DisableGunPrefabs", m_GunPrefabs, "m_GunPrefabs");
  require_parallel(m_DisableElementPrefabs, "m_DisableElementPrefabs", m_ElementPrefabs, "m_ElementPrefabs");

  collider.set_enabled(false);  // the ray can never hit it again
  (is_gun ? m_SGun : m_SElement) = item.tag();
  badge.set_active(true);
  // Shown from the first pick on; the second sets it again without effect, and ForgeCo hides it at
  // the reveal.
  plus.set_active(true);
  (is_gun ? m_DisableGunPos : m_DisableElementPos) = item.transform().position();
  (is_gun ? m_tempForgeObj1 : m_tempForgeObj2) = ff::ObjectRef(item);
  // Overwrites the slot position, which is why that was saved just above.
  item.transform().set_position(anchor.transform().position());
  item.transform().set_euler({0, 0, 0});
  movement.rotateThisObject = false;  // or the swing would override the orientation just set
  item.transform().set_local_scale(anchor.transform().local_scale());
  movement.PickedObj = true;
  // Comes last because the rules compare tags with m_SGun or m_SElement; with the old text there,
  // the picked item itself would be replaced.
  if (is_gun) replaceGunDisableObj();
  else replaceElementDisableObj();
}

// Both objects are looked up before either changes. Only the world position is carried over; the
// disabled version keeps its own rotation and scale.
void GameController::replace_by_disabled(std::vector<ff::ObjectRef>& items, std::vector<ff::ObjectRef>& disabled, size_t index,
                                         const char* items_name, const char* disabled_name) {
  ff::SceneObject& item = require(items[index], std::string(items_name) + "/" + std::to_string(index));
  ff::SceneObject& stand_in = require(ff::checked_at(disabled, static_cast<long long>(index), disabled_name),
                                      std::string(disabled_name) + "/" + std::to_string(index));
  // Being inactive also makes the rules skip this item on the second pick.
  item.set_active(false);
  stand_in.set_active(true);
  stand_in.transform().set_position(item.transform().position());
}

// Skips inactive items, so nothing appears for guns and elements the level never showed. On level
// 3, picking Pistol replaces Rifle, Gum and Chip, and leaves Pinata.
void GameController::replaceGunDisableObj() {
  for (size_t i = 0; i < m_GunPrefabs.size(); ++i) {
    const ff::SceneObject* gun = m_GunPrefabs[i].get();
    if (gun && gun->tag() != m_SGun && gun->active_self())
      replace_by_disabled(m_GunPrefabs, m_DisableGunPrefabs, i, "m_GunPrefabs", "m_DisableGunPrefabs");
  }
  const std::optional<gunType> picked = gun_from_tag(m_SGun);
  for (size_t i = 0; i < m_ElementPrefabs.size(); ++i) {
    const ff::SceneObject* element = m_ElementPrefabs[i].get();
    if (!element || !element->active_self()) continue;
    const std::optional<elementType> e = element_from_tag(element->tag());
    // An element whose tag is unknown counts as outside the family and is replaced.
    const bool in_family = picked && e && family_of(*e) == *picked;
    if (!in_family) replace_by_disabled(m_ElementPrefabs, m_DisableElementPrefabs, i, "m_ElementPrefabs", "m_DisableElementPrefabs");
  }
}

// Mirror of the gun rule: on level 4, picking Fish first replaces Soap, Pinata and Pistol, and
// leaves Shotgun. After a gun pick the second loop finds only the matching gun active and changes
// nothing.
void GameController::replaceElementDisableObj() {
  for (size_t i = 0; i < m_ElementPrefabs.size(); ++i) {
    const ff::SceneObject* element = m_ElementPrefabs[i].get();
    if (element && element->tag() != m_SElement && element->active_self())
      replace_by_disabled(m_ElementPrefabs, m_DisableElementPrefabs, i, "m_ElementPrefabs", "m_DisableElementPrefabs");
  }
  const std::optional<elementType> picked = element_from_tag(m_SElement);
  for (size_t i = 0; i < m_GunPrefabs.size(); ++i) {
    const ff::SceneObject* gun = m_GunPrefabs[i].get();
    if (!gun || !gun->active_self()) continue;
    const bool kept = picked && gun->tag() == gun_name(family_of(*picked));
    if (!kept) replace_by_disabled(m_GunPrefabs, m_DisableGunPrefabs, i, "m_GunPrefabs", "m_DisableGunPrefabs");
  }
}

}  // namespace game
