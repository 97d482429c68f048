// Every UI element's rectangle on the screen: the one place that says where a control, image
// or text is, so the client draws it there, pointer presses hit it there, and the headless
// "press this object" helper presses there (at its centre).
//
// The rectangle is anchored to the nearest ancestor that has a UIRect, or to the screen (its
// size comes from the Input service's snapshot): corners at anchor fractions of the parent plus
// pixel offsets (platform/input/screen_rect.h). Screens are plain objects carrying a full-screen
// UIRect; activating and deactivating them shows and hides everything below.
// Stacking: elements are drawn, and take presses, by `order` (higher on top), then by scene
// order (later on top), so a child is above its panel unless told otherwise.
// Pitfall: an element whose object is inactive in the hierarchy is neither drawn nor pressed,
// whatever its rectangle.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/input/screen_rect.h"

namespace ff {

class UIRect final : public Component {
 public:
  FF_COMPONENT(UIRect)
  static void describe(TypeBuilder<UIRect>& t);

  // --- designer fields ---
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 offset_min{-50, -20};  // pixels; the default is a 100 x 40 box in the parent's middle
  Vec2 offset_max{50, 20};
  int32_t order = 0;

  // In pixels from the screen's bottom-left corner. ContractError without the Input service.
  ScreenRect screen_rect() const;
  ScreenRect screen_rect(Vec2 screen_size) const;
  bool contains(Vec2 screen_point) const { return screen_rect().contains(screen_point); }
  AnchoredRect anchored() const { return {anchor_min, anchor_max, offset_min, offset_max}; }
};

}  // namespace ff
