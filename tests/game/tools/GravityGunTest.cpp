// The gravity gun on a small range: a box 4.5 m ahead of the gun, on the
// layer "Object", tagged "WeldObject".
#include "ToolsFixture.h"
#include "objects/RagdollPart.h"

namespace bw::test {
namespace {

// Grabs, drops and freezes a single box with the gravity gun and checks what that leaves on the
// box's body, its parent and the gun's carry anchor. SetUp places the box and runs two frames, so
// a test starts with the anchor already made. Calls on gravi_ show their effect on flags and
// parents at once, while movement appears after frames(). In gravity mode the box stays a dynamic
// body, and in building mode it hangs kinematic under the anchor, so the two kinds of test look at
// different state.
class GravityGunTest : public ToolsFixture {
 protected:
  void SetUp() override {
    box_ = box("Box", {0, 0.5f, 5});
    frames(2);  // first frames: the anchor is made, the box settles
  }
  GameObject* anchor() { return gravi_->PointTransform.get(); }
  GameObject* box_ = nullptr;
};

TEST_F(GravityGunTest, FirstFrameMakesTheCarryAnchorAtTheOrigin) {
  ASSERT_NE(anchor(), nullptr);
  EXPECT_EQ(anchor()->name(), "BuldingTranform");
  EXPECT_EQ(anchor()->transform().parent(), nullptr);
  // The gun's ray sees the object layer and no other, which is why targets built by hand further
  // down set kObjectLayer; without it the ray would pass through them.
  EXPECT_EQ(gravi_->mask, static_cast<int>(Layers::mask(kObjectLayer)));
  EXPECT_TRUE(gravi_->nullObject());
}

TEST_F(GravityGunTest, GravityGrabWhileTheViewSwingsThenDropThrowsTheBox) {
  gravi_->GetObject();
  ASSERT_FALSE(gravi_->nullObject());
  Rigidbody* body = bodyOf(box_);
  EXPECT_EQ(gravi_->curObject.get(), body);
  // A gravity-mode take leaves the body dynamic and changes two settings, gravity off and
  // interpolation on. DropObject has to put both back, as checked after the swing.
  EXPECT_FALSE(body->useGravity());
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(body->interpolation());
  // The distance runs to the point hit on the near face and not to the box's centre: 5 - 0.5 =
  // 4.5.
  EXPECT_NEAR(gravi_->distance, 4.5f, 0.01f);

  // Swing the view to the right, 1.5 degrees a frame.
  for (int i = 1; i <= 30; ++i) {
    // Thirty steps end at 45 degrees. At 4.5 m the carry point is then near x = 4.5 * sin 45 =
    // 3.2, so the bound of 0.5 below leaves the box plenty of room to lag behind the view.
    lookYaw(1.5f * i);
    frames();
  }
  EXPECT_GT(box_->transform().position().x, 0.5f) << "the box followed the view";
  gravi_->DropObject();
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_FALSE(gravi_->curObject);
  EXPECT_TRUE(body->useGravity());
  EXPECT_FALSE(body->interpolation());
  // Read before another frame runs, so this is the velocity the drop itself left on the body, not
  // yet changed by gravity or contacts.
  Vec3 thrown = body->velocity();
  EXPECT_GT(thrown.x, 0.5f) << "released with the carry velocity";
  frames(3);
  EXPECT_GT(body->velocity().x, 0.3f) << "still moving after the drop";
}

TEST_F(GravityGunTest, BuildingGrabParentsUnderTheAnchorAndFreezeLeavesAKinematicRoot) {
  gravi_->mode = GraviPushka::Mode::Bulding;
  gravi_->GetObject();
  ASSERT_FALSE(gravi_->nullObject());
  Rigidbody* body = bodyOf(box_);
  // Here the hierarchy does the carrying. The body has to be kinematic, or the simulation would
  // move the box away from its place under the anchor.
  EXPECT_EQ(box_->transform().parent(), anchor());
  EXPECT_TRUE(body->isKinematic());
  EXPECT_NEAR(Vec3::distance(anchor()->transform().position(), Vec3(0, 0.5f, 4.5f)), 0, 0.01f);

  lookYaw(20);
  frames(20);
  // Reference for the checks after the freeze: taking the box out from under the anchor must keep
  // its world position.
  Vec3 carried = box_->transform().position();
  EXPECT_GT(carried.x, 0.5f) << "carried along with the view";

  gravi_->FreezObject();
  // Two separate pieces of state: after a freeze nullObject() is true while curObject still points
  // at the body, whereas a drop clears both. Don't use curObject to tell whether something is
  // held.
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_EQ(gravi_->curObject.get(), body) << "a frozen body stays the gun's last object";
  EXPECT_EQ(box_->transform().parent(), nullptr);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_NEAR(Vec3::distance(box_->transform().position(), carried), 0, 1e-4f);
  frames(30);
  EXPECT_NEAR(Vec3::distance(box_->transform().position(), carried), 0, 1e-4f) << "frozen where it was";

  // A shot at nothing drops nothing: the frozen object stays frozen.
  lookYaw(-60);
  // curObject still names the frozen body at this point, so a miss that released curObject without
  // asking nullObject() would set the box falling.
  gravi_->GetObject();
  EXPECT_TRUE(body->isKinematic());
  EXPECT_NEAR(Vec3::distance(box_->transform().position(), carried), 0, 1e-4f);
}

TEST_F(GravityGunTest, BuildingDropMakesTheBoxADynamicRootAgain) {
  gravi_->mode = GraviPushka::Mode::Bulding;
  gravi_->GetObject();
  // Set by hand, as if the player were turning the box, so that the drop has a flag to clear.
  gravi_->rotation = true;
  frames(2);
  gravi_->DropObject();
  Rigidbody* body = bodyOf(box_);
  EXPECT_EQ(box_->transform().parent(), nullptr);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(body->useGravity());
  EXPECT_FALSE(gravi_->rotation);
  EXPECT_EQ(anchor()->transform().rotation(), Quat::identity());
}

TEST_F(GravityGunTest, DistanceStaysWithinZeroAndTheGunRange) {
  gravi_->GetObject();
  // From 4.5 the sum 1004.5 is cut to 80, and 80 - 1000 = -920 is cut to 0. The last step gives 0
  // + 2.5, which shows that the excess is not remembered.
  gravi_->DistancePlus(1000);
  EXPECT_FLOAT_EQ(gravi_->distance, 80);
  gravi_->DistancePlus(-1000);
  EXPECT_FLOAT_EQ(gravi_->distance, 0);
  gravi_->DistancePlus(2.5f);
  EXPECT_FLOAT_EQ(gravi_->distance, 2.5f);
}

TEST_F(GravityGunTest, ModeChangesOnlyWhileNothingIsHeldAndRotationOnlyInBuildingMode) {
  gravi_->ChangeMode();
  EXPECT_EQ(gravi_->mode, GraviPushka::Mode::Bulding);
  gravi_->ChangeMode();
  EXPECT_EQ(gravi_->mode, GraviPushka::Mode::Gravity);

  gravi_->GetObject();
  ASSERT_FALSE(gravi_->nullObject());
  gravi_->ChangeMode();
  EXPECT_EQ(gravi_->mode, GraviPushka::Mode::Gravity) << "no mode change while holding";

  Quat before = anchor()->transform().rotation();
  // With the flag on and a non-zero input, the mode is what keeps the anchor still.
  gravi_->rotation = true;
  gravi_->RotaionObject({50, 50});
  EXPECT_EQ(anchor()->transform().rotation(), before) << "gravity mode does not turn the anchor";
}

TEST_F(GravityGunTest, BuildingRotationTurnsTheHeldObjectAboutTheGunsAxes) {
  gravi_->mode = GraviPushka::Mode::Bulding;
  gravi_->GetObject();
  player_controller_->camSpeed = 1 / PlayerControllerRigidbody::kLookScale;  // 1 degree per unit of look input
  gravi_->RotaionObject({0, -90});     // look down by 90 units: pitch up about the gun's right axis
  // Read without a frame in between: the turn reaches the held box within the call.
  Vec3 up = box_->transform().up();
  // Turning -(-90) degrees about +x carries the box's up toward -z.
  EXPECT_NEAR(up.y, 0, 1e-3f);
  // A quarter turn leaves up.y = cos 90 = 0 and a z part of size 1; the check takes the size
  // alone.
  EXPECT_NEAR(std::fabs(up.z), 1, 1e-3f);
  gravi_->StopRotation();
  EXPECT_FALSE(gravi_->rotation);
}

// R in the carry mode, where the gun starts: the same look input turns the
// carried body the same way as the anchor in building mode, by its spin,
// and a still look stops it.
TEST_F(GravityGunTest, InGravityModeTheLookTurnsTheCarriedBodyTheWayBuildingDoes) {
  player_controller_->camSpeed = 1 / PlayerControllerRigidbody::kLookScale;  // 1 degree per unit of look input
  // The yaw a look of 10 units to the right gives the held box, in degrees
  // turned toward +y (the engine's positive yaw).
  auto yawTurn = [&](GraviPushka::Mode mode) {
    gravi_->mode = mode;
    gravi_->GetObject();
    EXPECT_FALSE(gravi_->nullObject());
    const Vec3 before = box_->transform().forward();
    for (int i = 0; i < 6; ++i) {
      gravi_->RotaionObject({10, 0});
      frames(1);
    }
    const Vec3 after = box_->transform().forward();
    gravi_->DropObject();
    // Back where it stood, for the other mode.
    Rigidbody* body = bodyOf(box_);
    body->setPosition({0, 0.5f, 5});
    body->setRotation(Quat::identity());
    body->setVelocity(Vec3::zero());
    body->setAngularVelocity(Vec3::zero());
    frames(2);
    float turn = std::atan2(after.x, after.z) * 57.29578f - std::atan2(before.x, before.z) * 57.29578f;
    if (turn > 180) turn -= 360;
    if (turn <= -180) turn += 360;
    return turn;
  };
  const float building = yawTurn(GraviPushka::Mode::Bulding);
  const float gravity = yawTurn(GraviPushka::Mode::Gravity);
  EXPECT_NEAR(building, -60, 1) << "six frames of 10 degrees";
  EXPECT_LT(gravity, -20) << "the same way, by the body's spin";
  EXPECT_GT(gravity, -100);

  gravi_->mode = GraviPushka::Mode::Gravity;
  gravi_->GetObject();
  gravi_->RotaionObject({10, 0});
  frames(1);
  gravi_->RotaionObject({0, 0});
  EXPECT_NEAR(bodyOf(box_)->angularVelocity().length(), 0, 1e-3f) << "a still look holds its facing";
}

TEST_F(GravityGunTest, WhatTheRayMustHitToTakeAnObject) {
  // A root tagged buildable whose collider sits on an untagged child: the
  // building mode goes by the hit object, the gravity mode by the collider.
  GameObject* crate = scene().createObject("Crate");
  crate->setTag("WeldObject");
  crate->setLayer(kObjectLayer);
  crate->transform().setPosition({3, 0.5f, 5});
  crate->addComponent<Rigidbody>();
  GameObject* shell = member("Shell", crate, {0, 0, 0}, "Untagged");
  (void)shell;
  // A tagged collider one level below an object without a body.
  GameObject* holder = scene().createObject("Holder");
  holder->setLayer(kObjectLayer);
  holder->transform().setPosition({-3, 0.5f, 5});
  holder->addComponent<Rigidbody>()->setKinematic(true);
  // The collider's direct parent has no body; the kinematic one sits a level higher, on Holder,
  // and must not be found by the gravity mode.
  GameObject* plain = scene().createObject("Plain", holder);
  GameObject* tagged = member("Tagged", plain, {0, 0, 0});
  (void)tagged;
  frames(1);

  struct Case {
    const char* what;
    float yaw;  // degrees toward the target
    GraviPushka::Mode mode;
    GameObject* expected;  // null: nothing is taken
  };
  // About 31 degrees. Crate and Holder mirror each other at x = 3 and x = -3, so the negated angle
  // aims at the second.
  float crateYaw = std::atan2(3.0f, 5.0f) * kRadToDeg;
  const Case cases[] = {
      {"untagged collider of a buildable root, gravity", crateYaw, GraviPushka::Mode::Gravity, nullptr},
      {"untagged collider of a buildable root, building", crateYaw, GraviPushka::Mode::Bulding, crate},
      {"tagged collider whose parent has no body, gravity", -crateYaw, GraviPushka::Mode::Gravity, nullptr},
      {"untagged ground, gravity", 0, GraviPushka::Mode::Gravity, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gravi_->mode = c.mode;
    lookYaw(c.yaw);
    // Straight ahead stands the buildable box from SetUp. Pitching the view down makes the ray
    // meet the ground first.
    if (c.expected == nullptr && c.yaw == 0) camera_->transform().setRotation(Quat::euler(60, 0, 0));
    gravi_->GetObject();
    if (c.expected) {
      ASSERT_FALSE(gravi_->nullObject());
      EXPECT_EQ(&gravi_->curObject->gameObject(), c.expected);
      // Empties the gun, since a later case expects nullObject() to be true.
      gravi_->DropObject();
    } else {
      EXPECT_TRUE(gravi_->nullObject());
    }
    frames(1);
  }
}

TEST_F(GravityGunTest, AFreezeInGravityModeLeavesTheBodyKinematicWithGravityOff) {
  gravi_->GetObject();
  frames(3);
  gravi_->FreezObject();
  Rigidbody* body = bodyOf(box_);
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_TRUE(body->isKinematic());
  // A freeze does not undo what the take changed: gravity stays off and interpolation on until a
  // later drop.
  EXPECT_FALSE(body->useGravity());
  EXPECT_TRUE(body->interpolation());
  // A gravity-mode take makes it dynamic again.
  gravi_->GetObject();
  EXPECT_FALSE(body->isKinematic());
  gravi_->DropObject();
  EXPECT_TRUE(body->useGravity());
}

TEST_F(GravityGunTest, ARagdollPartIsCarriedOnlyInBuildingModeAndStaysInItsRagdoll) {
  // The arm takes this box's exact place, so the box has to go or the ray could hit it instead.
  scene().destroy(box_);
  GameObject* doll = scene().createObject("Doll");
  doll->setTag("Ragdoll");
  GameObject* arm = box("Arm", {0, 0.5f, 5}, "RagdollPart");
  arm->transform().setParent(doll, true);
  arm->addComponent<RagdollPart>()->parent.reset(doll);
  frames(1);

  gravi_->GetObject();
  EXPECT_TRUE(gravi_->nullObject()) << "the gravity mode takes buildable objects only";
  gravi_->mode = GraviPushka::Mode::Bulding;
  gravi_->GetObject();
  ASSERT_FALSE(gravi_->nullObject());
  EXPECT_EQ(arm->transform().parent(), anchor());
  gravi_->DropObject();
  EXPECT_EQ(arm->transform().parent(), nullptr);
  // The drop makes the arm a root and does not put it back under the doll. The link in RagdollPart
  // is what still ties the two together.
  EXPECT_EQ(arm->getComponent<RagdollPart>()->parent.get(), doll);
}

TEST_F(GravityGunTest, ABuildableTagOnAStaticColliderIsLoggedAndNotTaken) {
  GameObject* fixed = scene().createObject("Fixture");
  fixed->setTag("WeldObject");
  fixed->setLayer(kObjectLayer);
  // The near face is at 2 - 0.5 = 1.5 m, in front of the box from SetUp, so the ray reaches the
  // fixture first.
  fixed->transform().setPosition({0, 0.5f, 2});
  fixed->addComponent<BoxCollider>(Vec3{1, 1, 1});
  frames(1);
  gravi_->mode = GraviPushka::Mode::Bulding;
  gravi_->GetObject();
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_EQ(fixed->transform().parent(), nullptr);
  EXPECT_TRUE(log_.contains("has no rigid body to carry"));
}

TEST_F(GravityGunTest, AHeldObjectDestroyedCountsAsNothingHeld) {
  gravi_->GetObject();
  ASSERT_FALSE(gravi_->nullObject());
  scene().destroy(box_);
  // The destroyed box is gone after this frame. Nobody tells the gun, so nullObject() has to
  // notice by itself.
  frames(1);
  EXPECT_TRUE(gravi_->nullObject());
  gravi_->DropObject();  // nothing to drop; must not touch the gone body
  gravi_->FreezObject();
  frames(1);
}

}  // namespace
}  // namespace bw::test
