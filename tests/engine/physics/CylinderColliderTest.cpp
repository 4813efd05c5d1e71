// The cylinder collider: round where its bounding box has corners, flat at
// its ends, along any of the three axes, and rolling like a solid cylinder.
#include <cmath>

#include "PhysicsFixture.h"
#include "engine/app/SceneDump.h"
#include "engine/physics/CylinderCollider.h"

namespace bw::physics_test {

TEST_F(PhysicsTest, RaysMeetACylinderOnItsRoundSideNotOnItsBoundingBox) {
  // Upright, radius 0.5, from y = -1 to 1.
  GameObject* drum = object("Drum", {0, 0, 0});
  drum->addComponent<CylinderCollider>(0.5f, 2.0f);
  const float s = std::sqrt(0.5f);
  struct Case {
    const char* name;
    Vec3 from, direction;
    bool hits;
    float distance;  // metres, when it hits
    Vec3 normal;
  };
  const Case cases[] = {
      {"side, straight on", {-5, 0, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      // 0.48 off the axis: a box would be met at x = -0.5, the round side at -0.14.
      {"side, grazing", {-5, 0.3f, 0.48f}, {1, 0, 0}, true, 5.0f - std::sqrt(0.25f - 0.48f * 0.48f), {-0.28f, 0, 0.96f}},
      // Aimed at the box's corner (0.5, 0, 0.5): met on the circle, 0.207 m later.
      {"at the box corner", {3, 0.5f, 3}, {-1, 0, -1}, true, 3.0f / s - 0.5f, {s, 0, s}},
      // Through the box's corner region, 0.636 m from the axis: misses.
      {"past the round side", {3, 0, 2.1f}, {-1, 0, -1}, false, 0, {}},
      {"flat top", {0.3f, 5, -0.2f}, {0, -1, 0}, true, 4.0f, {0, 1, 0}},
      {"over the top", {-5, 1.05f, 0}, {1, 0, 0}, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = Physics::raycast(scene(), c.from, c.direction, 20.0f);
    ASSERT_EQ(hit.has_value(), c.hits);
    if (!hit) continue;
    EXPECT_EQ(hit->gameObject, drum);
    EXPECT_NEAR(hit->distance, c.distance, 0.01f);
    EXPECT_TRUE(near(hit->normal, c.normal.normalized(), 0.05f));
  }
}

TEST_F(PhysicsTest, CylinderLiesAlongItsDirectionAndScalesWithItsObject) {
  // A tire: axle along x, radius 0.35, 0.25 wide; its object stretched twice along x.
  GameObject* tire = object("Tire", {0, 0, 0});
  tire->transform().setLocalScale({2, 1, 1});
  tire->addComponent<CylinderCollider>(0.35f, 0.25f, 0);
  struct Case {
    const char* name;
    Vec3 from, direction;
    float distance;
  };
  const Case cases[] = {
      {"flat side", {-5, 0, 0}, {1, 0, 0}, 5.0f - 0.25f},  // half width 0.125 × 2
      {"tread from the front", {0, 0, -5}, {0, 0, 1}, 5.0f - 0.35f},
      {"tread from above", {0.1f, 5, 0}, {0, -1, 0}, 5.0f - 0.35f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = Physics::raycast(scene(), c.from, c.direction, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, c.distance, 0.01f);
  }
  Bounds b = tire->getComponent<CylinderCollider>()->bounds();
  EXPECT_TRUE(near(b.min, {-0.25f, -0.35f, -0.35f}, 1e-4f));
  EXPECT_TRUE(near(b.max, {0.25f, 0.35f, 0.35f}, 1e-4f));
  EXPECT_FALSE(Physics::raycast(scene(), {0.3f, 5, 0}, {0, -1, 0}, 20.0f)) << "beside its flat side";
}

TEST_F(PhysicsTest, TiltedCylinderBoundsHugItsEnds) {
  // Radius 0.5, 2 long, leaning 45 degrees about z: along x and y it reaches
  // half its length × cos 45 + radius × cos 45; along z just its radius.
  GameObject* pillar = object("Pillar", {1, 2, 3});
  pillar->transform().setRotation(Quat::euler(0, 0, 45));
  auto* c = pillar->addComponent<CylinderCollider>(0.5f, 2.0f);
  const float e = std::sqrt(0.5f) * (1.0f + 0.5f);
  Bounds b = c->bounds();
  EXPECT_TRUE(near(b.min, {1 - e, 2 - e, 3 - 0.5f}, 1e-4f));
  EXPECT_TRUE(near(b.max, {1 + e, 2 + e, 3 + 0.5f}, 1e-4f));
}

TEST_F(PhysicsTest, TheBoundingBoxCornersOfACylinderAreOutsideIt) {
  // Outside the round side but inside its bounding box: not "inside" it.
  GameObject* drum = object("Drum", {0, 0, 0});
  drum->addComponent<CylinderCollider>(0.5f, 1.0f);
  auto hit = Physics::raycast(scene(), {0.45f, 0, 0.45f}, {-1, 0, -1}, 5.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, drum);
  EXPECT_NEAR(hit->distance, 0.45f * std::sqrt(2.0f) - 0.5f, 0.01f);
  // From inside it is not seen at all.
  EXPECT_FALSE(Physics::raycast(scene(), {0.3f, 0.2f, 0.3f}, {1, 0, 0}, 5.0f));
  // A small sphere in the corner, 0.1 m off the round side, overlaps nothing;
  // moved onto the side it does.
  EXPECT_TRUE(Physics::overlapSphere(scene(), {0.45f, 0, 0.45f}, 0.1f).empty());
  auto touching = Physics::overlapSphere(scene(), {0.55f, 0, 0}, 0.1f);
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(&touching[0]->gameObject(), drum);
}

TEST_F(PhysicsTest, CylinderRollsDownASlopeAsASolidCylinderWhileABoxStays) {
  // A 10 degree slope: gentle enough for the default friction to hold a box.
  const float slope = 10.0f;
  GameObject* ramp = box("Ramp", {0, 0, 0}, {10, 1, 40});
  ramp->transform().setRotation(Quat::euler(-slope, 0, 0));  // rises toward +z
  const Vec3 normal = ramp->transform().up();
  const Vec3 downhill = -ramp->transform().forward();
  auto onSlope = [&](const Vec3& along, float height) { return ramp->transform().transformPoint({along.x, 0.5f, along.z}) + normal * height; };

  GameObject* wheel = object("Wheel", onSlope({-2, 0, 10}, 0.4f));
  wheel->transform().setRotation(ramp->transform().rotation());
  wheel->addComponent<CylinderCollider>(0.4f, 0.3f, 0);  // axle along x, across the slope
  auto* wheelBody = wheel->addComponent<Rigidbody>(dynamic(10));
  GameObject* crate = box("Crate", onSlope({2, 0, 10}, 0.25f), {0.5f, 0.5f, 0.5f}, dynamic(10));
  crate->transform().setRotation(ramp->transform().rotation());
  const Vec3 crateStart = crate->transform().position();
  frames(10);
  const Vec3 wheelStart = wheel->transform().position();
  const float v0 = Vec3::dot(wheelBody->velocity(), downhill);
  frames(50);  // one second

  // A rolling solid cylinder gains (2/3) g sin(slope) a second, and turns
  // by its speed over its radius.
  const float v = Vec3::dot(wheelBody->velocity(), downhill);
  EXPECT_NEAR(v - v0, 2.0f / 3.0f * 9.81f * std::sin(slope * kDegToRad), 0.12f);
  const float spin = std::fabs(Vec3::dot(wheelBody->angularVelocity(), wheel->transform().right())) * kDegToRad;
  EXPECT_NEAR(spin * 0.4f, v, 0.15f) << "rolls without slipping";
  EXPECT_GT(Vec3::dot(wheel->transform().position() - wheelStart, downhill), 0.5f);
  EXPECT_LT((crate->transform().position() - crateStart).length(), 0.1f) << "the box stays";
}

TEST_F(PhysicsTest, CylinderFromADataFileRefusesBadValuesAndShowsInTheDump) {
  build(R"({"objects": [{"name": "Barrel", "components": [
      {"type": "CylinderCollider", "fields": {"center": [0, 0.1, 0], "radius": 0.3, "height": 0.9, "direction": 2}}]}]})");
  GameObject* barrel = scene().find("Barrel");
  ASSERT_NE(barrel, nullptr);
  auto* c = barrel->getComponent<CylinderCollider>();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->radius(), 0.3f);
  EXPECT_FLOAT_EQ(c->height(), 0.9f);
  EXPECT_EQ(c->direction(), 2);
  EXPECT_TRUE(near(c->center(), {0, 0.1f, 0}, 1e-6f));
  auto hit = Physics::raycast(scene(), {0, 0.1f, -5}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5.0f - 0.45f, 0.01f) << "its length lies along z";

