// Scene lines: a straight line between two world points, drawn by the client while shown (a
// laser, a tether). Points are set by code; show() and hide() switch it without touching its
// points.
// Pitfall: a line is drawn only while it is shown and its component is active and enabled.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace ff {

class SceneLine final : public Component {
 public:
  FF_COMPONENT(SceneLine)
  static void describe(TypeBuilder<SceneLine>& t);

  // --- designer fields ---
  Vec3 start;                  // world point 0
  Vec3 end{0, 0, 1};           // world point 1
  Color color{1, 0.2f, 0.2f, 1};
  float width = 0.05f;         // world units, > 0
  bool visible = true;

  // index 0 is start, 1 is end; any other index is a ContractError.
  void set_point(int index, Vec3 world);
  Vec3 point(int index) const;
  void show() { visible = true; }
  void hide() { visible = false; }
  bool shown() const { return visible && active_and_enabled(); }
};

}  // namespace ff
