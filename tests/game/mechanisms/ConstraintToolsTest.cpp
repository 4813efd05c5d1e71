// Each constraint tool shot as a player shoots it, between blocks on the
// range: the mode chosen, the first and the second hit, then what the
// physics makes of it: a rope pendulum's period, an axis motor turning, a
// slider's piston driving, a winch lifting and holding, an elastic's
// stretch under a weight.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameTestFixture.h"
#include "game/mechanisms/MechanismsFixture.h"

namespace bw::test {
namespace {

class ConstraintTools : public MechanismsFixture {};

float gravity() { return std::fabs(Physics::gravity().y); }

// A crate on a 3 m rope under a frozen beam, let go 12 degrees out, swings
// with the period of a pendulum of the rope's length, and the rope never
// stretches past 1 % of it.
TEST_F(ConstraintTools, ARopePendulumSwingsWithThePeriodOfItsLength) {
  const float L = 3.0f;
  parameter_->SetRopeLength(L);
  GameObject* beam = block("Beam", {0, 8, 10}, {4, 0.3f, 0.3f}, 50, true);
  const Vec3 under{0, 7.85f, 10};
  const float out = 12.0f * std::numbers::pi_v<float> / 180.0f;
  const float crateSize = 0.3f;
  const Vec3 top = under + Vec3{L * std::sin(out), -L * std::cos(out), 0};
  GameObject* crate = block("Crate", top - Vec3{0, crateSize / 2, 0}, Vec3{crateSize, crateSize, crateSize}, 20);
  frames(1);

  choose(kRope);
  EXPECT_EQ(hint_->text, "Rope: shoot the first object");
  shoot(under - Vec3{0, 1, 0}, under);  // the beam's underside, from below
  EXPECT_EQ(hint_->text, "Rope: shoot the second object or the map");
  shoot(top + Vec3{0, 1, 0}, top);  // the crate's top, from above (between it and the beam)
  Constraint* rope = onlyConstraint();
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(rope->kind, ConstraintKind::Rope);
  EXPECT_EQ(rope->gameObject().transform().parent(), beam) << "it hangs below the first object";
  EXPECT_EQ(rope->connected.get(), crate);
  EXPECT_NEAR(rope->current_length, L, 1e-4f);

  // Upward crossings of the beam's vertical give the period.
  std::vector<double> crossings;
  float stretch = 0;
  double t = 0;
  float lastX = crate->transform().position().x;
  for (int i = 0; i < 60 * 20; ++i) {
    frames(1);
    t += kDt;
    const float x = crate->transform().position().x;
    if (lastX < 0 && x >= 0) crossings.push_back(t - kDt * x / (x - lastX));
    lastX = x;
    stretch = std::max(stretch, Vec3::distance(rope->ownWorldPoint(), rope->connectedWorldPoint()) - L);
  }
  ASSERT_GE(crossings.size(), 4u) << "it swings";
  const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
  const double expected = 2 * std::numbers::pi * std::sqrt(L / gravity());
  EXPECT_NEAR(period, expected, 0.05 * expected) << "measured " << period << " s against " << expected << " s";
  RecordProperty("period_s", std::to_string(period));
  RecordProperty("stretch_m", std::to_string(stretch));
  EXPECT_LE(stretch, 0.01f * L) << "the rope stretched " << stretch << " m";
  // The drawn line runs between the two points.
  ASSERT_NE(rope->line.get(), nullptr);
  const Transform& line = rope->line->gameObject().transform();
  EXPECT_TRUE(near(line.position(), (rope->ownWorldPoint() + rope->connectedWorldPoint()) * 0.5f, 1e-3f));
}

// An axis on the top of a frozen post turns the block hinged beside it about
// the post's vertical at the motor's speed while its forward key is held, the
// other way on its back key, and leaves it free without a key.
TEST_F(ConstraintTools, AnAxisMotorTurnsItsBlockOnItsKeys) {
  parameter_->SetAxisTorque(500);
  parameter_->SetAxisSpeed(90);
  parameter_->SetAxisForward(3);
  parameter_->SetAxisBack(4);
  block("Post", {0, 3, 10}, {1, 1, 1}, 50, true);
  GameObject* arm = block("Arm", {1.5f, 3, 10}, {1, 1, 1}, 10);
  frames(1);
  choose(kAxis);
  shoot({0, 6, 10}, {0, 3.5f, 10});      // the post's top: the axis is vertical
  shoot({1.5f, 6, 10}, {1.5f, 3.5f, 10});  // the arm's top
  Constraint* axis = onlyConstraint();
  ASSERT_NE(axis, nullptr);
  frames(30);
  const float heightBefore = arm->transform().position().y;

  hold(3, 1.0f);
  const Rigidbody* body = arm->getComponent<Rigidbody>();
  EXPECT_NEAR(body->angularVelocity().y, 90.0f, 9.0f) << "forward, at 90 deg/s";
  const Vec3 p = arm->transform().position();
  EXPECT_NEAR(std::hypot(p.x, p.z - 10), 1.5f, 0.03f) << "it goes round the post's axis";
  EXPECT_NEAR(p.y, heightBefore, 0.03f) << "the axis holds it up";
  hold(4, 1.0f);
  EXPECT_NEAR(body->angularVelocity().y, -90.0f, 9.0f) << "back, at 90 deg/s";
}

// The same axis between -30 and 45 degrees: its motor turns the arm to the
// upper limit and stops there, and back to the lower one, the arm's angle
// read as the player set it (right-handed about the post's top normal).
TEST_F(ConstraintTools, AnAxisStopsAtItsAngleLimits) {
  parameter_->SetAxisTorque(500);
  parameter_->SetAxisSpeed(90);
  parameter_->SetAxisMinAngle(-30);
  parameter_->SetAxisMaxAngle(45);
  block("Post", {0, 3, 10}, {1, 1, 1}, 50, true);
  GameObject* arm = block("Arm", {1.5f, 3, 10}, {1, 1, 1}, 10);
  frames(1);
  choose(kAxis);
  shoot({0, 6, 10}, {0, 3.5f, 10});
  shoot({1.5f, 6, 10}, {1.5f, 3.5f, 10});
  ASSERT_NE(onlyConstraint(), nullptr);
  auto armAngle = [&] {
    const Vec3 p = arm->transform().position();
    return std::atan2(-(p.z - 10), p.x) * 180.0f / std::numbers::pi_v<float>;
  };
  frames(10);
  EXPECT_NEAR(armAngle(), 0.0f, 1.0f);
  hold(3, 1.5f);
  frames(20);
  EXPECT_NEAR(armAngle(), 45.0f, 3.0f) << "forward, up to the upper limit";
  hold(4, 2.0f);
  frames(20);
  EXPECT_NEAR(armAngle(), -30.0f, 3.0f) << "back, down to the lower limit";
}

// A slider between a frozen post and a block, along the line between the
// points hit: its piston drives the block out to the upper limit on the
// forward key and holds it there, and back to the lower limit on the other.
TEST_F(ConstraintTools, ASlidersPistonDrivesItBetweenItsLimits) {
  parameter_->SetSliderMin(0);
  parameter_->SetSliderMax(1);
  parameter_->SetSliderForce(5000);
  parameter_->SetSliderSpeed(1);
  parameter_->SetSliderForward(5);
  parameter_->SetSliderBack(6);
  block("Post", {0, 3, 10}, {1, 1, 1}, 50, true);
  GameObject* ram = block("Ram", {2, 3, 10}, {1, 1, 1}, 10);
  frames(1);
  choose(kSlider);
  shoot({0, 6, 10}, {0, 3.5f, 10});
  shoot({2, 6, 10}, {2, 3.5f, 10});
  ASSERT_NE(onlyConstraint(), nullptr);
  frames(30);
  const Vec3 start = ram->transform().position();
  EXPECT_NEAR(start.y, 3.0f, 0.03f) << "the slider holds it up";

  hold(5, 2.0f);
  frames(30);
  const Vec3 out = ram->transform().position();
  EXPECT_NEAR(std::fabs(out.x - start.x), 1.0f, 0.05f) << "driven to its limit a metre along its line";
  EXPECT_NEAR(out.y, start.y, 0.03f);
  EXPECT_NEAR(out.z, start.z, 0.03f);
  hold(6, 2.0f);
  frames(30);
  EXPECT_NEAR(ram->transform().position().x, start.x, 0.05f) << "and back";
}

// A crane's winch: a 100 kg crate on the ground tied to a frozen beam above
// it; the winch's in key lifts it 3 m at its speed, and it then hangs there
// for 10 s, sagging no more than 2 cm.
TEST_F(ConstraintTools, AWinchLiftsAHundredKilogramCrateThreeMetresAndHoldsIt) {
  parameter_->SetWinchSpeed(1);
  parameter_->SetWinchIn(7);
  parameter_->SetWinchOut(8);
  block("Beam", {0, 8, 10}, {2, 0.4f, 0.4f}, 50, true);
  GameObject* crate = block("Crate", {0, 0.5f, 10}, {1, 1, 1}, 100);
  frames(30);
  choose(kWinch);
  shoot({0, 5, 10}, {0, 7.8f, 10});  // the beam's underside
  shoot({0, 5, 10}, {0, 1.0f, 10});  // the crate's top
  Constraint* winch = onlyConstraint();
  ASSERT_NE(winch, nullptr);
  EXPECT_NEAR(winch->current_length, 6.8f, 0.01f);
  const float ground = crate->transform().position().y;

  hold(7, 3.0f);
  frames(60);
  EXPECT_NEAR(winch->current_length, 3.8f, 0.05f);
  const float lifted = crate->transform().position().y;
  EXPECT_NEAR(lifted - ground, 3.0f, 0.06f) << "lifted 3 m";
  seconds(10);
  EXPECT_LE(lifted - crate->transform().position().y, 0.02f) << "held for 10 s";
  RecordProperty("lift_m", std::to_string(lifted - ground));
  RecordProperty("sag_m", std::to_string(lifted - crate->transform().position().y));
  hold(8, 1.0f);
  frames(60);
  EXPECT_NEAR(crate->transform().position().y, lifted - 1.0f, 0.06f) << "the out key lets it down";
}

// An elastic of 500 N/m holding a 10 kg weight under a frozen beam settles
// stretched by m·g/k beyond its length when tied.
TEST_F(ConstraintTools, AnElasticHoldsAWeightAtTheExpectedStretch) {
  parameter_->SetElasticStiffness(500);
  parameter_->SetElasticDamping(140);  // about critical for 10 kg: 2·√(k·m)
  block("Beam", {0, 8, 10}, {2, 0.4f, 0.4f}, 50, true);
  GameObject* weight = block("Weight", {0, 5.5f, 10}, {0.5f, 0.5f, 0.5f}, 10);
  choose(kElastic);  // shot at once: it has not begun to fall
  shoot({0, 6.5f, 10}, {0, 7.8f, 10});
  shoot({0, 6.5f, 10}, {0, 5.75f, 10});
  ASSERT_NE(onlyConstraint(), nullptr);
  const float tiedAt = weight->transform().position().y;
  seconds(8);
  const float stretch = tiedAt - weight->transform().position().y;
  const float expected = 10 * gravity() / 500;
  EXPECT_NEAR(stretch, expected, 0.05f * expected);
  EXPECT_LT(weight->getComponent<Rigidbody>()->velocity().length(), 0.02f) << "settled";
}

// A ball socket at a block's top corner keeps the two points together while
// the block swings and turns about it.
TEST_F(ConstraintTools, ABallSocketKeepsItsPointWhileTheBlockTurns) {
  block("Beam", {0, 8, 10}, {2, 0.4f, 0.4f}, 50, true);
  GameObject* bob = block("Bob", {0.3f, 7.3f, 10}, {0.6f, 0.6f, 0.6f}, 10);
  frames(1);
  choose(kBallSocket);
  shoot({0.1f, 7.7f, 10.05f}, {0.1f, 7.8f, 10.05f});  // the beam's underside, over the bob's corner
  shoot({0.1f, 7.7f, 9.0f}, {0.1f, 7.5f, 10});        // the bob's front face near its top
  Constraint* ball = onlyConstraint();
  ASSERT_NE(ball, nullptr);
  const Quat before = bob->transform().rotation();
  float gap = 0, leastDot = 1;
  for (int i = 0; i < 180; ++i) {
    frames(1);
    gap = std::max(gap, Vec3::distance(ball->ownWorldPoint(), ball->connectedWorldPoint()));
    leastDot = std::min(leastDot, std::fabs(Quat::dot(before, bob->transform().rotation())));
  }
  EXPECT_LT(gap, 0.01f) << "the two points stay together";
  // Let go 22 degrees off its rest below the point, it swings through
  // about twice that: a turn of 40 degrees has a dot of cos(20°) = 0.94.
  EXPECT_LT(leastDot, 0.97f) << "it turned about the point";
}

}  // namespace
}  // namespace bw::test
