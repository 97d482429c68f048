// Paints the screen layer (ui_frame.h) and the labels over shapes onto the GUI library's
// background draw list, under the inspector's windows. Text uses one large face, scaled to
// each element's font size, so big titles stay sharp.
// Needs an ImGui frame in progress (between NewFrame and Render).
#pragma once
#include <vector>
#include "app/desktop/scene_frame.h"
#include "app/desktop/ui_frame.h"

struct ImFont;

namespace ff::desktop {

// A soft darkening towards the window's edges, over the world and under the UI, that draws the
// eye to the middle of the scene.
void paint_vignette(Vec2 screen);
void paint_labels(const std::vector<Label>& labels, Vec2 screen, ImFont* font);
void paint_ui(const std::vector<UiItem>& items, Vec2 screen, ImFont* font);

}  // namespace ff::desktop
