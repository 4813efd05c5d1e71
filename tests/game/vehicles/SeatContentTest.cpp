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
#include "game/GameTestFixture.h"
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

// A player walking up to either door, or to the front or back, stands in
// the car's sit volume: points a metre out from each side of the body, at
// the seat's height, lie inside it (the driver's door and the passenger's).
TEST_F(SeatContent, ACarSSitVolumeReachesAMetreBeyondBothDoorsAndItsEnds) {
  for (const char* name : {"Car_Small", "Pickup"}) {
    SCOPED_TRACE(name);
    const GameObject* t = engine_.templates().find(name);
    ASSERT_NE(t, nullptr);
    GameObject* o = scene().instantiate(*t, {0, 0, 0}, Quat{});
    Bounds body{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (Collider* c : o->getComponents<Collider>()) {
      if (c->isTrigger()) continue;
      const Bounds b = c->bounds();
      body.min = Vec3::min(body.min, b.min);
      body.max = Vec3::max(body.max, b.max);
    }
    Sitdown* seat = o->getComponentInChildren<Sitdown>(true);
    ASSERT_NE(seat, nullptr);
    Collider* volume = nullptr;
    for (Collider* c : seat->gameObject().getComponents<Collider>())
      if (c->isTrigger()) volume = c;
    ASSERT_NE(volume, nullptr);
    const Bounds v = volume->bounds();
    const Vec3 s = seat->transform().position();
    const float y = s.y, z = s.z;
    struct Spot {
      const char* where;
      Vec3 point;
    } spots[] = {{"left door", {body.min.x - 1.0f, y, z}},
                 {"right door", {body.max.x + 1.0f, y, z}},
                 {"front", {0, y, body.max.z + 0.5f}},
                 {"back", {0, y, body.min.z - 0.5f}}};
    for (const Spot& k : spots) {
      SCOPED_TRACE(k.where);
      EXPECT_TRUE(k.point.x >= v.min.x && k.point.x <= v.max.x && k.point.y >= v.min.y && k.point.y <= v.max.y &&
                  k.point.z >= v.min.z && k.point.z <= v.max.z)
          << "(" << k.point.x << ", " << k.point.y << ", " << k.point.z << ") outside the volume from (" << v.min.x
          << ", " << v.min.y << ", " << v.min.z << ") to (" << v.max.x << ", " << v.max.y << ", " << v.max.z << ")";
    }
  }
}

}  // namespace
}  // namespace bw::test
