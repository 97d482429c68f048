// The debug inspector, on Dear ImGui: the scene tree, the selected object's placement, drawn
// shape and components with their reflected fields (editable live: a value typed in goes
// through the same reflection as scene loading, so a bad value is refused with the loader's
// own message), frame time, object counts, and a menu to open any scene.
// Toggled by F1 or Tab; those keys never reach the game.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include "platform/core/ref.h"

namespace ff {
class Engine;
class SceneObject;
class Component;
struct FieldInfo;
}  // namespace ff

namespace ff::desktop {

struct FrameStats {
  float frame_seconds = 0;   // wall time of the last frame
  size_t shapes = 0, particles = 0, ui_items = 0;
};

class Inspector {
 public:
  bool shown = false;

  // Draws the inspector's windows; returns the scene the menu asked to open, or empty.
  std::string draw(Engine& engine, const FrameStats& stats);

 private:
  void tree_node(SceneObject& object);
  void object_panel(SceneObject& object);
  void component_panel(Component& component, size_t index);
  void field_editor(Component& component, const FieldInfo& field);

  ObjectId selected_{};
  std::array<float, 120> frame_ms_{};
  size_t frame_cursor_ = 0;
  std::string last_problem_;
};

}  // namespace ff::desktop
