// What the window draws, checked without a window: the projection lands a world point on the
// pixel the engine's camera names, and the gathered frame (shapes, see-through order, labels,
// particles, UI order and fills) follows the scene's data.
#include <gtest/gtest.h>
#include "app/desktop/render_math.h"
#include "app/desktop/scene_frame.h"
#include "app/desktop/ui_frame.h"
#include "platform/fx/camera.h"
#include "platform/math/functions.h"
#include "platform/fx/particle_system.h"
#include "platform/ui/ui_image.h"
#include "tests/support/modules_fixture.h"

namespace ff::desktop {
namespace {

// Each test loads a small scene from JSON text into a real engine, then passes that engine to the
// functions that prepare a picture and checks the plain data they return, so no window or graphics
// device is needed. Projection is checked against hand-computed pixels and against the engine's
// own camera, and the collecting functions against the objects in the scene. The size here has to
// match the one the fixture pushes, because both sides are compared in pixels.
constexpr Vec2 kScreen{540, 960};

// The test framework builds a new fixture for each test, so no engine, scene or input carries over
// from one test to the next.
class RenderFrame : public ::testing::Test {
 protected:
  test::ModulesEngine t;
  void SetUp() override {
    // The size is queued as input, so a frame has to run after it before a test relies on the
    // engine's screen.
    t.input().push(InputEvent::screen_size(540, 960));
    t.run_frames(1);
  }
};

TEST_F(RenderFrame, KnownPointsLandOnKnownPixels) {
  t.load_scene(R"({"objects": [{"name": "Cam", "position": [0, 0, -10],
                  "components": [{"type": "Camera", "field_of_view": 60}]}]})");
  const View view = camera_view(*Camera::main(t.engine), kScreen);
  // The camera's 60 degrees are its full vertical angle, so half of it is used: 10 * tan(30
  // degrees) is about 5.77 units.
  const float top = 10 * std::tan(30 * kDegToRad);  // half the visible height at depth 10
  struct Row {
    Vec3 world;
    Vec3 pixel;
  };
  // Pixel y grows upwards from the bottom edge, and pixel z is the depth in front of the camera,
  // which stands at z = -10. The corner's x scales the half height by the screen's aspect: 5.77 *
  // 540 / 960 is about 3.25.
  const Row rows[] = {
      {{0, 0, 0}, {270, 480, 10}},             // the centre of the screen
      {{0, top, 0}, {270, 960, 10}},           // the top edge
      {{top * 540 / 960, -top, 0}, {540, 0, 10}},  // the bottom-right corner
      {{0, 0, -5}, {270, 480, 5}},             // nearer, still centred
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.world.x << "," << r.world.y << "," << r.world.z);
    const Vec3 p = project_to_pixel(view, r.world);
    EXPECT_NEAR(p.x, r.pixel.x, 1e-3);
    EXPECT_NEAR(p.y, r.pixel.y, 1e-3);
    EXPECT_NEAR(p.z, r.pixel.z, 1e-4);
  }
}

TEST_F(RenderFrame, ProjectionAgreesWithTheCameraForTurnedAndOrthographicCameras) {
  // Both cameras are turned about all three axes and moved off the origin, so a wrong rotation
  // order or sign shows up, which the straight camera of the previous test cannot reveal.
  for (const char* camera : {R"({"type": "Camera", "field_of_view": 40})",
                             R"({"type": "Camera", "projection": "Orthographic", "orthographic_size": 7})"}) {
    SCOPED_TRACE(camera);
    t.load_scene(std::string(R"({"objects": [{"name": "Cam", "position": [3, 8, -12], "rotation": [25, -10, 5],
                    "components": [)") + camera + "]}]}");
    const Camera& cam = *Camera::main(t.engine);
    const View view = camera_view(cam, kScreen);
    for (Vec3 world : {Vec3{0, 0, 0}, Vec3{2, -1, 4}, Vec3{-3, 5, 1}}) {
      const Vec3 ours = project_to_pixel(view, world), engine = cam.world_to_screen(world);
      EXPECT_NEAR(ours.x, engine.x, 0.01);
      EXPECT_NEAR(ours.y, engine.y, 0.01);
      EXPECT_NEAR(ours.z, engine.z, 0.001);
    }
  }
}

TEST_F(RenderFrame, ShapesFollowTheDataAndSeeThroughOnesComeFarthestFirst) {
  t.load_scene(R"({"objects": [
      {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Box", "position": [1, 0, 0], "scale": 2,
       "draw": {"shape": "box", "size": [1, 3, 1], "color": [1, 0, 0, 1], "label": "Anvil"}},
      {"name": "Hidden", "active": false, "draw": {"shape": "sphere"},
       "children": [{"name": "Child", "draw": {"shape": "box"}}]},
      {"name": "Near glow", "position": [0, 0, -2], "draw": {"shape": "sphere", "color": [1, 1, 0, 0.5]}},
      {"name": "Far glow", "position": [0, 0, 6], "draw": {"shape": "sphere", "color": [1, 1, 0, 0.5]}}]})");
  const SceneFrame frame = collect_scene(t.engine, kScreen);
  // The view is optional and is dereferenced below, so the test must stop here if no camera was
  // found.
  ASSERT_TRUE(frame.view.has_value());
  ASSERT_EQ(frame.solid.size(), 1u);  // the inactive object and its child are not drawn
  // The box's top face centre: position + scale * size.y / 2 up.
  EXPECT_NEAR(transform_point(frame.solid[0].model, {0, 0.5f, 0}).y, 3.0f, 1e-5);
  // The two glows have alpha 0.5, which keeps them out of the solid list.
  ASSERT_EQ(frame.see_through.size(), 2u);
  // The far glow is 16 units from the camera and the near one 8. The scene lists the near one
  // first, so scene order would fail here.
  EXPECT_GT(frame.see_through[0].depth, frame.see_through[1].depth);
  ASSERT_EQ(frame.labels.size(), 1u);
  EXPECT_EQ(frame.labels[0].text, "Anvil");
  // The label has to sit at the same x as its object's projected position; its height is left
  // unchecked.
  const Vec3 centre = project_to_pixel(*frame.view, {1, 0, 0});
  EXPECT_NEAR(frame.labels[0].pixel.x, centre.x, 1e-3);
}