  // Bad values are logged and change nothing.
  c->setDirection(3);
  c->setRadius(std::nanf(""));
  c->setHeight(INFINITY);
  EXPECT_EQ(c->direction(), 2);
  EXPECT_FLOAT_EQ(c->radius(), 0.3f);
  EXPECT_FLOAT_EQ(c->height(), 0.9f);
  EXPECT_TRUE(log_.contains("direction 3 refused"));
  EXPECT_TRUE(log_.contains("non-finite radius refused"));
  EXPECT_TRUE(log_.contains("non-finite height refused"));

  json dumped = dumpObject(*barrel);
  bool found = false;
  for (const json& comp : dumped["components"])
    if (comp["type"] == "CylinderCollider") {
      found = true;
      EXPECT_FLOAT_EQ(comp["fields"]["radius"].get<float>(), 0.3f);
      EXPECT_FLOAT_EQ(comp["fields"]["height"].get<float>(), 0.9f);
      EXPECT_EQ(comp["fields"]["direction"], 2);
      EXPECT_EQ(comp["fields"]["is_trigger"], false);
      EXPECT_FLOAT_EQ(comp["fields"]["center"][1].get<float>(), 0.1f);
    }
  EXPECT_TRUE(found) << dumped.dump();
}

}  // namespace bw::physics_test
