/*
 * Turns the frame's pointer input into control presses. begin_frame() reads the snapshot;
 * pointer_down() finds the topmost pressable control and stores it in held_ under its pointer, and
 * pointer_up() takes that entry out and presses the control if the release is still inside it.
 * held_ carries a press across frames, so several fingers can hold controls at once.
 */
#include "platform/ui/ui_module.h"
#include <algorithm>
#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/input/input_module.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/world_bar.h"

namespace ff {

UIModule::UIModule(Engine& engine) : engine_(engine) {
  // Presses are read from the snapshot the input module builds in the same hook, so that
  // module must already be in the frame ahead of this one.
  if (!engine.find_service<InputModule>())
    throw ContractError("Install the input module before the UI module: UI presses read the frame's input.");
  engine.provide<UIModule>(*this);
  engine.add_system(*this);
}

UIModule::~UIModule() {
  engine_.remove_system(*this);
  engine_.withdraw<UIModule>();
}

UIButton* UIModule::control_at(Vec2 p) const {
  UIButton* best = nullptr;
  int32_t best_order = 0;
  for (UIButton* b : engine_.find_components<UIButton>()) {
    if (!b->can_press()) continue;
    const UIRect* r = b->object().get_component<UIRect>();
    if (!r || !r->contains(p)) continue;
    // Later in scene order wins ties: it is drawn above.
    if (!best || r->order >= best_order) {
      best = b;
      best_order = r->order;
    }
  }
  return best;
}

void UIModule::pointer_down(bool mouse, int32_t touch_id, Vec2 at) {
  // A pointer holds at most one control, so an entry left from a down without an up goes first.
  // The touch id is ignored for the mouse.
  std::erase_if(held_, [&](const Held& h) { return h.mouse == mouse && (mouse || h.touch_id == touch_id); });
  if (UIButton* b = control_at(at)) held_.push_back({mouse, touch_id, Ref<UIButton>(b)});
}

void UIModule::pointer_up(bool mouse, int32_t touch_id, Vec2 at, bool canceled) {
  auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.mouse == mouse && (mouse || h.touch_id == touch_id); });
  if (it == held_.end()) return;
  Ref<UIButton> control = it->control;
  // Removed before the checks and the press, so the hold is used up whatever the outcome.
  held_.erase(it);
  UIButton* b = control.get();
  if (canceled || !b || !b->can_press()) return;
  const UIRect* r = b->object().get_component<UIRect>();
  // Only the held control's own rectangle is tested, so another control that has since appeared
  // above it does not stop the press.
  if (r && r->contains(at)) b->press();
}

void UIModule::begin_frame(Engine& engine) {
  const InputSnapshot& in = engine.service<Input>().snapshot();
  for (const Touch& t : in.touches()) {
    if (t.phase == TouchPhase::Began) pointer_down(false, t.id, t.position);
    else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
      pointer_up(false, t.id, t.position, t.phase == TouchPhase::Canceled);
  }
  // Down is handled before up, so a click that starts and ends within one frame still presses.
  if (in.mouse_down(0)) pointer_down(true, 0, in.mouse_position());
  if (in.mouse_up(0)) pointer_up(true, 0, in.mouse_position(), false);
}

void register_ui_components(ComponentRegistry& registry) {
  registry.add<UIRect>();
  registry.add<UIImage>();
  registry.add<UIText>();
  registry.add<UIButton>();
  registry.add<WorldBar>();
}

std::unique_ptr<UIModule> install_ui(Engine& engine) {
  register_ui_components(engine.registry());
  return std::make_unique<UIModule>(engine);
}

}  // namespace ff
