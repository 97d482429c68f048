/*
 * Keeps an image's colour and fill fraction, waking the object when a setter runs, and cuts a
 * rectangle down to its filled part.
 */
#include "platform/ui/ui_image.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/ui_rect.h"
#include "platform/ui/world_bar.h"

namespace ff {

void UIImage::describe(TypeBuilder<UIImage>& t) {
  t.field("color", &UIImage::color_);
  t.field("image", &UIImage::image);
  t.field("fill_direction", &UIImage::fill_direction, {.enum_names = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"}});
  t.field("fill", &UIImage::fill_);
  t.validate([](const UIImage& i, Validation& v) {
    // Written as a negated range so that NaN, which fails both comparisons, is an error too.
    if (!(i.fill_ >= 0 && i.fill_ <= 1)) v.error("fill", "The fill fraction must lie in 0..1.");
    if (!i.object().get_component<UIRect>() && !i.object().get_component<WorldBar>())
      v.error("", "A UI image needs a UIRect on the same object to have a place on the screen (or a WorldBar to be "
                  "shown in the world).");
  });
}

void UIImage::set_fill(float fraction) {
  // NaN is caught first because clamp would pass it through.
  fill_ = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  wake_object();
}

void UIImage::set_color(Color c) {
  color_ = c;
  wake_object();
}

ScreenRect UIImage::filled_rect(const ScreenRect& r) const {
  ScreenRect f = r;
  // For x from 100 to 300 and fill 0.25, w is 50: LeftToRight gives 100..150, RightToLeft
  // 250..300. min.y counts as the bottom edge.
  const float w = r.width() * fill_, h = r.height() * fill_;
  switch (fill_direction) {
    case FillDirection::LeftToRight: f.max.x = r.min.x + w; break;
    case FillDirection::RightToLeft: f.min.x = r.max.x - w; break;
    case FillDirection::BottomToTop: f.max.y = r.min.y + h; break;
    case FillDirection::TopToBottom: f.min.y = r.max.y - h; break;
  }
  return f;
}

}  // namespace ff
