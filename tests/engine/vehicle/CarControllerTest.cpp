// The ray-cast car on a flat slab: which way the input drives, steers,
// brakes and reverses it, that the input stays and is clamped, that the
// hand brake holds it on a slope, that its wheels stand on solid ground only,
// and that the wheel visuals follow the wheels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/PhysicsFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineAudio.h"

namespace bw::physics_test {
namespace {

class CarTest : public PhysicsTest {
 protected:
  // A 1000 kg car standing at `pos`, facing along `yaw` degrees, its four
  // wheels under the corners of a 1.8 x 0.5 x 4 m body; front wheels steer,
  // rear wheels drive and take the hand brake.
  CarController* car(const Vec3& pos = {0, 0.9f, 0}, float yaw = 0) {
    GameObject* o = box("Car", pos, {1.8f, 0.5f, 4.0f}, dynamic(1000));
    o->transform().setRotation(Quat::euler(0, yaw, 0));
    auto* c = o->addComponent<CarController>();
    for (float z : {1.3f, -1.3f})
      for (float x : {-0.8f, 0.8f}) {
        CarWheel w;
        w.position = {x, -0.1f, z};
        w.steer = z > 0;
        w.drive = z < 0;
        w.handBrake = z < 0;
        GameObject* v = object("Wheel", {}, o);
        w.visual.reset(v);
        c->wheels.push_back(w);
      }
    return c;
  }
  // Runs `seconds` of steps, feeding the same input every frame as a driver would.
  void drive(CarController& c, float seconds, float steer, float pedal, float hand = 0) {
    for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) {
      c.Move(steer, pedal, pedal, hand);
      frames(1);
    }
  }
  static float heading(const CarController& c) {
    Vec3 f = c.transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }
};

TEST_F(CarTest, StandsOnItsWheelsWithTheBodyClearOfTheGround) {
  ground();
  CarController* c = car();
  frames(100);
  EXPECT_EQ(c->wheelsOnGround(), 4);
  // Resting on its springs: the body is held up well above where it would lie.
  EXPECT_GT(c->transform().position().y, 0.5f);
  EXPECT_LT(c->transform().position().y, 0.9f);
  EXPECT_LT(c->speed(), 0.05f);
}

TEST_F(CarTest, ThrottleDrivesAlongTheCarsForwardAxisWhateverItsHeading) {
  ground();
  CarController* c = car({0, 0.9f, 0}, 90);  // facing +x
  frames(50);
  drive(*c, 3, 0, 1);
  const Vec3 p = c->transform().position();
  EXPECT_GT(p.x, 8.0f);
  EXPECT_NEAR(p.z, 0.0f, 0.5f);
  EXPECT_GT(c->forwardSpeed(), 5.0f);
  EXPECT_NEAR(c->speed(), c->forwardSpeed(), 0.2f);
}

TEST_F(CarTest, SteeringRightTurnsTheHeadingRightAndLeftTurnsItLeft) {
  for (float steer : {1.0f, -1.0f}) {
    SCOPED_TRACE(steer);
    scene().destroyAll();
    ground();
    CarController* c = car();
    frames(50);
    drive(*c, 1.5f, 0, 1);
    drive(*c, 1.5f, steer, 0.5f);
    EXPECT_GT(heading(*c) * steer, 20.0f);
  }
}

TEST_F(CarTest, PedalBackBrakesARollingCarToAStopAndThenReversesIt) {
  ground();
  CarController* c = car();
  frames(50);
  drive(*c, 3, 0, 1);
  const float before = c->forwardSpeed();
  ASSERT_GT(before, 5.0f);
  float slowest = before;
  int steps = 0;
  for (; steps < 400 && c->forwardSpeed() > 0.0f; ++steps) {
    drive(*c, 0.02f, 0, -1);
    slowest = std::min(slowest, c->forwardSpeed());
  }
  EXPECT_LT(steps * 0.02f, 3.0f) << "stopping took too long";
  drive(*c, 2, 0, -1);
  EXPECT_LT(c->forwardSpeed(), -1.0f);
  EXPECT_GE(c->forwardSpeed(), -c->reverseTopSpeed - 0.5f);
}

TEST_F(CarTest, TheLastInputStaysUntilTheNextCall) {
  ground();
  CarController* c = car();
  frames(50);
  c->Move(0.5f, 1, 0, 0);
  frames(100);  // no further calls
  EXPECT_FLOAT_EQ(c->steering(), 0.5f);
  EXPECT_FLOAT_EQ(c->throttle(), 1.0f);
  EXPECT_GT(c->speed(), 3.0f);
  c->Move(0, 0, 0, 0);
  const float coasting = c->speed();
  frames(100);
  EXPECT_LT(c->speed(), coasting) << "rolling resistance slows it";
  EXPECT_GT(c->speed(), 0.2f) << "but the car rolls on without brakes";
}

TEST_F(CarTest, InputIsClampedToItsRangesAndNonFiniteValuesCountAsZero) {
  struct Case {
    float in[4];
    float out[4];
  } cases[] = {
      {{2, 3, 1, 5}, {1, 1, 0, 1}},
      {{-2, -1, -3, -1}, {-1, 0, -1, 0}},
      {{0.25f, 0.5f, -0.5f, 0.75f}, {0.25f, 0.5f, -0.5f, 0.75f}},
      {{NAN, INFINITY, -INFINITY, NAN}, {0, 0, 0, 0}},
  };
  CarController* c = car();
  for (const Case& k : cases) {
    c->Move(k.in[0], k.in[1], k.in[2], k.in[3]);
    EXPECT_FLOAT_EQ(c->steering(), k.out[0]);
    EXPECT_FLOAT_EQ(c->throttle(), k.out[1]);
    EXPECT_FLOAT_EQ(c->footBrake(), k.out[2]);
    EXPECT_FLOAT_EQ(c->handBrake(), k.out[3]);
  }
  EXPECT_TRUE(log_.contains("not a number"));
}

TEST_F(CarTest, TheHandBrakeHoldsTheCarOnASlopeThatItRollsDownWithout) {
  for (float hand : {0.0f, 1.0f}) {
    SCOPED_TRACE(hand);
    scene().destroyAll();
    GameObject* slope = box("Slope", {0, -0.5f, 0}, {40, 1, 80});
    slope->transform().setRotation(Quat::euler(-8, 0, 0));  // rises toward +z
    CarController* c = car({0, 1.0f, 0});
    c->Move(0, 0, 0, hand);
    frames(150);
    const float z = c->transform().position().z;
    frames(100);
    const float moved = std::fabs(c->transform().position().z - z);
    if (hand > 0)
      EXPECT_LT(moved, 0.05f);
    else
      EXPECT_GT(moved, 0.5f);
  }
}

TEST_F(CarTest, WheelsStandOnSolidCollidersAndFallThroughTriggers) {
  GameObject* pad = box("Pad", {0, -0.5f, 0}, {20, 1, 20});
  pad->getComponent<BoxCollider>()->setTrigger(true);
  CarController* c = car();
  frames(30);
  EXPECT_EQ(c->wheelsOnGround(), 0);
  EXPECT_LT(c->transform().position().y, 0.0f);
}

TEST_F(CarTest, WheelVisualsFollowSteeringSuspensionAndRolling) {
  ground();
  CarController* c = car();
  frames(50);
  drive(*c, 1, 1, 1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CarWheel& w = c->wheels[i];
    const Transform& v = w.visual->transform();
    // Its centre hangs below the connection point by the suspension's length, one radius above the ground.
    const Vec3 local = c->transform().inverseTransformPoint(v.position());
    EXPECT_NEAR(local.x, w.position.x, 1e-3f);
    EXPECT_NEAR(local.y, w.position.y - c->suspensionLength(i), 1e-3f);
    EXPECT_NEAR(v.position().y, c->wheelRadius, 0.05f);
    // Steered wheels turn right by the steering angle; rear wheels stay straight.
    const Vec3 f = c->transform().rotation().inverse() * v.forward();
    const float yaw = std::atan2(f.x, f.z) * 57.29578f;
    EXPECT_NEAR(yaw, w.steer ? c->maxSteerAngle : 0.0f, 1.0f);
    // Rolling forward spins the wheel about its axle, top toward the front.
    EXPECT_GT(c->wheelSpin(i), 90.0f);
  }
}

TEST_F(CarTest, AColliderAddedToTheBodyMovesTheCentreOfMassAndTheCarStillDrives) {
  ground();
  CarController* c = car();
  frames(50);
  // A crate welded onto the back: the compound and its centre of mass change.
  GameObject* crate = object("Crate", {0, 1.4f, -1.5f}, &c->gameObject());
  crate->addComponent<BoxCollider>(Vec3{1, 1, 1});
  frames(50);
  EXPECT_EQ(c->wheelsOnGround(), 4);
  drive(*c, 2, 0, 1);
  EXPECT_GT(c->transform().position().z, 3.0f);
  EXPECT_GT(c->transform().position().y, 0.5f);
}

TEST_F(CarTest, WithoutARigidBodyTheCarLogsOnceAndStaysInert) {
  ground();
  GameObject* o = object("Wreck", {0, 1, 0});
  auto* c = o->addComponent<CarController>();
  c->Move(0, 1, 0, 0);
  frames(20);
  EXPECT_EQ(c->wheelsOnGround(), 0);
  EXPECT_EQ(log_.count("does not drive"), 1);
}

TEST_F(CarTest, EngineSoundLoopsBetweenStartAndStopWithPitchFromRevsAndVolumeFromThrottle) {
  ground();
  CarController* c = car();
  auto* source = c->gameObject().addComponent<AudioSource>();
  source->clip = "ThrusterRoar";
  source->playOnAwake = false;
  auto* sound = c->gameObject().addComponent<CarEngineAudio>();
  sound->car.reset(c);
  sound->source.reset(source);
  frames(50);
  EXPECT_FALSE(source->isPlaying()) << "silent until started";
  sound->StartSound();
  frames(1);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop);
  const float idlePitch = source->pitch;
  EXPECT_NEAR(idlePitch, sound->lowPitch + (sound->highPitch - sound->lowPitch) * c->idleRevs, 0.02f);
  EXPECT_FLOAT_EQ(source->volume, sound->idleVolume);
  drive(*c, 2, 0, 1);
  EXPECT_GT(source->pitch, idlePitch + 0.1f);
  EXPECT_FLOAT_EQ(source->volume, sound->fullVolume);
  sound->StopSound();
  frames(5);
  EXPECT_FALSE(source->isPlaying()) << "stays stopped";
}

}  // namespace
}  // namespace bw::physics_test
