// Colliders below a body's object follow every move the game makes to them
// (or to an object between them and the body) at the next step, and the
// body's shape is built again only then: the body moving alone, by the game
// or by its own simulation, leaves the shape as it is.
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace bw::physics_test {
namespace {

class ChildColliderSyncTest : public PhysicsTest {
 protected:
  // A floating weld group at (0, 5, 0): the root box with the body, a member
  // box beside it, and a box two objects down (through an empty holder).
  ChildColliderSyncTest() {
    root_ = box("Root", {0, 5, 0}, {1, 1, 1}, floating(10));
    member_ = box("Member", {3, 5, 0}, {1, 1, 1}, std::nullopt, root_);
    holder_ = object("Holder", {0, 5, 3}, root_);
    deep_ = box("Deep", {0, 5, 3}, {1, 1, 1}, std::nullopt, holder_);
    frames(1);
  }
  // The top of what a ray straight down at (x, z) hits, and whose collider it is.
  struct Hit {
    bool any = false;
    float top = 0;
    GameObject* owner = nullptr;  // the collider's own object
    Rigidbody* body = nullptr;
  };
  Hit down(float x, float z) {
    Hit h;
    if (auto hit = Physics::raycast(scene(), {x, 50, z}, {0, -1, 0})) {
      h.any = true;
      h.top = hit->point.y;
      h.owner = &hit->collider->gameObject();
      h.body = hit->rigidbody;
    }
    return h;
  }
  uint64_t builds() { return world().stats().compoundBuilds; }

  GameObject* root_ = nullptr;
  GameObject* member_ = nullptr;
  GameObject* holder_ = nullptr;
  GameObject* deep_ = nullptr;
};

TEST_F(ChildColliderSyncTest, TheGroupStartsWithEveryColliderWhereItsObjectIs) {
  EXPECT_EQ(down(3, 0).owner, member_);
  EXPECT_EQ(down(0, 3).owner, deep_);
  EXPECT_NEAR(down(3, 0).top, 5.5f, 1e-3f);
  EXPECT_EQ(down(3, 0).body, root_->getComponent<Rigidbody>());
}

struct ChildMove {
  std::string name;
  std::function<void(GameObject* member, GameObject* holder)> apply;
  bool deep;                                   // whose collider should follow: the deep box's, else the member's
  float x, z;                                  // where a ray down finds it then
  float top;                                   // and the top it finds
  bool left;                                   // nothing of it where it was
};

TEST_F(ChildColliderSyncTest, EveryMoveOfAChildOrOfAnObjectBetweenMovesItsColliderAtTheNextStep) {
  const std::vector<ChildMove> moves = {
      {"member setLocalPosition", [](GameObject* m, GameObject*) { m->transform().setLocalPosition({3, 0, -3}); },
       false, 3, -3, 5.5f, true},
      {"member setPosition", [](GameObject* m, GameObject*) { m->transform().setPosition({-3, 6, 0}); }, false,
       -3, 0, 6.5f, true},
      {"member setPositionAndRotation",
       [](GameObject* m, GameObject*) { m->transform().setPositionAndRotation({-3, 5, -3}, Quat::identity()); },
       false, -3, -3, 5.5f, true},
      {"member translate", [](GameObject* m, GameObject*) { m->transform().translate({0, 0, -3}); }, false, 3,
       -3, 5.5f, true},
      // Half a turn about z and back to its place: only its height shows it
      // (the top of a box on its edge is the edge, 0.5·√2 above the centre).
      {"member setLocalRotation",
       [](GameObject* m, GameObject*) { m->transform().setLocalRotation(Quat::euler(0, 0, 45)); }, false, 3, 0,
       5.0f + 0.70711f, false},
      {"member setLocalScale", [](GameObject* m, GameObject*) { m->transform().setLocalScale({1, 3, 1}); },
       false, 3, 0, 6.5f, false},
      {"holder setLocalPosition", [](GameObject*, GameObject* h) { h->transform().setLocalPosition({0, 0, -3}); },
       true, 0, -3, 5.5f, true},
      {"holder setLocalScale", [](GameObject*, GameObject* h) { h->transform().setLocalScale({1, 2, 1}); }, true,
       0, 3, 6.0f, false},
      {"holder rotate", [](GameObject*, GameObject* h) { h->transform().rotate({45, 0, 0}); }, true, 0, 3,
       5.0f + 0.70711f, false},
  };
  for (const ChildMove& c : moves) {
    SCOPED_TRACE(c.name);
    const Vec3 rootAt = root_->transform().position();
    c.apply(member_, holder_);
    const uint64_t before = builds();
    frames(1);
    EXPECT_GT(builds(), before) << "the group's shape was built again";
    GameObject* moved = c.deep ? deep_ : member_;
    const Hit now = down(c.x, c.z);
    EXPECT_EQ(now.owner, moved);
    EXPECT_NEAR(now.top, c.top, 1e-2f);  // a box on its edge shows Bullet's rounded margin
    EXPECT_EQ(now.body, root_->getComponent<Rigidbody>());
    if (c.left) {
      EXPECT_NE(down(c.deep ? 0 : 3, c.deep ? 3 : 0).owner, moved) << "nothing left where it was";
    }
    EXPECT_TRUE(near(root_->transform().position(), rootAt, 1e-4f)) << "the root stays where it floats";
    // Back where it was for the next case.
    member_->transform().setLocalPosition({3, 0, 0});
    member_->transform().setLocalRotation(Quat::identity());
    member_->transform().setLocalScale({1, 1, 1});
    holder_->transform().setLocalPosition({0, 0, 3});
    holder_->transform().setLocalRotation(Quat::identity());
    holder_->transform().setLocalScale({1, 1, 1});
    frames(1);
    ASSERT_EQ(down(3, 0).owner, member_);
    ASSERT_EQ(down(0, 3).owner, deep_);
  }
}

TEST_F(ChildColliderSyncTest, TheBodyMovingAloneBuildsNothingAndItsChildrenRideAlong) {
  auto* rb = root_->getComponent<Rigidbody>();
  const uint64_t before = builds();
  root_->transform().setPosition({10, 5, 0});  // by the game
  frames(1);
  rb->setVelocity({0, 0, 5});  // by its own simulation
  rb->setAngularVelocity({0, 0, 0});
  frames(10);
  EXPECT_EQ(builds(), before);
  const float z = root_->transform().position().z;
  EXPECT_GT(z, 0.9f);
  EXPECT_EQ(down(13, z).owner, member_);
  EXPECT_NEAR(down(13, z).top, 5.5f, 1e-3f);
  EXPECT_EQ(down(10, z + 3).owner, deep_);
  EXPECT_FALSE(down(3, 0).any) << "nothing was left behind";
}

TEST_F(ChildColliderSyncTest, ABodyBelowTheGroupMovingOnItsOwnLeavesTheGroupAloneAndMembersStillFollow) {
  // A ball with a body of its own hung below the group, as a hover ball is:
  // its simulation moves its object every step, which is not the group's
  // business; a member the game moves afterwards still takes its collider.
  GameObject* ball = box("Ball", {-3, 5, 0}, {0.5f, 0.5f, 0.5f}, floating(1), root_);
  frames(1);
  ball->getComponent<Rigidbody>()->setVelocity({0, 0, 2});
  const uint64_t before = builds();
  frames(10);
  EXPECT_EQ(builds(), before);
  EXPECT_GT(ball->transform().position().z, 0.3f) << "the ball moved";
  EXPECT_EQ(down(-3, ball->transform().position().z).owner, ball);
  member_->transform().setLocalPosition({3, 0, -2});
  frames(1);
  EXPECT_EQ(down(3, -2).owner, member_);
  EXPECT_FALSE(down(3, 0).any) << "the member's collider left its old place";
}

TEST_F(ChildColliderSyncTest, AChildMovedInTheSameFrameAsTheBodyEndsWhereBothMovesPutIt) {
  root_->transform().setPosition({10, 5, 0});
  member_->transform().setLocalPosition({0, 0, -3});
  holder_->transform().setLocalScale({1, 2, 1});
  frames(1);
  EXPECT_EQ(down(10, 0).owner, root_);
  EXPECT_EQ(down(10, -3).owner, member_);
  EXPECT_NEAR(down(10, -3).top, 5.5f, 1e-3f);
  EXPECT_EQ(down(10, 3).owner, deep_);
  EXPECT_NEAR(down(10, 3).top, 6.0f, 1e-3f);
  EXPECT_TRUE(near(root_->transform().position(), {10, 5, 0}, 1e-4f));
}

TEST_F(ChildColliderSyncTest, ReparentingAChildMovesOrHandsOverItsCollider) {
  // Within the group, under the holder with its local values: it sits 3 m
  // beside the holder now.
  member_->transform().setParent(holder_, false);
  frames(1);
  EXPECT_EQ(down(3, 3).owner, member_);
  EXPECT_EQ(down(3, 3).body, root_->getComponent<Rigidbody>());
  EXPECT_FALSE(down(3, 0).any);
  // Under another body: that body has it now; the first group no longer does.
  GameObject* crate = box("Crate", {20, 5, 0}, {1, 1, 1}, floating(1));
  member_->transform().setParent(crate, true);
  frames(1);
  EXPECT_EQ(down(3, 3).owner, member_);
  EXPECT_EQ(down(3, 3).body, crate->getComponent<Rigidbody>());
  // Out to the scene's roots: a static collider of its own, in the same place.
  member_->transform().setParent(nullptr, true);
  frames(1);
  EXPECT_EQ(down(3, 3).owner, member_);
  EXPECT_EQ(down(3, 3).body, nullptr);
  // Moved there, it follows as a static collider too.
  member_->transform().setPosition({-6, 5, 0});
  frames(1);
  EXPECT_EQ(down(-6, 0).owner, member_);
}

}  // namespace
}  // namespace bw::physics_test
