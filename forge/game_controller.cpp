// The controller's description, its start-up and the level layout table.
#include "forge/game_controller.h"

#include <string>
#include "core/game_core.h"
#include "forge/forge_catalogue.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/fx/animation_player.h"
#include "platform/fx/camera_shake.h"
#include "platform/services/log.h"
#include "platform/ui/ui_image.h"

namespace game {
namespace {

using enum GameController::gunType;
using enum GameController::elementType;

// Required lists hold no empty entries; their shortest lengths are what the forge indexes.
ff::FieldOptions required_list(size_t min_length) { return {.min_length = min_length, .allow_empty_entries = false}; }

// Start-up problems are logged and not thrown, so one broken entry does not keep the rest of the
// forge from showing; picking and the show throw instead.
void report(const std::string& text) { ff::log().error("forge", text); }

}  // namespace

// Slots: gun 1, gun 2 | element 1, element 2, element 3. Every row offers a forgeable pair.
const std::array<GameController::LevelLayout, 10> GameController::kLevelLayouts = {{
    /* 1 */ {{Rifle, {}}, {Heart, {}, {}}},
    /* 2 */ {{Rifle, {}}, {Gum, Chip, {}}},
    /* 3 */ {{Rifle, Pistol}, {Gum, Chip, Pinata}},
    /* 4 */ {{Shotgun, Pistol}, {Soap, Fish, Pinata}},
    /* 5 */ {{Rifle, Shotgun}, {Coin, Candy, Heart}},
    /* 6 */ {{Pistol, Shotgun}, {Pinata, Soap, Fish}},
    /* 7 */ {{Rifle, Shotgun}, {Heart, Coin, Candy}},
    /* 8 */ {{Pistol, Shotgun}, {Soap, Fish, Coin}},
    /* 9 */ {{Rifle, Pistol}, {Gum, Chip, Pinata}},
    /* 10 */ {{Pistol, Shotgun}, {Soap, Fish, Candy}},
}};

// Levels count from 1 and rows from 0: level 10 gives row 9, while 0 and 11 give null. The pointer
// leads into the constant table, so the caller must not free it.
const GameController::LevelLayout* GameController::layout_for(int32_t level) {
  if (level < 1 || level > static_cast<int32_t>(kLevelLayouts.size())) return nullptr;
  return &kLevelLayouts[static_cast<size_t>(level - 1)];
}

// Entries added with field are the designer's to fill, those added with state are set by the
// running forge. The names match the ones validate_catalogue puts in its problem texts.
void GameController::describe(ff::TypeBuilder<GameController>& t) {
  // The designer's number counts only when no game core exists; otherwise on_start overwrites it.
  t.field("m_CurrentLevelNum", &GameController::m_CurrentLevelNum);
  t.field("m_GunPrefabs", &GameController::m_GunPrefabs, required_list(kGunTypeCount));
  t.field("m_ElementPrefabs", &GameController::m_ElementPrefabs, required_list(kElementTypeCount));
  // Indexed by the forged-gun number, whose highest value is 7, hence eight entries.
  t.field("m_ForgedGunPrefabs", &GameController::m_ForgedGunPrefabs, required_list(kForgedGunCount));
  t.field("m_DisableGunPrefabs", &GameController::m_DisableGunPrefabs, required_list(kGunTypeCount));
  t.field("m_DisableElementPrefabs", &GameController::m_DisableElementPrefabs, required_list(kElementTypeCount));
  // Five anchors: gun slots use 0 and 1, element slots 2 to 4.
  t.field("m_InitObjPos", &GameController::m_InitObjPos, required_list(kGunSlotCount + kElementSlotCount));
  // pick moves a gun to anchor 0 and an element to anchor 1.
  t.field("m_SelectedObjPos", &GameController::m_SelectedObjPos, required_list(2));
  t.state("m_DisableGunPos", &GameController::m_DisableGunPos);
  t.state("m_DisableElementPos", &GameController::m_DisableElementPos);
  t.field("m_ForgedObjPos", &GameController::m_ForgedObjPos);
  t.state("m_tempForgeObj1", &GameController::m_tempForgeObj1);
  t.state("m_tempForgeObj2", &GameController::m_tempForgeObj2);
  t.field("m_ForgeReady", &GameController::m_ForgeReady);
  t.state("m_ForgeCount", &GameController::m_ForgeCount);
  t.state("m_SGun", &GameController::m_SGun);
  t.state("m_SElement", &GameController::m_SElement);
  t.state("m_CheckCombNum", &GameController::m_CheckCombNum);
  t.field("m_ForgeEffect", &GameController::m_ForgeEffect);
  t.field("m_ForgeEffectGlow", &GameController::m_ForgeEffectGlow);
  t.field("m_ForgeEffect2", &GameController::m_ForgeEffect2, required_list(kForgedGunCount));
  t.field("m_StartForgeAnim", &GameController::m_StartForgeAnim);
  t.field("m_ForgeEffectAnim", &GameController::m_ForgeEffectAnim);
  t.field("m_time2MergeGuns", &GameController::m_time2MergeGuns);
  t.field("m_time2GetForgedGun", &GameController::m_time2GetForgedGun);
  t.field("m_time2ForgeEffectStart", &GameController::m_time2ForgeEffectStart);
  t.field("m_time2ForgeEffectEnd", &GameController::m_time2ForgeEffectEnd);
  t.field("camAnim", &GameController::camAnim);
  t.field("camerashake", &GameController::camerashake);
  t.field("white", &GameController::white);
  t.field("Plus", &GameController::Plus);
  t.field("GunUI", &GameController::GunUI, required_list(kGunTypeCount));
  t.field("ElementUI", &GameController::ElementUI, required_list(kElementTypeCount));
  t.field("ForgedUI", &GameController::ForgedUI, required_list(kForgedGunCount));
  t.routine("TestScene", &GameController::TestScene);
  // Relies on the minimum lengths above: it compares only the entries present and does not itself
  // report a short item list.
  t.validate(validate_catalogue);
}

// The order matters: the level number selects the row, and hiding must precede showing or it would
// hide the row again.
void GameController::on_start() {
  if (GameCore::Instance) m_CurrentLevelNum = GameCore::Instance->CurrentLevel;
  DisableObjects();
  CheckLevelObjects();
}

// The pick comes first so that its number is stored in the same frame. With a gun but no element
// picked yet, the number stored is still the starting 0.
void GameController::on_frame() {
  HandleTouchActions();
  CheckCombinationGun();
}

// Hides the items, their disabled versions and the forged guns, so that each appears only when a
// later step activates it. Badges, plus, glow and sparks are not touched and keep the state the
// scene gives them.
void GameController::DisableObjects() {
  // An entry that is gone is reported and skipped: hiding the rest is still right.
  const auto hide_all = [](std::vector<ff::ObjectRef>& list, const char* name) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (ff::SceneObject* o = list[i].get()) o->set_active(false);
      else report(std::string("DisableObjects: ") + name + "/" + std::to_string(i) + " is empty or its object is gone; skipped.");
    }
  };
  hide_all(m_GunPrefabs, "m_GunPrefabs");
  hide_all(m_ElementPrefabs, "m_ElementPrefabs");
  hide_all(m_ForgedGunPrefabs, "m_ForgedGunPrefabs");
  hide_all(m_DisableGunPrefabs, "m_DisableGunPrefabs");
  hide_all(m_DisableElementPrefabs, "m_DisableElementPrefabs");
}

