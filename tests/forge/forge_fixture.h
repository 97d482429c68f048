// A forge built in code: a controller with a complete catalogue (three guns, eight elements,
// their disabled versions, eight forged guns, anchors, effects, badges, the camera with its
// animation and the white overlay), over an engine with input, effects, UI and physics, an
// in-memory store and an empty arena scene at build index 2. The rule tests use it so that
// they do not depend on the shipped scene.
//
//   ForgeWorld w({.level = 3});
//   w.start();                           // the frame of the controller's start-up
//   w.click(w.gun(gunType::Pistol));     // one frame: the press at the item's screen position
//
// Everything is built under one inactive root, so nothing comes to life before start().
// Items sit in a storage row before start-up; the layout moves the level's items to the slots.
// Every item swings like the forge's (y between -20 and 20) so that the pick's reset shows.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "core/game_core.h"
#include "core/register.h"
#include "forge/forge_catalogue.h"
#include "forge/game_controller.h"
#include "forge/obj_movement.h"
#include "forge/register.h"
#include "platform/fx/animation_player.h"
#include "platform/fx/camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/store/int_store.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/modules_fixture.h"
#include "tests/support/type_checks.h"

namespace game::test {

using gunType = GameController::gunType;
using elementType = GameController::elementType;

struct ForgeOptions {
  int32_t level = 3;               // the designer's level number
  std::optional<int32_t> core_level = std::nullopt;  // a game core with this CurrentLevel
};

class ForgeWorld : public ff::test::ModulesEngine {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;
  static constexpr int kScreenWidth = 540;
  static constexpr int kScreenHeight = 960;

  std::unique_ptr<ff::PhysicsSystem> physics_module = ff::install_physics(engine);
  std::unique_ptr<ff::IntStore> store = ff::IntStore::in_memory();

  // Every store write, with the frame it happened in.
  struct Write {
    uint64_t frame;
    std::string key;
    int32_t value;
  };
  std::vector<Write> writes;
  std::vector<int> scenes_loaded;

  GameController* controller = nullptr;
  ff::SceneObject* root = nullptr;
  ff::SceneObject* camera = nullptr;
  ff::SceneObject* white = nullptr;
  std::vector<ff::SceneObject*> slots, selected;

  explicit ForgeWorld(ForgeOptions options = {}) {
    register_forge_components(engine.registry());
    register_core_components(engine.registry());
    engine.provide(*store);
    store->on_write = [this](std::string_view key, int32_t value, bool) {
      writes.push_back({engine.frame_count(), std::string(key), value});
    };
    engine.set_scene_catalog({{2, {"arena", "Tavik Shoot Scene"}, write_scene("arena", R"({"objects": [{"name": "Arena"}]})")}});
    engine.on_scene_loaded = [this](int index, const std::string&) { scenes_loaded.push_back(index); };
    input().push(ff::InputEvent::screen_size(kScreenWidth, kScreenHeight));
    build(options);
  }

  // The frame of the start-up: the root comes to life and every on_start runs.
  void start() {
    root->set_active(true);
    frame();
  }
  void frame(float dt = kFrame) { engine.step(dt); }
  void run_seconds(double seconds, float dt = kFrame) {
    const double until = engine.time() + seconds;
    while (engine.time() < until - 1e-9) frame(dt);
  }

  ff::SceneObject& gun(gunType g) { return *controller->m_GunPrefabs.at(static_cast<size_t>(g)); }
  ff::SceneObject& element(elementType e) { return *controller->m_ElementPrefabs.at(static_cast<size_t>(e)); }
  ff::SceneObject& disabled_gun(gunType g) { return *controller->m_DisableGunPrefabs.at(static_cast<size_t>(g)); }
  ff::SceneObject& disabled_element(elementType e) { return *controller->m_DisableElementPrefabs.at(static_cast<size_t>(e)); }
  ff::SceneObject& forged(int32_t n) { return *controller->m_ForgedGunPrefabs.at(static_cast<size_t>(n)); }

  ff::Vec2 screen_of(const ff::SceneObject& o) const {
    const ff::Vec3 s = ff::Camera::main(engine)->world_to_screen(o.transform().position());
    return {s.x, s.y};
  }
  // Presses and releases the primary pointer at `at` and runs the frame of the press.
  void click(ff::Vec2 at) {
    input().tap(at);
    frame();
    frame();  // the release
  }
  void click(const ff::SceneObject& o) { click(screen_of(o)); }
  // A screen point that shows no collider (between the slots and the selected anchors).
  ff::Vec2 empty_space() const { return {kScreenWidth * 0.5f, kScreenHeight * 0.3f}; }

  std::vector<Write> gun_num_writes() const {
    std::vector<Write> out;
    for (const Write& w : writes)
      if (w.key == kGunNumKey) out.push_back(w);
    return out;
  }

  // The problems the load-time check finds in the controller as it stands.
  std::vector<std::string> validation_problems() const { return ff::test::type_check(*controller); }

 private:
  ff::SceneObject& make(const std::string& name, ff::SceneObject* parent, ff::Vec3 position = {}, bool active = true) {
    ff::SceneObject& o = engine.create_object(name, parent);
    o.transform().set_position(position);
    o.set_active(active);
    return o;
  }

