// The catalogue's cars as Town's streets ask of them, each on a flat slab
// with Town's 15 cm kerbs and on a slope: 0 to 50 km/h in under 6 s, 50 to 0
// in under 3 s, a street corner at 30 km/h without rolling over, a kerb
// climbed at walking pace, and standing on a slope with the hand brake. The
// figures reached are printed with each case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/app/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/GameTestFixture.h"

namespace bw::test {
namespace {

constexpr float kKmh = 1.0f / 3.6f;  // m/s per km/h
constexpr float kFrame = 1.0f / 60.0f;

class CarFeel : public GameTest, public testing::WithParamInterface<const char*> {
 protected:
  CarFeel() : GameTest(true) { engine_.addSystem(&physics_); }
  ~CarFeel() override { engine_.removeSystem(&physics_); }
  PhysicsSystem physics_;

  // A 400 m slab, tilted by `slope` degrees (uphill along +z).
  void ground(float slope = 0) {
    build(R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0],
              "components": [{"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]}]})");
    if (slope != 0) find("Ground").transform().setRotation(Quat::euler(-slope, 0, 0));
  }
  CarController& spawn(const Vec3& at = {0, 0.05f, 0}, float pitch = 0) {
    const GameObject* t = engine_.templates().find(GetParam());
    if (!t) throw std::runtime_error(std::string("no template ") + GetParam());
    GameObject* car = scene().instantiate(*t, at, Quat::euler(-pitch, 0, 0));
    frames(60);  // settle on the springs
    return *car->getComponent<CarController>();
  }
  // Feeds the same input every frame for at most `seconds`, until `done`.
  template <class Done>
  float drive(CarController& c, float seconds, float steer, float pedal, float hand, Done done) {
    float t = 0;
    for (; t < seconds && !done(); t += kFrame) {
      c.Move(steer, std::max(pedal, 0.0f), std::min(pedal, 0.0f), hand);
      frames(1);
    }
    return t;
  }
  float drive(CarController& c, float seconds, float steer, float pedal, float hand = 0) {
    return drive(c, seconds, steer, pedal, hand, [] { return false; });
  }
  // Holds the speed near `target` (m/s) for `seconds` with a simple cruise control.
  void cruise(CarController& c, float target, float seconds, float steer = 0) {
    for (float t = 0; t < seconds; t += kFrame) {
      const float e = target - c.forwardSpeed();
      c.Move(steer, std::clamp(e * 0.8f, 0.0f, 1.0f), std::clamp(e * 0.8f, -1.0f, 0.0f), 0);
      frames(1);
    }
  }
  static float heading(const CarController& c) {
    const Vec3 f = c.transform().forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
  }
};

TEST_P(CarFeel, ReachesFiftyInUnderSixSecondsAndStopsFromItInUnderThree) {
  ground();
  CarController& c = spawn();
  const float toFifty = drive(c, 10, 0, 1, 0, [&] { return c.forwardSpeed() >= 50 * kKmh; });
  const float toStop = drive(c, 10, 0, -1, 0, [&] { return c.forwardSpeed() <= 0.05f; });
  std::printf("[feel] %s: 0-50 km/h %.2f s, 50-0 km/h %.2f s\n", GetParam(), toFifty, toStop);
  EXPECT_LT(toFifty, 6.0f);
  EXPECT_GT(toFifty, 2.0f) << "a car, not a rocket";
  EXPECT_LT(toStop, 3.0f);
}

TEST_P(CarFeel, TurnsAStreetCornerAtThirtyWithoutRollingOver) {
  ground();
  CarController& c = spawn();
  drive(c, 10, 0, 1, 0, [&] { return c.forwardSpeed() >= 30 * kKmh; });
  const float before = heading(c);
  float lowestUp = 1, turnedBy = 0, t = 0;
  // Full lock at 30 km/h until the car has turned a right angle.
  for (; t < 6 && std::fabs(turnedBy) < 90; t += kFrame) {
    const float e = 30 * kKmh - c.forwardSpeed();
    c.Move(1, std::clamp(e, 0.0f, 1.0f), 0, 0);
    frames(1);
    lowestUp = std::min(lowestUp, c.transform().up().y);
    turnedBy = deltaAngle(before, heading(c));
  }
  std::printf("[feel] %s: corner at 30 km/h: 90 deg in %.2f s, lowest up.y %.3f, %d wheels down\n", GetParam(), t,
              lowestUp, c.wheelsOnGround());
  EXPECT_GE(turnedBy, 89.0f) << "it turns the corner";
  EXPECT_GT(lowestUp, 0.9f) << "without tipping";
  frames(60);
  EXPECT_GT(c.transform().up().y, 0.95f) << "on its wheels afterwards";
  EXPECT_EQ(c.wheelsOnGround(), 4);
}

TEST_P(CarFeel, ClimbsAKerbAtWalkingPace) {
  ground();
  build(R"({"objects": [{"name": "Pavement", "position": [0, 0.075, 23],
            "components": [{"type": "BoxCollider", "fields": {"size": [20, 0.15, 6]}}]}]})");
  CarController& c = spawn();
  const float pace = 5 * kKmh;
  float t = 0, slowest = 10;
  bool reached = false;
  for (; t < 20 && c.transform().position().z < 22; t += kFrame) {
    const float e = pace - c.forwardSpeed();
    c.Move(0, std::clamp(e * 2, 0.0f, 1.0f), std::clamp(e * 2, -1.0f, 0.0f), 0);
    frames(1);
    if (c.transform().position().z > 12) slowest = std::min(slowest, c.forwardSpeed());
    reached = c.transform().position().z >= 22;
  }
  std::printf("[feel] %s: kerb at 5 km/h: on the pavement after %.1f s, slowest %.2f m/s\n", GetParam(), t,
              slowest);
  EXPECT_TRUE(reached) << "stuck at the kerb";
  frames(60);
  EXPECT_GT(c.transform().position().y, 0.12f) << "standing on the pavement";
  EXPECT_EQ(c.wheelsOnGround(), 4);
}

TEST_P(CarFeel, StandsOnASlopeWithTheHandBrake) {
  constexpr float kSlope = 12;  // degrees; Town's steepest street would be gentler
  ground(kSlope);
  CarController& c = spawn({0, 0.1f, 0}, kSlope);
  c.Move(0, 0, 0, 1);
  frames(120);
  const Vec3 from = c.transform().position();
  frames(180);
  const float drift = Vec3::distance(c.transform().position(), from);
  std::printf("[feel] %s: hand brake on a %.0f deg slope: %.3f m in 3 s, speed %.3f m/s\n", GetParam(), kSlope,
              drift, c.speed());
  EXPECT_LT(drift, 0.05f);
  EXPECT_LT(c.speed(), 0.05f);
  c.Move(0, 0, 0, 0);  // and without it, it rolls back down
  frames(180);
  EXPECT_GT(Vec3::distance(c.transform().position(), from), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CarFeel, testing::Values("Car_Small", "Pickup"));

}  // namespace
}  // namespace bw::test
