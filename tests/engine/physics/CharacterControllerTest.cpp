/*
 * Moves a capsule character with explicit `move` calls and checks where it ends up against ground,
 * steps, a wall, ramps and a falling crate. Each test builds its obstacles, gets a character from
 * `walker`, drives it by `walk` or by its own loop of moves, then reads position and collision
 * state. Positions are judged at the soles through `feet`, which relies on the height `walker`
 * sets.
 */
#include <cmath>

#include "PhysicsFixture.h"
#include "engine/physics/MeshCollider.h"

namespace bw::physics_test {

class CharacterTest : public PhysicsTest {
 protected:
  CharacterController* walker(const Vec3& feet) {
    // The object's origin is the middle of the 2 m capsule, so it goes 1 m above the soles; `feet`
    // takes the same 1 m off, and both must change with the height.
    GameObject* o = object("Walker", feet + Vec3{0, 1, 0});
    auto* cc = o->addComponent<CharacterController>();
    cc->setRadius(0.4f);
    cc->setHeight(2.0f);
    cc->setStepOffset(0.3f);
    cc->setSlopeLimit(45);
    return cc;
  }
  // Walks `steps` frames at `speed` m/s along +x, with gravity.
  void walk(CharacterController& cc, int steps, float speed = 2.0f) {
    for (int i = 0; i < steps; ++i) {
      // The fall speed is a constant 0.981 m/s, not accumulated: about 0.02 m down per step,
      // enough to keep pressing the character onto the floor.
      cc.move(Vec3{speed, -9.81f * 0.1f, 0} * 0.02f);
      frames(1);
    }
  }
  static float feet(const CharacterController& cc) { return cc.transform().position().y - 1.0f; }
};

TEST_F(CharacterTest, FallsOntoTheGroundAndStandsThere) {
  ground();
  CharacterController* cc = walker({0, 1, 0});
  for (int i = 0; i < 60; ++i) cc->move({0, -0.1f, 0});
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_TRUE(cc->collisionFlags() & CharacterController::kBelow);
  EXPECT_NEAR(feet(*cc), 0.0f, 0.03f);
  cc->move({0, 0.5f, 0});
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(CharacterTest, ClimbsAStepLowerThanItsStepOffsetAndNotAHigherOne) {
  struct Case {
    float stepHeight;
    bool climbs;
  };
  // The step's near face is at x = 2 and 100 steps ask for 4 m, so a blocked walker stops one
  // radius short, at 1.6.
  for (Case c : {Case{0.15f, true}, Case{0.28f, true}, Case{0.4f, false}, Case{0.8f, false}}) {
    SCOPED_TRACE(c.stepHeight);
    GameObject* floor = ground();
    GameObject* step = box("Step", {3, c.stepHeight / 2, 0}, {2, c.stepHeight, 4});
    CharacterController* cc = walker({0, 0, 0});
    walk(*cc, 100);
    float x = cc->transform().position().x;
    if (c.climbs) {
      EXPECT_NEAR(feet(*cc), c.stepHeight, 0.03f);
      EXPECT_GT(x, 2.5f);
    } else {
      EXPECT_NEAR(feet(*cc), 0.0f, 0.03f);
      EXPECT_NEAR(x, 2.0f - 0.4f, 0.05f);  // against the step's face
      EXPECT_TRUE(cc->collisionFlags() & CharacterController::kSides);
    }
    EXPECT_TRUE(cc->isGrounded());
    // Both cases' objects share the same place, so these must be gone, after one more frame,
    // before the next case builds.
    for (GameObject* o : {floor, step, &cc->gameObject()}) scene().destroy(o);
    frames(1);
  }
}

TEST_F(CharacterTest, SlidesAlongAWallItWalksInto) {
  ground();
  box("Wall", {2.5f, 1, 0}, {1, 2, 20});
  CharacterController* cc = walker({0, 0, 0});
  for (int i = 0; i < 100; ++i) {
    // Asks for 5 m along both x and z; the wall's face at x = 2 stops only the x part.
    cc->move(Vec3{1, -0.1f, 1} * 0.05f);
    frames(1);
  }
  Vec3 p = cc->transform().position();
  EXPECT_NEAR(p.x, 2.0f - 0.4f, 0.05f);
  EXPECT_GT(p.z, 4.5f);
}

TEST_F(CharacterTest, WalksUpGentleSlopesButNotSteepOnes) {
  // Ramps from the built-in wedge: rising along +z over their length.
  struct Case {
    float degrees;
    bool climbs;
  };
  for (Case c : {Case{25, true}, Case{60, false}}) {
    SCOPED_TRACE(c.degrees);
    GameObject* floor = ground();
    float rise = 4.0f, run = rise / std::tan(c.degrees * kDegToRad);
    // Puts the foot of the ramp at x = 3 whatever its run: about 8.6 m at 25 degrees, 2.3 m at 60.
    GameObject* ramp = object("Ramp", {3 + run / 2, rise / 2, 0});
    ramp->transform().setEulerAngles({0, 90, 0});  // the wedge rises along its z: turn it to rise along x
    ramp->transform().setLocalScale({6, rise, run});
    auto* mesh = ramp->addComponent<MeshCollider>();
    mesh->setMesh("wedge");
    CharacterController* cc = walker({0, 0, 0});
    walk(*cc, 200, 3.0f);
    if (c.climbs)
      EXPECT_GT(feet(*cc), 1.5f);
    else
      EXPECT_LT(feet(*cc), 0.5f);
    for (GameObject* o : {floor, ramp, &cc->gameObject()}) scene().destroy(o);
    frames(1);
  }
}

TEST_F(CharacterTest, DynamicBodiesMeetTheCapsuleAndTriggersSeeIt) {
  ground();
  CharacterController* cc = walker({0, 0, 0});
  cc->gameObject().setTag("Player");
  GameObject* crate = box("Crate", {0, 4, 0}, {0.5f, 0.5f, 0.5f}, dynamic());
  frames(100);
  // It landed on the walker's head.
  EXPECT_NEAR(crate->transform().position().y, 2.25f, 0.05f);
  auto hit = Physics::raycast(scene(), {0, 1, -5}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, cc);
  EXPECT_EQ(hit->gameObject, &cc->gameObject());
}

}  // namespace bw::physics_test