TEST_F(RenderFrame, ParticlesOfActiveSystemsBecomeQuads) {
  SceneObject& root = t.load_scene(R"({"objects": [
      {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Sparks", "components": [{"type": "ParticleSystem", "burst": 5, "emission_rate": 0, "speed": 0}]}]})");
  (void)root;
  // The burst needs a frame to run before there are particles to count.
  t.run_frames(1);
  const size_t particles = t.engine.find("Sparks")->get_component<ParticleSystem>()->particle_count();
  // Without this, zero particles and zero vertices would agree and the next check would prove
  // nothing.
  ASSERT_GT(particles, 0u);
  // A particle is one quad drawn as two triangles, hence six vertices.
  EXPECT_EQ(collect_scene(t.engine, kScreen).quads.size(), particles * 6);
  // No frame runs after the switch, so collecting must look at the active state itself; the
  // particles need not have died.
  t.engine.find("Sparks")->set_active(false);
  EXPECT_TRUE(collect_scene(t.engine, kScreen).quads.empty());
}

TEST_F(RenderFrame, UiComesInStackingOrderWithFillsAndOnlyWhenShown) {
  t.load_scene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "UIRect", "anchor_min": [0, 0], "anchor_max": [1, 1],
                                          "offset_min": [0, 0], "offset_max": [0, 0]}],
       "children": [
         {"name": "Top", "components": [{"type": "UIRect", "order": 5}, {"type": "UIText", "text": "WIN"}]},
         {"name": "Bar", "components": [{"type": "UIRect", "offset_min": [-100, -10], "offset_max": [100, 10]},
                                         {"type": "UIImage", "fill": 0.25}]},
         {"name": "Fail screen", "active": false,
          "children": [{"name": "Text", "components": [{"type": "UIRect"}, {"type": "UIText", "text": "FAIL"}]}]}]}]})");
  const std::vector<UiItem> items = collect_ui(t.engine, kScreen);
  // The canvas has a rectangle but nothing to draw, and the text under the inactive fail screen is
  // left out although its own object is not switched off.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, UiItem::Kind::Image);  // order 0 below order 5, whatever the scene order
  EXPECT_NEAR(items[0].rect.width(), 50, 1e-4);    // a quarter of 200 pixels
  // The bar names no anchors and is centred, so its left edge is 270 - 100 = 170 and the filled
  // part ends at 220.
  EXPECT_NEAR(items[0].rect.min.x, 170, 1e-4);     // filled from the left
  EXPECT_EQ(items[1].text, "WIN");
}

TEST_F(RenderFrame, SolidShapesOverAGroundCastOneSoftShadowOnIt) {
  // Kept apart from the floor so that both loads share the same objects. Besides the crate there
  // is one object far above the floor, one very thin and one emissive, and none of these may add a
  // shadow.
  const std::string objects = R"(
      {"name": "Cam", "position": [0, 20, -10], "rotation": [60, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Crate", "position": [2, 1, 0], "draw": {"shape": "box", "size": [1, 1, 1]}},
      {"name": "Too high", "position": [0, 40, 0], "draw": {"shape": "box"}},
      {"name": "Bar", "position": [0, 2, 0], "draw": {"shape": "box", "size": [1.2, 0.15, 0.02]}},
      {"name": "Glow", "position": [0, 1, 0], "draw": {"shape": "sphere", "emissive": true}})";
  t.load_scene(R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0], "draw": {"shape": "ground", "size": [30, 1, 30]}},)" +
               objects + "]}");
  SceneFrame frame = collect_scene(t.engine, kScreen);
  ASSERT_EQ(frame.shadows.size(), 6u);  // the crate's only
  // The ground's surface is at its position, y = -0.5, not half its size higher; the shadow lies
  // 0.01 above it.
  for (const QuadVertex& v : frame.shadows) EXPECT_NEAR(v.position.y, -0.49f, 1e-4);
  // Away from the light: the shadow's middle lies on the far side of the crate from it.
  Vec3 middle{};
  // Two opposite corners appear twice among the six vertices, which leaves the average at the
  // quad's centre.
  for (const QuadVertex& v : frame.shadows) middle = middle + v.position * (1.0f / 6);
  // The light vector points towards the light, so a negative product means the shadow is shifted
  // away from it; a shadow straight below the crate would give zero and fail.
  EXPECT_LT(dot(Vec3{middle.x - 2, 0, middle.z}, Vec3{frame.light.x, 0, frame.light.z}), 0.0f);

  t.load_scene(R"({"objects": [)" + objects + "]}");
  EXPECT_TRUE(collect_scene(t.engine, kScreen).shadows.empty());  // nothing to fall on
}

}  // namespace
}  // namespace ff::desktop