// Level 4 shows m_GunPrefabs[2] and [1] at anchors 0 and 1, then m_ElementPrefabs[4], [5] and [3]
// at anchors 2, 3 and 4.
void GameController::CheckLevelObjects() {
  const LevelLayout* row = layout_for(m_CurrentLevelNum);
  if (!row) return;  // a level without a row shows nothing, so nothing can be picked
  // An item or slot that is missing is reported and left out; the rest of the row still shows.
  const auto show = [this](std::vector<ff::ObjectRef>& list, const char* name, size_t index, size_t slot) {
    // The bounds test comes before the access, so a short list is treated like an entry whose
    // object is gone.
    ff::SceneObject* item = index < list.size() ? list[index].get() : nullptr;
    ff::SceneObject* anchor = slot < m_InitObjPos.size() ? m_InitObjPos[slot].get() : nullptr;
    // When both are missing, the report names the item.
    if (!item || !anchor) {
      report("CheckLevelObjects: level " + std::to_string(m_CurrentLevelNum) + " needs " + name + "/" + std::to_string(index) +
             " at m_InitObjPos/" + std::to_string(slot) + ", but " + (item ? "that slot anchor" : "that item") +
             " is missing; left out.");
      return;
    }
    // Only the position comes from the anchor; rotation and scale stay the item's own.
    item->set_active(true);
    item->transform().set_position(anchor->transform().position());
  };
  // An empty slot keeps its anchor unused and the others do not move up: level 1 fills only
  // anchors 0 and 2.
  for (size_t s = 0; s < row->guns.size(); ++s)
    if (row->guns[s]) show(m_GunPrefabs, "m_GunPrefabs", static_cast<size_t>(*row->guns[s]), s);
  // Element anchors follow the gun anchors, so element slot 0 stands at m_InitObjPos[2].
  for (size_t s = 0; s < row->elements.size(); ++s)
    if (row->elements[s])
      show(m_ElementPrefabs, "m_ElementPrefabs", static_cast<size_t>(*row->elements[s]), kGunSlotCount + s);
}

// Goes straight to the scene by name, without the game core's LoadShootScene and without writing
// the gun number itself.
void GameController::TestScene() { engine().open_scene("Tavik Shoot Scene"); }

}  // namespace game