  ff::SceneObject& pickable(const std::string& tag, ff::SceneObject* parent, ff::Vec3 storage) {
    ff::SceneObject& o = make(tag, parent, storage);
    o.set_tag(tag);
    o.add_component<ff::Collider>();
    ObjMovement& m = o.add_component<ObjMovement>();
    m.rotateThisObject = true;
    m.rotatingSpeed = {0, 30, 0};
    m.endAngles = {0, 40, 0};
    m.beginAngles = {0, 20, 0};
    ff::AnimationPlayer& p = o.add_component<ff::AnimationPlayer>();
    p.clip = "wobble";
    p.clip_length = 0.5f;
    p.looping = true;
    p.keys = {{0, {}, {}}, {0.25f, {0, 0.3f, 0}, {0, 0, 10}}, {0.5f, {}, {}}};
    p.set_enabled(false);  // switched on by the forging show
    return o;
  }

  ff::SceneObject& badge(const std::string& name, ff::SceneObject* parent) {
    ff::SceneObject& o = make(name, parent, {}, false);
    o.add_component<ff::UIRect>();
    return o;
  }

  void build(const ForgeOptions& options) {
    root = &make("Forge", nullptr);
    root->set_active(false);
    ff::SceneObject& r = *root;

    camera = &make("Main Camera", &r, {0, 0, -20});
    camera->set_tag("MainCamera");
    camera->add_component<ff::Camera>();
    ff::AnimationPlayer& cam_anim = camera->add_component<ff::AnimationPlayer>();
    cam_anim.clip = "push-in";
    cam_anim.clip_length = 1;
    cam_anim.play_on_enable = false;

    ff::SceneObject& controller_object = make("Controller", &r);
    controller = &controller_object.add_component<GameController>();
    GameController& c = *controller;
    c.m_CurrentLevelNum = options.level;
    c.camAnim = &cam_anim;

    ff::SceneObject& items = make("Items", &r);
    for (int32_t g = 0; g < GameController::kGunTypeCount; ++g) {
      const std::string name(gun_name(static_cast<gunType>(g)));
      c.m_GunPrefabs.push_back(pickable(name, &items, {-9.0f + 1.5f * static_cast<float>(g), 9, 0}));
      c.m_DisableGunPrefabs.push_back(make(name + " (disabled)", &items, {-9.0f + 1.5f * static_cast<float>(g), 7, 0}));
      c.GunUI.push_back(badge(name + " badge", &r));
    }
    for (int32_t e = 0; e < GameController::kElementTypeCount; ++e) {
      const std::string name(element_name(static_cast<elementType>(e)));
      c.m_ElementPrefabs.push_back(pickable(name, &items, {-9.0f + 1.5f * static_cast<float>(e), -9, 0}));
      c.m_DisableElementPrefabs.push_back(make(name + " (disabled)", &items, {-9.0f + 1.5f * static_cast<float>(e), -7, 0}));
      c.ElementUI.push_back(badge(name + " badge", &r));
    }
    for (int32_t n = 0; n < GameController::kForgedGunCount; ++n) {
      ff::SceneObject& f = make("Forged " + std::to_string(n), &items, {12, 0, 0});
      f.transform().set_local_scale({1.5f, 1.5f, 1.5f});
      c.m_ForgedGunPrefabs.push_back(f);
      c.ForgedUI.push_back(badge("Forged badge " + std::to_string(n), &r));
      c.m_ForgeEffect2.push_back(make("Forged effect " + std::to_string(n), &r, {0, 6, 0}, false));
    }

    // Two gun slots above three element slots; the picked pair goes below them.
    const ff::Vec3 slot_positions[] = {{-2, 4, 0}, {2, 4, 0}, {-3, 0, 0}, {0, 0, 0}, {3, 0, 0}};
    for (int i = 0; i < 5; ++i) slots.push_back(&make("Slot " + std::to_string(i), &r, slot_positions[i]));
    for (ff::SceneObject* s : slots) c.m_InitObjPos.push_back(*s);
    selected.push_back(&make("Selected gun", &r, {-1.5f, -6, 0}));
    selected.push_back(&make("Selected element", &r, {1.5f, -6, 0}));
    for (ff::SceneObject* s : selected) {
      s->transform().set_local_scale({0.8f, 0.8f, 0.8f});
      c.m_SelectedObjPos.push_back(*s);
    }
    c.m_ForgedObjPos = make("Forged anchor", &r, {0, 6, 0});
    c.m_ForgeEffect = make("Spark", &r, {0, -6, 0}, false);
    c.m_ForgeEffectGlow = make("Glow", &r, {0, 6, 0}, false);
    c.Plus = badge("Plus", &r);

    white = &make("White", &r);
    ff::UIRect& rect = white->add_component<ff::UIRect>();
    rect.anchor_min = {0, 0};
    rect.anchor_max = {1, 1};
    rect.offset_min = rect.offset_max = {0, 0};
    ff::UIImage& image = white->add_component<ff::UIImage>();
    image.set_color({1, 1, 1, 0});
    c.white = &image;

    if (options.core_level) {
      // A game core that only lends its level: its object never comes to life, so it does not
      // run the boot flow (its scheduled scene change) in these tests.
      ff::SceneObject& core_object = make("GameCore", nullptr, {}, false);
      GameCore& core = core_object.add_component<GameCore>();
      core.CurrentLevel = *options.core_level;
      GameCore::Instance = &core;
    }
  }
};

}  // namespace game::test
