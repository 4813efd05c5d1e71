// Which boxes the renderer's culling keeps: pure CPU, no GL.
#include "engine/render/FrustumCulling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bw {
namespace {

// A camera at the origin looking along +z with a 90° lens: at depth z the
// view is 2z wide and 2z high, from near 0.1 m to far 100 m.
RenderView squareView(const Quat& rotation = Quat::identity()) {
  RenderView v;
  v.eye = Vec3{};
  v.rotation = rotation;
  v.fov = 90;
  v.aspect = 1;
  v.nearClip = 0.1f;
  v.farClip = 100;
  v.finish();
  return v;
}

// The renderer culls a mesh by the sphere around its bounding box.
bool boxVisible(const Frustum& planes, const Vec3& centre, const Vec3& halfExtents) {
  return sphereVisible(planes, centre, halfExtents.length());
}

struct BoxCase {
  std::string what;
  Vec3 centre;
  Vec3 halfExtents;
  bool visible;
};

TEST(FrustumCulling, BoxesInsideOutsideAndStraddlingThePlanes) {
  const std::vector<BoxCase> cases = {
      {"in the middle of the view", {0, 0, 10}, {1, 1, 1}, true},
      {"tiny, near the far corner", {-95, 95, 99}, {0.1f, 0.1f, 0.1f}, true},
      {"behind the eye", {0, 0, -10}, {1, 1, 1}, false},
      {"around the eye (straddles near)", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true},
      {"beyond far", {0, 0, 150}, {1, 1, 1}, false},
      {"straddles far", {0, 0, 100.5f}, {2, 2, 2}, true},
      {"far left", {-20, 0, 10}, {1, 1, 1}, false},
      {"just left of the left plane", {-13, 0, 10}, {1, 1, 1}, false},
      {"straddles the left plane", {-10, 0, 10}, {1, 1, 1}, true},
      {"straddles the right plane", {10.5f, 0, 10}, {1, 1, 1}, true},
      {"right, out", {13, 0, 10}, {1, 1, 1}, false},
      {"above, out", {0, 20, 10}, {1, 1, 1}, false},
      {"straddles the top plane", {0, 10.5f, 10}, {1, 1, 1}, true},
      {"below, out", {0, -13, 10}, {1, 1, 1}, false},
      {"a long wall across the view", {0, 0, 50}, {500, 1, 1}, true},
      // Culling is by the box's bounding sphere, which is conservative: a long
      // box behind the eye reaches into the view with its sphere and is kept.
      {"a long wall behind the eye", {0, 0, -5}, {500, 1, 1}, true},
      {"a small box behind the eye", {0, 0, -5}, {1, 1, 1}, false},
  };
  const Frustum planes = frustumPlanes(squareView().viewProj);
  for (const BoxCase& c : cases) EXPECT_EQ(boxVisible(planes, c.centre, c.halfExtents), c.visible) << c.what;
}

TEST(FrustumCulling, PlanesAreUnitAndFaceIntoTheView) {
  const Frustum planes = frustumPlanes(squareView().viewProj);
  const Vec3 inside{0, 0, 10};
  for (size_t i = 0; i < planes.size(); ++i) {
    EXPECT_NEAR(planes[i].n.length(), 1.0f, 1e-5f) << i;
    EXPECT_GT(Vec3::dot(planes[i].n, inside) + planes[i].d, 0.0f) << i;
  }
  // The near and far planes stand at their distances along the view axis.
  EXPECT_NEAR(Vec3::dot(planes[4].n, {0, 0, 0.1f}) + planes[4].d, 0.0f, 1e-3f);
  EXPECT_NEAR(Vec3::dot(planes[5].n, {0, 0, 100}) + planes[5].d, 0.0f, 1e-2f);
}

TEST(FrustumCulling, TurnedCameraCullsByWhereItLooks) {
  const Quat turned = Quat::euler(0, 90, 0);
  const Frustum planes = frustumPlanes(squareView(turned).viewProj);
  const Vec3 ahead = turned * Vec3::forward();
  const Vec3 side = turned * Vec3::right();
  struct Case {
    std::string what;
    Vec3 centre;
    bool visible;
  };
  const std::vector<Case> cases = {
      {"ahead", ahead * 20, true},
      {"behind", ahead * -20, false},
      {"to the side, out", side * 40 + ahead * 10, false},
      {"where an unturned camera looks", {0, 0, 20}, false},
  };
  ASSERT_NEAR(Vec3::dot(ahead, Vec3::forward()), 0.0f, 1e-5f);  // a quarter turn
  for (const Case& c : cases) EXPECT_EQ(boxVisible(planes, c.centre, {1, 1, 1}), c.visible) << c.what;
}

}  // namespace
}  // namespace bw
