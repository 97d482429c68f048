/*
 * Turns labels, screen items and an edge darkening into commands on ImGui's background draw list,
 * which appear once ImGui renders. The public functions share that list, so the order they are
 * called in is the order things stack, and within paint_ui() later items cover earlier ones. Item
 * and label positions count upwards and go through to_gui() first: on a screen 960 high, y = 100
 * becomes 860.
 */
#include "app/desktop/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <string_view>

namespace ff::desktop {

namespace {

// Clamps each channel before packing, since a value above 255 would spill into the neighbouring
// byte. 0.5 becomes 128.
ImU32 rgba(Color c, float alpha_scale = 1) {
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha_scale));
}

// Engine pixels count from the bottom-left, the GUI library's from the top-left.
ImVec2 to_gui(Vec2 p, Vec2 screen) { return {p.x, screen.y - p.y}; }

// Text with a soft dark shadow, so light text stays readable on the forge's bright glow.
void shadowed_text(ImDrawList* dl, ImFont* font, float size, ImVec2 at, Color color, std::string_view text) {
  // The shadow is one pixel off up to size 20 and grows from there, to two pixels at size 40.
  const float offset = std::max(1.0f, size / 20);
  dl->AddText(font, size, {at.x + offset, at.y + offset}, IM_COL32(0, 0, 0, static_cast<int>(150 * color.a)),
              text.data(), text.data() + text.size());
  dl->AddText(font, size, at, rgba(color), text.data(), text.data() + text.size());
}

// Splits the text at line breaks and centres the block vertically in its rectangle. Three lines of
// size 20 take 23 pixels each, 69 in all, so in a rectangle 100 high the first starts 15.5 below
// the top. The lines are views into item.text, not copies.
void paint_text(ImDrawList* dl, ImFont* font, const UiItem& item, Vec2 screen) {
  std::vector<std::string_view> lines;
  std::string_view rest = item.text;
  for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
    lines.push_back(rest.substr(0, nl));
  // What follows the last line break is a line too, even when empty, so a trailing break shifts
  // the text up by half a line.
  lines.push_back(rest);
  const float size = item.font_size, line_height = size * 1.15f;
  const ImVec2 top_left = to_gui({item.rect.min.x, item.rect.max.y}, screen);
  float y = top_left.y + (item.rect.height() - line_height * static_cast<float>(lines.size())) * 0.5f;
  for (std::string_view line : lines) {
    ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, line.data(), line.data() + line.size());
    // A line wider than its rectangle is drawn smaller rather than cut off at the screen's edge.
    float line_size = size;
    if (extent.x > item.rect.width() && extent.x > 0) {
      // Text 300 wide at size 30 in a rectangle 200 wide drops to size 20. It is measured again
      // because the alignment below needs the new extent.
      line_size = size * item.rect.width() / extent.x;
      extent = font->CalcTextSizeA(line_size, 1e9f, 0, line.data(), line.data() + line.size());
    }
    float x = top_left.x;
    if (item.alignment == TextAlignment::Center) x += (item.rect.width() - extent.x) * 0.5f;
    if (item.alignment == TextAlignment::Right) x += item.rect.width() - extent.x;
    // A shrunken line is centred within the full line height, so the spacing between lines stays
    // even.
    shadowed_text(dl, font, line_size, {x, y + (line_height - extent.y) * 0.5f}, item.color, line);
    y += line_height;
  }
}

void paint_image(ImDrawList* dl, const UiItem& item, Vec2 screen) {
  if (item.rect.empty() || item.color.a <= 0) return;
  // The engine's upper edge is max.y, which turns into the smaller y here, making a the top-left
  // corner and b the bottom-right.
  const ImVec2 a = to_gui({item.rect.min.x, item.rect.max.y}, screen), b = to_gui({item.rect.max.x, item.rect.min.y}, screen);
  if (item.text.empty()) {  // a plain rectangle: bars, panels, the white fade
    dl->AddRectFilled(a, b, rgba(item.color));
    return;
  }
  // A named picture (badges, icons): drawn as a rounded tile in its colour with a light rim and
  // a darker lower half, since the pictures themselves are not shipped.
  const float rounding = std::min(item.rect.width(), item.rect.height()) * 0.18f;
  dl->AddRectFilled(a, b, rgba(item.color), rounding);
  const Color shade{0, 0, 0, 0.18f * item.color.a};
  // Only the bottom corners are rounded: the shade follows the tile's outline below and keeps a
  // straight edge across its middle.
  dl->AddRectFilled({a.x, (a.y + b.y) * 0.5f}, b, rgba(shade), rounding, ImDrawFlags_RoundCornersBottom);
  // A tile 100 pixels square has rounding 18 and a rim of 2.7; for one of 40 the rim would be
  // 1.08, so the minimum of 1.5 applies.
  dl->AddRect(a, b, rgba({1, 1, 1, 0.55f * item.color.a}), rounding, 0, std::max(1.5f, rounding * 0.15f));
}

void paint_joystick(ImDrawList* dl, const UiItem& item, Vec2 screen) {
  const ImVec2 base = to_gui(item.base, screen), knob = to_gui(item.knob, screen);
  dl->AddCircleFilled(base, item.radius, IM_COL32(255, 255, 255, 40), 48);
  dl->AddCircle(base, item.radius, IM_COL32(255, 255, 255, 120), 48, 3);
  dl->AddCircleFilled(knob, item.radius * 0.42f, IM_COL32(255, 255, 255, 150), 32);
}

}  // namespace

// Draws four bands, each fading from dark at the window's edge to clear inwards. They overlap in
// the corners, which therefore come out darkest. The coordinates are already in the GUI's top-left
// system.
void paint_vignette(Vec2 screen) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const ImU32 dark = IM_COL32(0, 0, 0, 90), clear = IM_COL32(0, 0, 0, 0);
  const float band_x = screen.x * 0.22f, band_y = screen.y * 0.16f;
  // The four colours go clockwise from the top-left corner.
  dl->AddRectFilledMultiColor({0, 0}, {band_x, screen.y}, dark, clear, clear, dark);
  dl->AddRectFilledMultiColor({screen.x - band_x, 0}, {screen.x, screen.y}, clear, dark, dark, clear);
  dl->AddRectFilledMultiColor({0, 0}, {screen.x, band_y}, dark, dark, clear, clear);
  dl->AddRectFilledMultiColor({0, screen.y - band_y}, {screen.x, screen.y}, clear, clear, dark, dark);
}

void paint_labels(const std::vector<Label>& labels, Vec2 screen, ImFont* font) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const Label& l : labels) {
    // Sized with the shape on the screen, within readable bounds.
    const float size = std::clamp(l.extent * 0.42f, 16.0f, 30.0f);
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, l.text.c_str());
    const ImVec2 at = to_gui(l.pixel, screen);
    // AddText places text by its top-left corner, so half the measured extent is taken off to
    // centre the label on its pixel.
    shadowed_text(dl, font, size, {at.x - extent.x * 0.5f, at.y - extent.y * 0.5f}, {1, 1, 1, 0.95f}, l.text);
  }
}

void paint_ui(const std::vector<UiItem>& items, Vec2 screen, ImFont* font) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const UiItem& item : items) switch (item.kind) {
      case UiItem::Kind::Image:
        paint_image(dl, item, screen);
        break;
      case UiItem::Kind::Text:
        paint_text(dl, font, item, screen);
        break;
      case UiItem::Kind::Joystick:
        paint_joystick(dl, item, screen);
        break;
    }
}

}  // namespace ff::desktop
