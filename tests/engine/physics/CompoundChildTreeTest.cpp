// A body's children are found through a tree built once for the compound:
// children anywhere (at one spot, on a grid, turned) are hit by rays and
// meet what they touch, as each would on its own.
#include <string>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsInternal.h"

namespace bw::physics_test {
namespace {

class CompoundChildTree : public PhysicsTest {};

TEST_F(CompoundChildTree, ChildrenAtOneSpotOrApartRestOnTheGroundAndAreHitWhereTheyAre) {
  ground();
  // A group of 300 members at one local spot, and one of 5 x 5 members apart.
  GameObject* pile = object("Pile", {0, 0.5f, 0});
  for (int i = 0; i < 300; ++i) box("Member", {0, 0.5f, 0}, {1, 1, 1}, std::nullopt, pile);
  pile->addComponent<Rigidbody>(dynamic(10));
  GameObject* raft = object("Raft", {10, 0.5f, 0});
  for (int x = 0; x < 5; ++x)
    for (int z = 0; z < 5; ++z) {
      GameObject* m = box("Plank", {10 + x * 1.0f, 0.5f, z * 1.0f}, {1, 1, 1}, std::nullopt, raft);
      m->transform().setRotation(Quat::euler(0, 5.0f * (x + z), 0));
    }
  raft->addComponent<Rigidbody>(dynamic(25));
  GameObject* crate = box("Crate", {12, 2.5f, 2}, {1, 1, 1}, dynamic(2));
  frames(120);
  EXPECT_NEAR(pile->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(raft->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(crate->transform().position().y, 1.5f, 0.05f) << "it rests on the raft's middle plank";
  for (int x = 0; x < 5; ++x) {
    auto hit = Physics::raycast(scene(), {10 + x * 1.0f, 10, 4}, {0, -1, 0});
    ASSERT_TRUE(hit.has_value()) << x;
    EXPECT_EQ(hit->gameObject, raft) << x;
    EXPECT_NEAR(hit->point.y, 1.0f, 0.05f) << x;
  }
  auto hit = Physics::raycast(scene(), {-5, 0.5f, 0.2f}, {1, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, pile);
  EXPECT_NEAR(hit->point.x, -0.5f, 0.05f);
}

}  // namespace
}  // namespace bw::physics_test
