// Where the sun's shadow map lies: pure CPU, no GL.
#include "engine/render/ShadowFitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bw {
namespace {

struct ViewCase {
  std::string what;
  Vec3 eye;
  Vec3 euler;  // camera rotation, degrees
  float fov, aspect, nearClip, farClip;
  float shadowDistance;  // metres
  Vec3 sunTowards;
  int mapSize;
};

RenderView viewOf(const ViewCase& c) {
  RenderView v;
  v.eye = c.eye;
  v.rotation = Quat::euler(c.euler);
  v.fov = c.fov;
  v.aspect = c.aspect;
  v.nearClip = c.nearClip;
  v.farClip = c.farClip;
  v.finish();
  return v;
}

// The eight corners of the part of the view that gets shadows.
std::vector<Vec3> shadowedCorners(const RenderView& v, float distance) {
  const float far = std::min(distance, v.farClip);
  const float t = std::tan(v.fov * kDegToRad * 0.5f);
  std::vector<Vec3> corners;
  for (float d : {v.nearClip, far})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) corners.push_back(v.eye + v.rotation * Vec3{sx * d * t * v.aspect, sy * d * t, d});
  return corners;
}

const std::vector<ViewCase>& viewCases() {
  static const std::vector<ViewCase> cases = {
      {"level view, sun high", {0, 1.6f, 0}, {0, 0, 0}, 60, 16.0f / 9.0f, 0.1f, 1000, 50,
       Vec3{0.3f, 1, 0.2f}.normalized(), 2048},
      {"looking down, low sun", {5, 20, -3}, {60, 30, 0}, 60, 4.0f / 3.0f, 0.3f, 500, 40,
       Vec3{1, 0.2f, 0}.normalized(), 1024},
      {"sun straight overhead", {-40, 2, 12}, {10, 200, 0}, 75, 1.5f, 0.1f, 1000, 100, Vec3{0, 1, 0}, 4096},
      {"far plane nearer than the shadow distance", {0, 5, 0}, {0, 90, 0}, 45, 1, 0.1f, 30, 80,
       Vec3{-0.5f, 0.7f, 0.5f}.normalized(), 512},
      {"narrow lens, tall window", {100, 50, 100}, {-20, 315, 5}, 20, 0.5f, 1, 2000, 60,
       Vec3{0.1f, 0.9f, -0.4f}.normalized(), 2048},
  };
  return cases;
}

TEST(ShadowFitting, TheMapCoversTheShadowedPartOfTheView) {
  for (const ViewCase& c : viewCases()) {
    const RenderView v = viewOf(c);
    const ShadowFit fit = fitShadow(v, c.sunTowards, c.shadowDistance, c.mapSize);
    // The fit snaps to whole texels, which may shift it by up to a texel.
    const float slop = 2.0f / static_cast<float>(c.mapSize) + 1e-4f;
    for (const Vec3& corner : shadowedCorners(v, c.shadowDistance)) {
      const Vec3 clip = fit.lightViewProj.transformPoint(corner);
      EXPECT_LE(std::fabs(clip.x), 1 + slop) << c.what;
      EXPECT_LE(std::fabs(clip.y), 1 + slop) << c.what;
      EXPECT_LE(std::fabs(clip.z), 1.0f) << c.what;
    }
  }
}

TEST(ShadowFitting, CastersBetweenTheSunAndTheViewAreKept) {
  for (const ViewCase& c : viewCases()) {
    const RenderView v = viewOf(c);
    const ShadowFit fit = fitShadow(v, c.sunTowards, c.shadowDistance, c.mapSize);
    const Vec3 middle = v.eye + v.rotation * Vec3{0, 0, std::min(c.shadowDistance, c.farClip) * 0.5f};
    // A roof or a tree 60 m toward the sun from the middle of what is seen.
    const Vec3 caster = middle + c.sunTowards * 60;
    const Vec3 clip = fit.lightViewProj.transformPoint(caster);
    EXPECT_LE(std::fabs(clip.z), 1.0f) << c.what;
    EXPECT_LE(std::fabs(clip.x), 1.0f) << c.what;  // straight toward the sun: over the same texels
    EXPECT_LE(std::fabs(clip.y), 1.0f) << c.what;
  }
}

TEST(ShadowFitting, ATexelSpansTheMapWidthOverItsSize) {
  for (const ViewCase& c : viewCases()) {
    const RenderView v = viewOf(c);
    const ShadowFit fit = fitShadow(v, c.sunTowards, c.shadowDistance, c.mapSize);
    // The first row is the light's x axis times 1 / half the box width.
    const float scaleX = Vec3{fit.lightViewProj.m[0][0], fit.lightViewProj.m[1][0], fit.lightViewProj.m[2][0]}.length();
    EXPECT_NEAR(fit.texelWorld * static_cast<float>(c.mapSize), 2.0f / scaleX, 1e-3f) << c.what;
  }
}

// Moving the camera a little moves the map by whole texels, or not at all:
// shadow edges do not crawl across the ground as the player walks.
TEST(ShadowFitting, SmallCameraMovesShiftTheMapByWholeTexels) {
  for (const ViewCase& c : viewCases()) {
    const RenderView v = viewOf(c);
    const ShadowFit before = fitShadow(v, c.sunTowards, c.shadowDistance, c.mapSize);
    ViewCase movedCase = c;
    movedCase.eye += Vec3{0.37f, 0.05f, -0.21f};
    const ShadowFit after = fitShadow(viewOf(movedCase), c.sunTowards, c.shadowDistance, c.mapSize);
    ASSERT_FLOAT_EQ(before.texelWorld, after.texelWorld) << c.what;
    const Vec3 ground{c.eye.x + 3, 0, c.eye.z + 4};
    const Vec3 a = before.lightViewProj.transformPoint(ground);
    const Vec3 b = after.lightViewProj.transformPoint(ground);
    const float texelClip = 2.0f / static_cast<float>(c.mapSize);
    for (float shift : {(b.x - a.x) / texelClip, (b.y - a.y) / texelClip})
      EXPECT_NEAR(shift, std::round(shift), 0.02f) << c.what;
  }
}

}  // namespace
}  // namespace bw
