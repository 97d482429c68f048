/*
 * Checks a Camera's conversions between world, screen and viewport space by sending points out and
 * back and comparing them with geometry worked out by hand. The fixture supplies an 800 by 600
 * screen and a tilted camera away from the origin, so mistakes in rotation or offset would show.
 * Screen and viewport points carry the depth in front of the camera in z, which is what makes the
 * way back possible. Further cases cover the choice of the main camera, the extra-texture flags
 * and the checks made at load.
 */
#include "platform/fx/camera.h"
#include <gtest/gtest.h>
#include "platform/core/errors.h"
#include "tests/support/modules_fixture.h"

namespace ff {
namespace {

// Subtracts from d its part along the ray and measures what is left, which is right only for a
// direction of length 1. The line counts as endless both ways, so a point behind the origin can
// also measure 0.
float distance_to_ray(Vec3 p, const Ray& r) {
  Vec3 d = p - r.origin;
  return (d - r.direction * dot(d, r.direction)).length();
}

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() {
    // The screen size arrives as an input event, so a frame is run to have it taken in before a
    // camera needs it.
    t.input().push(InputEvent::screen_size(800, 600));
    t.run_frames(1);
    SceneObject& o = t.engine.create_object("Cam");
    o.transform().set_position({2, 6, -12});
    o.transform().set_euler({25, -15, 0});
    cam = &o.add_component<Camera>();
  }
  test::ModulesEngine t;
  Camera* cam = nullptr;
};

TEST_F(CameraTest, WorldToScreenThenScreenToRayPassesThroughThePoint) {
  const Vec3 points[] = {{0, 0, 0}, {3, 1, 4}, {-5, 2, 10}, {10, -3, 30}, {0.5f, 7, -4}, {-20, 0, 60}};
  for (Projection projection : {Projection::Perspective, Projection::Orthographic}) {
    cam->projection = projection;
    cam->orthographic_size = 8;
    for (Vec3 p : points) {
      Vec3 s = cam->world_to_screen(p);
      // Guards the table itself: the round trip below is meant for points in front of the camera.
      ASSERT_GT(s.z, 0) << "point behind the camera in the table";
      Ray ray = cam->screen_to_ray(s);
      EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);
      EXPECT_LT(distance_to_ray(p, ray), 1e-3f) << p.x << "," << p.y << "," << p.z;
      // Needed beside the distance check, which would also accept a ray pointing the opposite way.
      EXPECT_GT(dot(p - ray.origin, ray.direction), 0) << "the point lies ahead along the ray";
      // s.z still holds the depth, so this gives back the point itself and not just a ray through
      // it.
      Vec3 back = cam->screen_to_world(s);
      EXPECT_LT(distance(back, p), 1e-3f) << p.x << "," << p.y << "," << p.z;
    }
  }
}

TEST_F(CameraTest, ScreenAndViewportAgreeWithTheScreenSize) {
  const Vec3 fwd = cam->transform().forward();
  // Viewport (0.5, 0.5) is the middle of the view, the same place as pixel (400, 300), and 10 is
  // the distance along forward.
  Vec3 centre = cam->viewport_to_world({0.5f, 0.5f, 10});
  EXPECT_LT(distance(centre, cam->transform().position() + fwd * 10), 1e-4f);
  EXPECT_LT(distance(cam->screen_to_world({400, 300, 10}), centre), 1e-4f);
  // Viewport (1, 1) maps to (800, 600), so both spaces grow the same way from the same corner.
  Vec3 corner = cam->world_to_screen(cam->viewport_to_world({1, 1, 5}));
  EXPECT_NEAR(corner.x, 800, 1e-2f);
  EXPECT_NEAR(corner.y, 600, 1e-2f);
  EXPECT_NEAR(corner.z, 5, 1e-4f);
  EXPECT_FLOAT_EQ(cam->aspect(), 800.0f / 600.0f);

  // A 60-degree vertical view: the top edge at depth d is d * tan(30) above the axis.
  cam->transform().set_euler({0, 0, 0});
  Vec3 top = cam->viewport_to_world({0.5f, 1, 10}) - cam->transform().position();
  // With no rotation the offset in y is the height itself: 10 * tan(30 degrees) is about 5.77.
  EXPECT_NEAR(top.y, 10 * std::tan(30 * 3.14159265f / 180), 1e-4f);
}

