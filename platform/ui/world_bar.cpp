#include "platform/ui/world_bar.h"

#include <cmath>
#include "platform/core/errors.h"
#include "platform/ui/ui_image.h"

namespace ff {

void WorldBar::describe(TypeBuilder<WorldBar>& t) {
  t.field("width", &WorldBar::width_);
  t.validate([](const WorldBar& b, Validation& v) {
    if (!(std::isfinite(b.width_) && b.width_ > 0)) v.error("width", "A world bar's full width must be a positive number.");
    if (!b.object().get_component<UIImage>()) v.error("", "A world bar shows the UIImage on its own object; it has none.");
    if (b.object().drawable().shape == Shape::None)
      v.error("", "A world bar is drawn as its object's shape; give the object a \"draw\" shape (a flat box).");
  });
}

void WorldBar::set_width(float w) {
  width_ = w;
  wake();
}

void WorldBar::on_create() { apply(); }

void WorldBar::on_late_frame() {
  apply();
  rest_late_frames();  // until the image, the width or the bar's being live changes
}

void WorldBar::apply() {
  // Components stay with their object for its whole life, so the one found first is kept.
  if (!image_) {
    image_ = object().get_component<UIImage>();
    if (image_) set_walk_hint(&image_->color_);  // the colour and the fill, side by side
  }
  const UIImage* image = image_;
  if (!image) throw ContractError("The world bar on '" + object().path() + "' has no UIImage on its object.");
  // A crowd's bars mostly show what they showed last frame: then the object is not touched.
  const Shown now{width_ * image->fill(), image->get_color()};
  if (shown_ && *shown_ == now) return;
  Drawable& d = object().drawable();
  d.size.x = now.width;
  d.color = now.color;
  shown_ = now;
}

}  // namespace ff
