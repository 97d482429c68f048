// Inspector edits go through the loader's reflection and the type's own checks; a refused value
// leaves the old one in place.
#include <gtest/gtest.h>
#include "app/desktop/field_edit.h"
#include "platform/core/reflection.h"
#include "platform/fx/camera.h"
#include "platform/fx/particle_system.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/world_bar.h"
#include "tests/support/modules_fixture.h"

namespace ff::desktop {
namespace {

const FieldInfo& field_of(const Component& c, std::string_view name) {
  const FieldInfo* f = c.type().find_field(name);
  if (!f) throw std::runtime_error("no field " + std::string(name));
  return *f;
}

TEST(FieldEdit, GoodValuesApplyAndRefusedOnesLeaveTheOldValue) {
  test::ModulesEngine t;
  t.load_scene(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "field_of_view": 50}]},
                                {"name": "Fx", "components": [{"type": "ParticleSystem", "lifetime": 2}]}]})");
  auto& camera = *t.engine.find("Cam")->get_component<Camera>();
  auto& particles = *t.engine.find("Fx")->get_component<ParticleSystem>();

  EXPECT_EQ(set_field(camera, field_of(camera, "field_of_view"), 75.0), "");
  EXPECT_EQ(camera.field_of_view, 75.0f);
  EXPECT_EQ(set_field(camera, field_of(camera, "background"), nlohmann::json::array({0.5, 0.25, 0, 1})), "");
  EXPECT_EQ(camera.background, (Color{0.5f, 0.25f, 0, 1}));

  struct Row {
    Component* component;
    const char* field;
    nlohmann::json value;
    const char* problem_mentions;
  };
  const Row rows[] = {
      {&particles, "lifetime", 0.0, "lifetime"},            // the type's own check
      {&camera, "projection", "Fisheye", "Fisheye"},        // not one of the enum's names
      {&camera, "field_of_view", "wide", "field_of_view"},  // the wrong kind of value
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    const FieldInfo& f = field_of(*r.component, r.field);
    const nlohmann::json before = f.to_json(r.component);
    const std::string problem = set_field(*r.component, f, r.value);
    EXPECT_NE(problem.find(r.problem_mentions), std::string::npos) << problem;
    EXPECT_EQ(f.to_json(r.component), before);
  }
}

// An edit goes straight into the field, past the setters: a world bar resting on its image must
// still show it at the next frame, whichever of the two components was edited.
TEST(FieldEdit, AnEditedImageOrBarIsShownByTheRestingWorldBar) {
  test::ModulesEngine t;
  SceneObject& o = t.load_scene(R"({"objects": [{"name": "Bar", "draw": {"shape": "box"},
      "components": [{"type": "UIImage"}, {"type": "WorldBar", "width": 2}]}]})");
  Component& image = *o.get_component<UIImage>();
  Component& bar = *o.get_component<WorldBar>();
  struct Row {
    Component* component;
    const char* field;
    nlohmann::json value;
    float width;
    Color color;
  } rows[] = {
      {&image, "fill", 0.25, 0.5f, {1, 1, 1, 1}},
      {&image, "color", nlohmann::json::array({0, 1, 0, 1}), 0.5f, {0, 1, 0, 1}},
      {&bar, "width", 4.0, 1, {0, 1, 0, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    t.run_frames(3);  // resting
    ASSERT_EQ(set_field(*r.component, field_of(*r.component, r.field), r.value), "");
    t.run_frames(1);
    EXPECT_FLOAT_EQ(o.drawable().size.x, r.width);
    EXPECT_EQ(o.drawable().color, r.color);
  }
}

}  // namespace
}  // namespace ff::desktop