TEST_F(CameraTest, PointsBehindAPerspectiveCameraHaveNegativeDepth) {
  Vec3 behind = cam->transform().position() - cam->transform().forward() * 3;
  EXPECT_LT(cam->world_to_screen(behind).z, 0);
  // The camera's own position has depth 0, where a perspective divide would give infinity or NaN;
  // the result has to stay finite.
  Vec3 on_plane = cam->world_to_screen(cam->transform().position());
  EXPECT_TRUE(is_finite(on_plane));
}

TEST_F(CameraTest, MainPrefersTheTaggedActiveCamera) {
  EXPECT_EQ(Camera::main(t.engine), cam);
  SceneObject& other = t.engine.create_object("Main");
  Camera& tagged = other.add_component<Camera>();
  // A second camera without the tag does not displace the first.
  EXPECT_EQ(Camera::main(t.engine), cam);
  other.set_tag("MainCamera");
  EXPECT_EQ(Camera::main(t.engine), &tagged);
  // An inactive object drops out even with the tag, so the choice falls back to cam. Once cam is
  // disabled too, the answer is null.
  other.set_active(false);
  EXPECT_EQ(Camera::main(t.engine), cam);
  cam->set_enabled(false);
  EXPECT_EQ(Camera::main(t.engine), nullptr);
}

TEST_F(CameraTest, ExtraTextureFlags) {
  EXPECT_EQ(cam->depth_texture_mode(), DepthTextureMode::None);
  cam->set_depth_texture_mode(DepthTextureMode::Depth | DepthTextureMode::MotionVectors);
  EXPECT_TRUE(has_flag(cam->depth_texture_mode(), DepthTextureMode::Depth));
  EXPECT_FALSE(has_flag(cam->depth_texture_mode(), DepthTextureMode::DepthNormals));
  EXPECT_TRUE(has_flag(cam->depth_texture_mode(), DepthTextureMode::MotionVectors));
  EXPECT_EQ(static_cast<uint32_t>(cam->depth_texture_mode()), 5u);
  // 8 is not a flag of this type. The call throws before changing anything, so the mode is still 5
  // afterwards.
  EXPECT_THROW(cam->set_depth_texture_mode(static_cast<DepthTextureMode>(8)), ContractError);
  EXPECT_EQ(static_cast<uint32_t>(cam->depth_texture_mode()), 5u);
}

TEST(CameraData, LoadChecksProjectionValues) {
  test::ModulesEngine t;
  auto problems = t.problems_of(R"({"objects": [{"name": "C", "components": [
      {"type": "Camera", "field_of_view": 0, "near_clip": 2, "far_clip": 1, "depth_texture_mode": 9}]}]})");
  // One load reports the three faults together: a field of view of 0, a far clip of 1 nearer than
  // the near clip of 2, and a mode of 9, which contains the refused bit 8.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].message.find("field of view"), std::string::npos);
  EXPECT_NE(problems[1].message.find("far clip"), std::string::npos);
  EXPECT_NE(problems[2].message.find("extra-texture"), std::string::npos);
}

TEST(CameraNoInput, ConversionsNeedTheScreenSize) {
  test::TestEngine t;
  Camera& c = t.engine.create_object("C").add_component<Camera>();
  // No screen size was ever pushed to this engine, so there is nothing to scale by and the
  // conversion throws.
  EXPECT_THROW(c.world_to_screen({0, 0, 1}), ContractError);
}

}  // namespace
}  // namespace ff
