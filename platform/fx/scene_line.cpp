/*
 * Registers a line's fields for reflection with a check on its width, and maps the point indices 0
 * and 1 onto the two end points, refusing any other index with a ContractError.
 */
#include "platform/fx/scene_line.h"
#include <cmath>
#include <string>
#include "platform/core/errors.h"

namespace ff {

void SceneLine::describe(TypeBuilder<SceneLine>& t) {
  t.field("start", &SceneLine::start);
  t.field("end", &SceneLine::end);
  t.field("color", &SceneLine::color);
  t.field("width", &SceneLine::width);
  t.field("visible", &SceneLine::visible);
  t.validate([](const SceneLine& l, Validation& v) {
    // The negated test also refuses NaN, which fails every ordering comparison; infinity passes it
    // and needs the second test.
    if (!(l.width > 0) || !std::isfinite(l.width)) v.error("width", "The line width must be positive.");
  });
}

void SceneLine::set_point(int index, Vec3 world) {
  if (index == 0)
    start = world;
  else if (index == 1)
    end = world;
  else
    throw ContractError("A scene line has points 0 and 1; point " + std::to_string(index) + " was set.");
}

Vec3 SceneLine::point(int index) const {
  if (index == 0) return start;
  if (index == 1) return end;
  throw ContractError("A scene line has points 0 and 1; point " + std::to_string(index) + " was read.");
}

}  // namespace ff
