#pragma once
// What the RenderTest scene must look like: a light blue sky, a lit green
// ground, the orange box with its top brighter than its front, and the box's
// shadow on the ground, clearly darker than the lit ground.
#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace bw::test {

inline void expectRenderTestLook(const Picture& pic, const Camera& cam) {
  ASSERT_GT(pic.width, 0) << "no picture";
  Vec2 size{static_cast<float>(pic.width), static_cast<float>(pic.height)};
  auto at = [&](Vec3 world) {
    Vec3 s = cam.worldToScreenPoint(world, size);
    return Vec2{s.x, s.y};
  };
  int r = std::max(1, pic.width / 160);  // a block of about the same share of any picture
  Rgb sky = pic.around({size.x * 0.5f, size.y * 0.97f}, r);
  Rgb ground = pic.around(at({-2.5f, 0, 0.5f}), r);
  Rgb shadow = pic.around(at({0.95f, 0, 0.6f}), r);
  Rgb boxFront = pic.around(at({0, 0.55f, -0.5f}), r);
  Rgb boxTop = pic.around(at({0, 1.0f, 0}), std::max(1, r / 2));
  SCOPED_TRACE(::testing::Message() << "sky " << sky << " ground " << ground << " shadow " << shadow << " box front "
                                    << boxFront << " box top " << boxTop);

  EXPECT_GT(sky.b, 0.6f);
  EXPECT_GT(sky.b, sky.r + 0.1f);
  EXPECT_GT(ground.g, ground.r);
  EXPECT_GT(ground.g, ground.b);
  EXPECT_GT(ground.luma(), 0.35f);
  EXPECT_GT(shadow.g, shadow.r);
  EXPECT_LT(shadow.luma(), ground.luma() * 0.7f);
  EXPECT_GT(shadow.luma(), 0.08f);
  EXPECT_GT(boxFront.r, boxFront.g + 0.15f);
  EXPECT_GT(boxFront.r, boxFront.b + 0.3f);
  EXPECT_GT(boxTop.luma(), boxFront.luma());
}

}  // namespace bw::test
