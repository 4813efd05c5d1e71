// Righting a tipped car: the upright pose keeps the way the car was heading,
// whichever way it lies.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Math.h"
#include "vehicles/SeatPanel.h"

namespace bw {
namespace {

float headingOf(const Vec3& v) { return std::atan2(v.x, v.z) * kRadToDeg; }

TEST(SeatPanelRighting, TheUprightPoseKeepsTheHeadingOfATippedCar) {
  struct Case {
    const char* how;
    Quat tipped;
    float heading;  // degrees, where the righted car faces
  } cases[] = {
      {"upright already", Quat::euler(0, 40, 0), 40},
      {"on its left side", Quat::euler(0, 40, 0) * Quat::euler(0, 0, 90), 40},
      {"on its right side", Quat::euler(0, -120, 0) * Quat::euler(0, 0, -90), -120},
      {"on its roof", Quat::euler(0, 75, 0) * Quat::euler(0, 0, 180), 75},
      // Standing on its nose, its roof faces the way it went.
      {"on its nose", Quat::euler(0, 30, 0) * Quat::euler(90, 0, 0), 30},
      {"on its tail", Quat::euler(0, 30, 0) * Quat::euler(-90, 0, 0), 30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    const Quat upright = SeatPanel::uprightOf(k.tipped);
    EXPECT_GT(Vec3::dot(upright * Vec3::up(), Vec3::up()), 0.9999f);
    EXPECT_NEAR(std::remainder(headingOf(upright * Vec3::forward()) - k.heading, 360.0f), 0.0f, 0.01f);
  }
}

}  // namespace
}  // namespace bw
