// The UI module: detects presses of UI controls from the frame's pointer input.
//
//   auto input = ff::install_input(engine);
//   auto ui = ff::install_ui(engine);   // after install_input (checked); keep it alive
//
// Where in the frame: in step 1, right after the input module has built the snapshot and
// before any fixed step or on_frame. A control's routine therefore runs before the rest of the
// frame, so everything the frame does afterwards (fixed steps, frame callbacks, sequences) sees
// its effect, a screen it hides is not updated for a frame it no longer shows, and a scene
// change it requests happens at the end of this same frame.
//
// Rule: when a pointer (any touch, or the primary mouse button) goes down, the topmost pressable
// control whose rectangle contains the point takes it (UIRect stacking); when that pointer comes
// up inside the same control's rectangle, the control is pressed. A cancelled touch, a release
// outside, or the control becoming unpressable in between presses nothing. A mouse press and
// release within one frame is a press.
// Ownership: install_ui() returns the module; the host owns it, keeps it alive for every frame
// the engine steps and destroys it while the engine still exists (declare it after the engine).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/core/engine.h"
#include "platform/ui/ui_button.h"

namespace ff {

class ComponentRegistry;
class InputSnapshot;

class UIModule final : public EngineSystem {
 public:
  explicit UIModule(Engine& engine);  // ContractError when the input module is not installed
  ~UIModule() override;
  UIModule(const UIModule&) = delete;
  UIModule& operator=(const UIModule&) = delete;

  void begin_frame(Engine& engine) override;
  void scene_unloading(Engine&) override { held_.clear(); }

  // The topmost pressable control at a screen point, or null.
  UIButton* control_at(Vec2 screen_point) const;

 private:
  struct Held {
    bool mouse = false;
    int32_t touch_id = 0;
    Ref<UIButton> control;
  };
  void pointer_down(bool mouse, int32_t touch_id, Vec2 at);
  void pointer_up(bool mouse, int32_t touch_id, Vec2 at, bool canceled);

  Engine& engine_;
  std::vector<Held> held_;
};

// UIRect, UIImage, UIText, UIButton, WorldBar.
void register_ui_components(ComponentRegistry& registry);
// Registers the components (unless already registered) and installs the module.
std::unique_ptr<UIModule> install_ui(Engine& engine);

}  // namespace ff
