/*
 * Walks the scene from its roots and flattens the visible images and texts into one list in
 * drawing order. visit() tags each item with its rectangle's order, collect_ui() sorts by that tag
 * and drops it, and held joysticks are then appended from a separate search.
 */
#include "app/desktop/ui_frame.h"

#include <algorithm>
#include "platform/core/engine.h"
#include "platform/input/floating_joystick.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"

namespace ff::desktop {

namespace {

struct Ordered {
  int32_t order;
  size_t sequence;
  UiItem item;
};

void visit(const SceneObject& o, Vec2 screen, std::vector<Ordered>& out) {
  // Checking the object's own flag is enough: an inactive parent ends the walk here, so its
  // children are not reached.
  if (!o.active_self()) return;
  // An object without an enabled UIRect adds no item itself, yet its children are still visited.
  if (const auto* rect = o.get_component<UIRect>(); rect && rect->enabled()) {
    const ScreenRect r = rect->screen_rect(screen);
    if (const auto* image = o.get_component<UIImage>(); image && image->enabled()) {
      UiItem item;
      item.kind = UiItem::Kind::Image;
      item.rect = image->filled_rect(r);
      item.color = image->get_color();
      item.text = image->image;
      out.push_back({rect->order, out.size(), item});
    }
    // Comes after the image so that, at equal order, an object's text lands on top of its own
    // picture.
    if (const auto* text = o.get_component<UIText>(); text && text->enabled() && !text->text.empty()) {
      UiItem item;
      item.kind = UiItem::Kind::Text;
      item.rect = r;
      item.color = text->color;
      item.text = text->text;
      item.font_size = text->font_size;
      item.alignment = text->alignment;
      out.push_back({rect->order, out.size(), item});
    }
  }
  for (size_t i = 0; i < o.child_count(); ++i) visit(o.child(i), screen, out);
}

}  // namespace

std::vector<UiItem> collect_ui(const Engine& engine, Vec2 screen) {
  std::vector<Ordered> ordered;
  for (ObjectId id : engine.roots())
    if (const SceneObject* root = object_table::find(id)) visit(*root, screen, ordered);
  // Must be stable, since equal orders keep the order of the walk: 5, 0, 5 becomes 0 followed by
  // the two 5s as they were found.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
  std::vector<UiItem> items;
  items.reserve(ordered.size());
  for (Ordered& o : ordered) items.push_back(std::move(o.item));
  for (const FloatingJoystick* stick : engine.find_components<FloatingJoystick>()) {
    if (!stick->active_and_enabled() || !stick->held()) continue;
    UiItem item;
    item.kind = UiItem::Kind::Joystick;
    item.base = stick->base_position();
    item.knob = stick->knob_position();
    item.radius = stick->radius;
    items.push_back(item);
  }
  return items;
}

}  // namespace ff::desktop
