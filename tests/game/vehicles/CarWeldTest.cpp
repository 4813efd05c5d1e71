// A car welded into a group drives the group's one body: a crate welded onto
// the car rides along with it, and a car welded onto a crate drives the
// crate's group. The controller rebuilds its vehicle on the new body and
// keeps its wheels under the car.
#include <gtest/gtest.h>

#include <string>

#include "objects/ObjectModel.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/GameTestFixture.h"
#include "undo/BackManager.h"

namespace bw::test {
namespace {

// Drops a small car and a wooden crate onto a flat slab, welds them in one order or the other,
// then holds full throttle and measures how far and how fast the result moves. The first argument
// of WeldObjects joins the second, so swapping the two decides whose body survives. SetUp must
// have settled both objects before a test welds them, and drive() reaches the controller through
// the car in either case.
class CarWeldTest : public GameTest {
 protected:
  CarWeldTest() : GameTest(true) { engine_.addSystem(&physics_); }
  // physics_ is destroyed before the base fixture's engine_, so it has to be unregistered here or
  // the engine would keep a dangling pointer.
  ~CarWeldTest() override { engine_.removeSystem(&physics_); }
  PhysicsSystem physics_;
  void SetUp() override {
    build(R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0],
              "components": [{"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]}]})");
    car = scene().instantiate(*engine_.templates().find("Car_Small"), {0, 0.05f, 0}, Quat{});
    crate = scene().instantiate(*engine_.templates().find("Crate_Wood"), {0, 2.4f, -0.25f}, Quat{});
    frames(60);
  }
  CarController& controller() { return *car->getComponent<CarController>(); }
  void drive(float seconds) {
    // Input is fed again before each frame; drive(3) makes 180 calls.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      controller().Move(0, 1, 0, 0);
      frames(1);
    }
  }
  GameObject* car = nullptr;
  GameObject* crate = nullptr;
};

TEST_F(CarWeldTest, ACrateWeldedOntoTheCarRidesAlongAsOneBody) {
  ASSERT_TRUE(WeldObjects(crate, car, nullptr));
  frames(2);
  ASSERT_EQ(crate->transform().parent(), car);
  // The offset is in world axes, so the later comparison also needs the car to stay level and
  // straight: with the crate 1.5 m up, a 2 degree pitch alone shifts it about 5 cm.
  const Vec3 offset = crate->transform().position() - car->transform().position();
  const Vec3 start = car->transform().position();
  drive(3);
  EXPECT_GT(controller().forwardSpeed(), 6.0f) << "it still drives";
  EXPECT_GT(car->transform().position().z - start.z, 8.0f);
  EXPECT_EQ(controller().wheelsOnGround(), 4);
  EXPECT_TRUE(near(crate->transform().position() - car->transform().position(), offset, 0.05f))
      << "the crate keeps its place on the car";
}

TEST_F(CarWeldTest, ACarWeldedOntoACrateDrivesTheGroupsBody) {
  ASSERT_TRUE(WeldObjects(car, crate, nullptr));
  frames(2);
  ASSERT_EQ(car->getComponent<Rigidbody>(), nullptr) << "the car's own body went to the group";
  GameObject* group = GetParentObject(car);
  ASSERT_EQ(group, crate);
  // Taken before the 60 settling frames, so any creep during them counts in the distance moved.
  const Vec3 start = group->transform().position();
  frames(60);
  EXPECT_EQ(controller().wheelsOnGround(), 4) << "the wheels stand under the car, not the crate";
  drive(2);
  EXPECT_GT(controller().forwardSpeed(), 4.0f);
  const Vec3 moved = group->transform().position() - start;
  EXPECT_GT(moved.z, 4.0f) << "the whole group drives along the car's forward";
  EXPECT_LT(std::fabs(moved.x), 1.0f);
}

}  // namespace
}  // namespace bw::test
