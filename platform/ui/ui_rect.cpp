/*
 * Resolves a UI element's anchors and offsets into screen pixels by walking up the scene, and
 * rejects unusable anchors and offsets when a rectangle is validated.
 */
#include "platform/ui/ui_rect.h"
#include <cmath>
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/input/input.h"

namespace ff {

void UIRect::describe(TypeBuilder<UIRect>& t) {
  t.field("anchor_min", &UIRect::anchor_min);
  t.field("anchor_max", &UIRect::anchor_max);
  t.field("offset_min", &UIRect::offset_min);
  t.field("offset_max", &UIRect::offset_max);
  t.field("order", &UIRect::order);
  t.validate([](const UIRect& r, Validation& v) {
    // A NaN coordinate fails these comparisons too, so it is reported like an anchor outside 0..1.
    auto in01 = [](Vec2 a) { return a.x >= 0 && a.x <= 1 && a.y >= 0 && a.y <= 1; };
    if (!in01(r.anchor_min)) v.error("anchor_min", "Anchors are fractions of the parent rectangle, 0..1.");
    if (!in01(r.anchor_max)) v.error("anchor_max", "Anchors are fractions of the parent rectangle, 0..1.");
    if (!is_finite(r.offset_min) || !is_finite(r.offset_max)) v.error("offset_min", "Offsets must be finite pixel values.");
  });
}

ScreenRect UIRect::screen_rect(Vec2 screen_size) const {
  ScreenRect parent = full_screen(screen_size);
  for (SceneObject* p = object().parent(); p; p = p->parent())
    if (const UIRect* r = p->get_component<UIRect>()) {
      parent = r->screen_rect(screen_size);
      // The nearest UIRect has already resolved its own ancestors through the recursive call;
      // going on would let an outer rectangle replace it.
      break;
    }
  // With no UIRect above on an 800 x 600 screen, the default fields give x 350..450 and y
  // 280..320.
  return anchored().resolve(parent);
}

ScreenRect UIRect::screen_rect() const {
  const Input* input = engine().find_service<Input>();
  if (!input) throw ContractError("UI rectangles need the Input service for the screen size; install the input module.");
  return screen_rect(input->snapshot().screen_size());
}

}  // namespace ff
