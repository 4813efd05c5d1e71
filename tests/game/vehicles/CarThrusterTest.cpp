// A thruster fitted on a car pushes the car's one body: the car rolls on its
// wheels under the thrust, and its own drive still works with the
// thruster's collider in its body.
#include <gtest/gtest.h>

#include "contraptions/Thruster.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/contraptions/ContraptionsFixture.h"

namespace bw::test {
namespace {

class CarThrusterTest : public ContraptionsTest {};

TEST_F(CarThrusterTest, AThrusterOnACarPushesItAlongOnItsWheels) {
  GameObject* ground = scene().createObject("Ground");
  ground->transform().setPosition({0, -0.5f, 0});
  ground->addComponent<BoxCollider>(Vec3{400, 1, 400});
  GameObject* car = clone("Car_Small", {0, 0.05f, 0});
  steps(60);
  CarController& drive = *car->getComponent<CarController>();
  const Vec3 start = car->transform().position();

  // On the boot lid, pushing forward.
  thrusterOn(car, car->transform().transformPoint({0, 0.9f, -1.6f}), car->transform().forward(), 1, 2, 6000);
  steps(2);
  hold(1, 100);  // 2 s of thrust, the engine off
  const Vec3 pushed = car->transform().position();
  EXPECT_GT(pushed.z - start.z, 4.0f) << "the thrust moves the car";
  EXPECT_LT(std::fabs(pushed.x - start.x), 0.5f);
  EXPECT_EQ(drive.wheelsOnGround(), 4) << "rolling on its wheels";
  EXPECT_GT(car->transform().up().y, 0.95f);

  for (int i = 0; i < 100; ++i) {  // and now its own engine, the thruster quiet
    drive.Move(0, 1, 0, 0);
    steps(1);
  }
  EXPECT_GT(car->transform().position().z - pushed.z, 8.0f) << "it still drives";
  EXPECT_GT(drive.forwardSpeed(), 5.0f);
}

}  // namespace
}  // namespace bw::test
