// The forge's controller: one per forge scene. It owns the catalogue of everything the forge can
// show (three pickable guns, eight pickable elements, a disabled version of each, the eight
// forged guns, anchors, effects and badges), shows the current level's guns and elements at
// their slots, lets the player pick one gun and one element of one family, plays the forging
// show and hands over to the arena with the forged-gun number stored under "GunNum".
//
// The catalogue is filled by the designer in a fixed arrangement that everything here relies
// on: m_GunPrefabs[i] is the pickable gun tagged with the name of gunType value i,
// m_ElementPrefabs[i] the element tagged with the name of elementType value i, and each
// disabled list is parallel to its item list. The arrangement, the list lengths and the
// components each pickable item needs are checked when the scene loads (forge_catalogue.h).
//
// Flow of one visit, all on the main thread:
//   start-up   level number (from the game core when there is one), DisableObjects, then
//              CheckLevelObjects with the fixed layout table below;
//   picking    every frame HandleTouchActions (at most one pick per frame), then
//              CheckCombinationGun; the second successful pick starts ForgeCo and ForgeEffect;
//   forging    about 5.5 s of show, then the game core's LoadShootScene.
// Pitfalls:
//  - Nothing resets the picks within one load of the scene; the next visit loads it afresh.
//  - "GunNum" is written every frame from the first gun pick on (the store makes an unchanged
//    write free), and never while only an element is picked.
//  - Runtime contract breaks (an index outside a list, a pickable item that lost a component)
//    are thrown as ff::ContractError before anything is changed, so a refused pick leaves
//    every field as it was; the engine logs the error and the frame goes on.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/sequence.h"
#include "platform/fx/animation_player.h"
#include "platform/fx/camera_shake.h"
#include "platform/input/pointer_dispatch.h"
#include "platform/math/vec.h"
#include "platform/ui/ui_image.h"

namespace game {

// The integer-store key of the forged-gun number 0..7 (read by the arena's weapon rack).
inline constexpr std::string_view kGunNumKey = "GunNum";

class GameController final : public ff::Component {
 public:
  FF_COMPONENT(GameController)
  static void describe(ff::TypeBuilder<GameController>& t);

  // The enumerator names are also the tags of the pickable items.
  enum class gunType : int32_t { Rifle = 0, Pistol = 1, Shotgun = 2 };
  enum class elementType : int32_t { Heart = 0, Gum = 1, Chip = 2, Pinata = 3, Soap = 4, Fish = 5, Coin = 6, Candy = 7 };
  static constexpr int32_t kGunTypeCount = 3;
  static constexpr int32_t kElementTypeCount = 8;
  static constexpr int32_t kForgedGunCount = 8;  // forged-gun numbers 0..7
  static constexpr int32_t kGunSlotCount = 2;
  static constexpr int32_t kElementSlotCount = 3;

  // One row of the level layout: which gun or element stands in each slot (empty: none).
  // Gun slot s is m_InitObjPos[s], element slot s is m_InitObjPos[kGunSlotCount + s].
  struct LevelLayout {
    std::array<std::optional<gunType>, kGunSlotCount> guns;
    std::array<std::optional<elementType>, kElementSlotCount> elements;
  };
  // Rows for the levels 1..10; any other level number shows nothing.
  static const std::array<LevelLayout, 10> kLevelLayouts;
  // The row of `level`, or null when the level has none.
  static const LevelLayout* layout_for(int32_t level);

  // --- designer fields, in declared order ---
  int32_t m_CurrentLevelNum = 0;
  std::vector<ff::ObjectRef> m_GunPrefabs;
  std::vector<ff::ObjectRef> m_ElementPrefabs;
  std::vector<ff::ObjectRef> m_ForgedGunPrefabs;
  std::vector<ff::ObjectRef> m_DisableGunPrefabs;
  std::vector<ff::ObjectRef> m_DisableElementPrefabs;
  std::vector<ff::ObjectRef> m_InitObjPos;      // [0] [1] gun slots, [2] [3] [4] element slots
  std::vector<ff::ObjectRef> m_SelectedObjPos;  // [0] picked gun, [1] picked element
  ff::Vec3 m_DisableGunPos;                      // state
  ff::Vec3 m_DisableElementPos;                  // state
  ff::ObjectRef m_ForgedObjPos;
  ff::ObjectRef m_tempForgeObj1;                 // state: the picked gun
  ff::ObjectRef m_tempForgeObj2;                 // state: the picked element
  bool m_ForgeReady = false;                     // read by nothing
  int32_t m_ForgeCount = 0;                      // state: successful picks
  std::string m_SGun;                            // state: tag of the picked gun
  std::string m_SElement;                        // state: tag of the picked element
  int32_t m_CheckCombNum = 0;                    // state: forged-gun number of the pair
  ff::ObjectRef m_ForgeEffect;
  ff::ObjectRef m_ForgeEffectGlow;
  std::vector<ff::ObjectRef> m_ForgeEffect2;
  bool m_StartForgeAnim = false;                 // read by nothing
  bool m_ForgeEffectAnim = false;                // read by nothing
  float m_time2MergeGuns = 0;                    // read by nothing: the show's durations are fixed
  float m_time2GetForgedGun = 0;
  float m_time2ForgeEffectStart = 0;
  float m_time2ForgeEffectEnd = 0;
  ff::Ref<ff::AnimationPlayer> camAnim;
  ff::Ref<ff::CameraShake> camerashake;          // optional; only Forge plays it
  ff::Ref<ff::UIImage> white;
  ff::ObjectRef Plus;
  std::vector<ff::ObjectRef> GunUI;
  std::vector<ff::ObjectRef> ElementUI;
  std::vector<ff::ObjectRef> ForgedUI;

  // --- engine steps ---
  void on_start() override;  // level number, DisableObjects, CheckLevelObjects
  void on_frame() override;  // HandleTouchActions, then CheckCombinationGun

  // --- start-up (game_controller.cpp) ---
  void DisableObjects();
  void CheckLevelObjects();

  // --- picking (forge_picking.cpp) ---
  void HandleTouchActions();
  void TouchDownAt(ff::Vec3 position);
  void TouchMovedAt(ff::Vec3 position);
  void TouchUpAt(ff::Vec3 position);
  void TouchCanceled(ff::Vec3 position);
  void replaceGunDisableObj();
  void replaceElementDisableObj();

  // --- forging (forge_sequences.cpp) ---
  void CheckCombinationGun();
  ff::Sequence ForgeCo();
  ff::Sequence ForgeEffect();
  ff::Sequence Forge();  // a plainer show that nothing starts
  void TestScene();      // opens "Tavik Shoot Scene"; nothing calls it

  // Phones: touch 0 by its phase. Elsewhere the primary mouse button: a press this frame is a
  // down (a release in the same frame is then ignored), else a release this frame is an up.
  static constexpr ff::PointerRules kPointerRules{.mouse = ff::PointerRules::MouseRules::PressRelease,
                                                  .same_frame = ff::PointerRules::SameFrame::PressOnly,
                                                  .mouse_button = 0};

 private:
  void pick(ff::SceneObject& item, bool is_gun);
  void replace_by_disabled(std::vector<ff::ObjectRef>& items, std::vector<ff::ObjectRef>& disabled,
                           size_t index, const char* items_name, const char* disabled_name);
};

}  // namespace game
