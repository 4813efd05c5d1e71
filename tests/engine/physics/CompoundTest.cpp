#include <cmath>

#include "PhysicsFixture.h"

namespace bw::physics_test {

// A weld group as the tool gun leaves it: the root keeps its rigid body,
// the members are its children with colliders and no body of their own.
class CompoundTest : public PhysicsTest {
 protected:
  GameObject* group(const Vec3& at, float mass) {
    GameObject* root = box("Root", at, {1, 1, 1}, dynamic(mass));
    box("Left", at + Vec3{-1, 0, 0}, {1, 1, 1}, std::nullopt, root);
    box("Top", at + Vec3{0, 1, 0}, {1, 1, 1}, std::nullopt, root);
    return root;
  }
  static Vec3 localOf(GameObject* child) {
    GameObject* p = child->transform().parent();
    return p->transform().inverseTransformPoint(child->transform().position());
  }
};

TEST_F(CompoundTest, WeldGroupFallsAndTurnsAsOneBodyWithTheRootsMass) {
  GameObject* root = group({0, 10, 0}, 5);
  auto* rb = root->getComponent<Rigidbody>();
  GameObject* left = root->transform().find("Left");
  GameObject* top = root->transform().find("Top");
  frames(1);
  // The root's mass alone: an impulse of 10 N·s gives 2 m/s, not 10/15.
  rb->addForce({10, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f);
  rb->setAngularVelocity({0, 0, 90});
  float comStart = rb->worldCenterOfMass().y;
  float fallSpeed = -rb->velocity().y;
  frames(25);
  // The parts kept their places on the root while it fell and turned.
  EXPECT_TRUE(near(localOf(left), {-1, 0, 0}, 1e-4f));
  EXPECT_TRUE(near(localOf(top), {0, 1, 0}, 1e-4f));
  float drop = comStart - rb->worldCenterOfMass().y;
  EXPECT_NEAR(drop, fallSpeed * 0.5f + 0.5f * 9.81f * 0.5f * 0.5f, 0.5f * 9.81f * 0.02f * 0.5f + 1e-3f);
  float turned = Quat::angle(Quat::identity(), root->transform().rotation());
  EXPECT_NEAR(turned, 45.0f, 1.0f);
  // The three cubes turn about their common centre of mass, not the root's origin.
  Vec3 com = rb->worldCenterOfMass();
  Vec3 centroid = (root->transform().position() + left->transform().position() + top->transform().position()) / 3.0f;
  EXPECT_TRUE(near(com, centroid, 1e-3f));
}

TEST_F(CompoundTest, RayOnAMemberReportsTheMembersColliderAndTheRoot) {
  GameObject* root = group({0, 2, 0}, 5);
  GameObject* left = root->transform().find("Left");
  auto hit = Physics::raycast(scene(), {-1, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, left->getComponent<BoxCollider>());
  EXPECT_EQ(hit->gameObject, root);
  EXPECT_EQ(hit->rigidbody, root->getComponent<Rigidbody>());
  EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
  EXPECT_TRUE(near(hit->normal, {0, 1, 0}, 1e-4f));
  EXPECT_TRUE(near(hit->point, {-1, 2.5f, 0}, 1e-3f));
}

TEST_F(CompoundTest, ChildWithItsOwnBodyIsReportedAsItselfAndKeptOutOfTheRoot) {
  GameObject* root = group({0, 2, 0}, 5);
  GameObject* ball = object("HoverBall", {1, 2, 0}, root);
  auto* sphere = ball->addComponent<SphereCollider>(0.5f);
  auto* ballBody = ball->addComponent<Rigidbody>(floating(0.5f));
  auto hit = Physics::raycast(scene(), {1, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, sphere);
  EXPECT_EQ(hit->gameObject, ball);
  EXPECT_EQ(hit->rigidbody, ballBody);
  EXPECT_EQ(sphere->attachedRigidbody(), ballBody);
  // Its body gone, its collider joins the root's body.
  scene().destroy(ballBody);
  frames(1);
  hit = Physics::raycast(scene(), {1, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, sphere);
  EXPECT_EQ(hit->gameObject, root);
}

TEST_F(CompoundTest, WeldingReparentsAndRemovesTheBodyOfTheWeldedObject) {
  ground();
  GameObject* a = box("A", {0, 0.5f, 0}, {1, 1, 1}, dynamic(2));
  GameObject* b = box("B", {3, 0.5f, 0}, {1, 1, 1}, dynamic(4));
  frames(5);
  // Weld A into B's group.
  a->transform().setParent(b);
  scene().destroy(a->getComponent<Rigidbody>());
  // Same frame: the tool gun's next ray already sees A as part of B.
  auto hit = Physics::raycast(scene(), {0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, a);  // A's body is destroyed at the end of the frame
  frames(1);
  hit = Physics::raycast(scene(), {0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, a->getComponent<BoxCollider>());
  EXPECT_EQ(hit->gameObject, b);
  // Lifted by B's body alone, both go up together.
  auto* rb = b->getComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->addForce({0, 4, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-3f);
  frames(20);
  EXPECT_GT(a->transform().position().y, 0.8f);
  EXPECT_NEAR(a->transform().position().y, b->transform().position().y, 1e-3f);
  EXPECT_NEAR(b->transform().position().x - a->transform().position().x, 3.0f, 1e-3f);
}

TEST_F(CompoundTest, MemberMovedByTheGameMovesItsColliderOnTheBody) {
  GameObject* root = group({0, 2, 0}, 5);
  root->getComponent<Rigidbody>()->setKinematic(true);
  GameObject* left = root->transform().find("Left");
  frames(1);
  left->transform().setLocalPosition({-4, 0, 0});
  frames(1);
  auto hit = Physics::raycast(scene(), {-4, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, left->getComponent<BoxCollider>());
  EXPECT_FALSE(Physics::raycast(scene(), {-1, 10, 0}, {0, -1, 0}, 9.0f));
  // Scaling an object scales its collider.
  left->transform().setLocalScale({2, 2, 2});
  frames(1);
  hit = Physics::raycast(scene(), {-4, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 3.0f, 1e-3f);
}

TEST_F(CompoundTest, DestroyingTheRootTakesTheWholeGroupOut) {
  GameObject* root = group({0, 2, 0}, 5);
  frames(1);
  scene().destroy(root);
  frames(1);
  EXPECT_FALSE(Physics::raycast(scene(), {-1, 10, 0}, {0, -1, 0}));
  EXPECT_EQ(world().stats().bodies, 0);
  EXPECT_EQ(world().stats().staticColliders, 0);
}

}  // namespace bw::physics_test
