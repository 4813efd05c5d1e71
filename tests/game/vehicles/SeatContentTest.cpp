// Every seat of the catalogue: a Sitdown of the right type with a trigger
// volume on the same object (so that a weld, which moves the colliders to
// the group's body, still tells the seat), out of the rays' way, and a
// chair's own camera or a car's drive and engine sound.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Collider.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineAudio.h"
#include "game/core/GameTestFixture.h"
#include "vehicles/CarInput.h"
#include "vehicles/Sitdown.h"

namespace bw::test {
namespace {

class SeatContent : public GameTest {
 protected:
  SeatContent() : GameTest(true) {}
};

TEST_F(SeatContent, EverySeatHasItsVolumeAndItsCameraOrItsCar) {
  struct Case {
    const char* name;
    Sitdown::Type type;
  } cases[] = {{"Chair", Sitdown::Type::Сhair}, {"Stool", Sitdown::Type::Сhair}, {"Bench", Sitdown::Type::Сhair},
               {"Sofa", Sitdown::Type::Сhair},  {"Car_Small", Sitdown::Type::Car}, {"Pickup", Sitdown::Type::Car}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const GameObject* t = engine_.templates().find(k.name);
    ASSERT_NE(t, nullptr);
    GameObject* o = scene().instantiate(*t, {0, 0, 0}, Quat{});
    auto seats = o->getComponentsInChildren<Sitdown>(true);
    ASSERT_EQ(seats.size(), 1u);
    Sitdown& seat = *seats[0];
    EXPECT_EQ(seat.seat_type, k.type);
    EXPECT_EQ(seat.gameObject().layer(), Layers::kIgnoreRaycast) << "tools and feet do not stop on the volume";
    bool volume = false;
    for (Collider* c : seat.gameObject().getComponents<Collider>()) volume = volume || c->isTrigger();
    EXPECT_TRUE(volume) << "a trigger volume on the seat itself";
    if (k.type == Sitdown::Type::Сhair) {
      ASSERT_NE(seat.camera.get(), nullptr);
      EXPECT_TRUE(seat.camera->transform().isChildOf(*o));
      EXPECT_FALSE(seat.camera->activeSelf()) << "shown only while someone sits";
      continue;
    }
    CarController* car = o->getComponent<CarController>();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(seat.car_controller.get(), car);
    ASSERT_NE(seat.car_audio.get(), nullptr);
    EXPECT_EQ(seat.car_audio->car.get(), car);
    EXPECT_NE(seat.car_audio->source.get(), nullptr);
    CarInput* input = o->getComponent<CarInput>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->sit_down.get(), &seat);
    EXPECT_EQ(input->car_controller.get(), car);
    ASSERT_EQ(car->wheels.size(), 4u);
    int steered = 0, driven = 0;
    for (const CarWheel& w : car->wheels) {
      ASSERT_NE(w.visual.get(), nullptr);
      EXPECT_TRUE(w.visual->transform().isChildOf(*o));
      steered += w.steer;
      driven += w.drive;
    }
    EXPECT_EQ(steered, 2);
    EXPECT_EQ(driven, 2);
  }
}

}  // namespace
}  // namespace bw::test
