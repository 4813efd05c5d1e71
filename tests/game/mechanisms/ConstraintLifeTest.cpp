// A constraint's life beyond its shots: taken back and made again by the
// undo history, removed with either of its objects, gone when its joint
// breaks, a refused second shot, and its keys on the controls sheet.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RopeJoint.h"
#include "game/mechanisms/MechanismsFixture.h"
#include "engine/render/MeshRenderer.h"
#include "menus/ControlsSheet.h"
#include "undo/BackManager.h"

namespace bw::test {
namespace {

class ConstraintLife : public MechanismsFixture {
 protected:
  // A frozen beam and a crate hanging 2 m under it on a rope shot between them.
  void hangCrate() {
    beam_ = block("Beam", {0, 6, 10}, {2, 0.4f, 0.4f}, 50, true);
    crate_ = block("Crate", {0, 3.3f, 10}, {0.6f, 0.6f, 0.6f}, 20);
    frames(1);
    choose(kRope);
    shoot({0, 4.5f, 10}, {0, 5.8f, 10});
    shoot({0, 4.5f, 10}, {0, 3.6f, 10});
    frames(1);
  }
  int jointsOn(GameObject* obj) { return static_cast<int>(obj->getComponents<Joint>().size()); }

  GameObject* beam_ = nullptr;
  GameObject* crate_ = nullptr;
};

TEST_F(ConstraintLife, UndoTakesTheRopeAndItsJointAwayAndRedoTiesItAgain) {
  hangCrate();
  ASSERT_NE(onlyConstraint(), nullptr);
  const float tiedLength = onlyConstraint()->current_length;
  EXPECT_EQ(jointsOn(beam_), 1);
  ASSERT_EQ(back_manager_->history().size(), 1u) << "the placement is in the undo history";
  seconds(1);
  const float hanging = crate_->transform().position().y;
  EXPECT_NEAR(hanging, 3.3f, 0.03f) << "the rope holds it";

  back_manager_->Back();
  frames(2);
  EXPECT_EQ(onlyConstraint(), nullptr);
  EXPECT_EQ(jointsOn(beam_), 0) << "the joint went with it";
  seconds(0.5f);
  EXPECT_LT(crate_->transform().position().y, hanging - 0.5f) << "and the crate falls";

  // Made again, it ties the crate by the same two points; the crate lies
  // farther off now, and the rope starts as long as that instead of tearing.
  const float apart = Vec3::distance(Vec3{0, 5.8f, 10}, crate_->transform().transformPoint({0, 0.3f, 0}));
  back_manager_->Redo();
  frames(2);
  Constraint* again = onlyConstraint();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->connected.get(), crate_);
  EXPECT_EQ(jointsOn(beam_), 1);
  EXPECT_GT(apart, tiedLength + 0.5f);
  EXPECT_NEAR(again->current_length, apart, 0.02f);
  // Taken back and made again at once, it is the rope it was.
  seconds(1);
  const float held = again->current_length;
  back_manager_->Back();
  frames(2);
  back_manager_->Redo();
  frames(2);
  ASSERT_NE(onlyConstraint(), nullptr);
  EXPECT_EQ(onlyConstraint()->current_length, held);
}

// A copy of the object a rope hangs below brings its own rope and joint,
// tied to the same other end from the copy's own point, and the original
// keeps exactly its one.
TEST_F(ConstraintLife, ADuplicateOfTheRopesObjectHasARopeOfItsOwn) {
  hangCrate();
  seconds(0.5f);
  choose(3);  // Duplicate
  shoot({0, 4.5f, 10}, {0, 5.8f, 10});  // the beam, as the source
  shoot({3, 3, 10}, {3, 0, 10});        // the ground, where the copy goes
  frames(2);
  std::vector<Constraint*> all = scene().findObjectsOfType<Constraint>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(jointsOn(beam_), 1) << "the original keeps its one joint";
  for (Constraint* c : all) {
    SCOPED_TRACE(c->gameObject().path());
    GameObject* own = c->gameObject().transform().parent();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(jointsOn(own), 1);
    ASSERT_NE(c->joint.get(), nullptr);
    EXPECT_EQ(&c->joint->gameObject(), own) << "its joint is on its own object";
    EXPECT_EQ(c->connected.get(), crate_);
    ASSERT_NE(c->line.get(), nullptr);
    EXPECT_EQ(c->line->gameObject().transform().parent(), &c->gameObject()) << "it draws its own line";
  }
}

// Welded into another group, the crate hands the rope to the group's body:
// the rope holds the whole group by the same point, and welding its two ends
// into one group ends it.
TEST_F(ConstraintLife, ARopeFollowsItsEndIntoAWeldGroup) {
  hangCrate();
  GameObject* other = block("Block", {0.6f, 3.3f, 10}, {0.6f, 0.6f, 0.6f}, 20);
  frames(1);
  ASSERT_TRUE(WeldObjects(crate_, other, back_manager_));
  frames(3);
  Constraint* rope = onlyConstraint();
  ASSERT_NE(rope, nullptr) << "it stays";
  EXPECT_EQ(rope->connected.get(), other) << "on the group's body";
  ASSERT_NE(rope->joint.get(), nullptr);
  EXPECT_EQ(jointsOn(beam_), 1);
  float longest = 0;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    longest = std::max(longest, Vec3::distance(rope->ownWorldPoint(), rope->connectedWorldPoint()));
  }
  EXPECT_LE(longest, rope->current_length + 0.01f) << "it holds the group";
  EXPECT_GT(other->transform().position().y, 2.5f) << "the group hangs, it did not fall";
  EXPECT_LT(Vec3::distance(rope->connectedWorldPoint(), crate_->transform().transformPoint({0, 0.3f, 0})), 0.01f)
      << "by the crate's top, where it was tied";

  ASSERT_TRUE(WeldObjects(other, beam_, back_manager_));
  frames(3);
  EXPECT_EQ(onlyConstraint(), nullptr) << "both ends in one group: nothing to tie";
  EXPECT_EQ(jointsOn(beam_), 0);
}

TEST_F(ConstraintLife, DeletingEitherObjectRemovesTheConstraint) {
  for (bool deleteTheBeam : {false, true}) {
    SCOPED_TRACE(deleteTheBeam ? "the beam" : "the crate");
    hangCrate();
    ASSERT_NE(onlyConstraint(), nullptr);
    choose(2);  // Delete
    if (deleteTheBeam)
      shoot({0, 4.5f, 10}, {0, 5.8f, 10});
    else
      shoot({0, 4.5f, 10}, {0, 3.6f, 10});
    frames(3);
    EXPECT_EQ(onlyConstraint(), nullptr);
    GameObject* left = deleteTheBeam ? crate_ : beam_;
    ASSERT_FALSE(left->isDestroying());
    EXPECT_EQ(jointsOn(left), 0);
    EXPECT_TRUE(left->transform().children().empty()) << "nothing of it stays on the other object";
    scene().destroy(left);
    frames(2);
  }
}

TEST_F(ConstraintLife, ARopeBreaksAboveItsBreakForceAndGoes) {
  parameter_->SetRopeBreakForce(100);  // the 20 kg crate weighs about 196 N
  hangCrate();
  ASSERT_NE(onlyConstraint(), nullptr);
  int framesToBreak = 0;
  while (onlyConstraint() && framesToBreak < 60) {
    frames(1);
    ++framesToBreak;
  }
  EXPECT_EQ(onlyConstraint(), nullptr);
  GameObject* snap = scene().find("JointBreak");
  ASSERT_NE(snap, nullptr) << "the break is heard";
  EXPECT_EQ(snap->getComponent<AudioSource>()->clip, "ImpactMetal");
  EXPECT_TRUE(snap->getComponent<AudioSource>()->isPlaying());
  seconds(1);
  EXPECT_EQ(scene().find("JointBreak"), nullptr) << "the sound's object goes once heard";
  EXPECT_EQ(onlyConstraint(), nullptr);
  EXPECT_EQ(jointsOn(beam_), 0);
  EXPECT_LT(crate_->transform().position().y, 3.0f) << "it fell";
}

TEST_F(ConstraintLife, ASecondShotOnTheSameObjectOrBothOnTheMapTiesNothing) {
  GameObject* crate = block("Crate", {0, 0.5f, 10}, {1, 1, 1}, 20);
  frames(1);
  choose(kBallSocket);
  shoot({0, 3, 10}, {0, 1, 10});
  shoot({0.2f, 3, 10}, {0.2f, 1, 10});  // the same crate again
  EXPECT_EQ(onlyConstraint(), nullptr);
  EXPECT_EQ(hint_->text, "Ball socket: shoot the second object or the map") << "the first hit is kept";
  // The ground is the world: the crate is tied to it.
  shoot({2, 3, 10}, {2, 0, 10});
  Constraint* c = onlyConstraint();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->to_world);
  EXPECT_EQ(c->gameObject().transform().parent(), crate);

  // Map, then map: nothing.
  shoot({4, 3, 10}, {4, 0, 10});
  shoot({5, 3, 10}, {5, 0, 10});
  EXPECT_EQ(scene().findObjectsOfType<Constraint>().size(), 1u);
}

TEST_F(ConstraintLife, TheControlsSheetListsMotorsPistonsAndWinchesByTheirKeys) {
  block("Post", {0, 3, 10}, {1, 1, 1}, 50, true);
  block("Arm", {1.5f, 3, 10}, {1, 1, 1}, 10);
  frames(1);
  parameter_->SetAxisForward(1);
  parameter_->SetAxisBack(2);
  choose(kAxis);
  shoot({0, 6, 10}, {0, 3.5f, 10});
  shoot({1.5f, 6, 10}, {1.5f, 3.5f, 10});
  parameter_->SetAxisTorque(0);  // a free axis keys nothing
  shoot({1.5f, 6, 10}, {1.5f, 3.5f, 10});
  shoot({0, 6, 10}, {0, 3.5f, 10});
  ControlsSheet* sheet = services_->addComponent<ControlsSheet>();
  sheet->Refresh();
  const std::string dash = " \xE2\x80\x94 ";
  EXPECT_EQ(sheet->lines()[1], std::vector<std::string>{"Axis motor forward" + dash + "Post"});
  EXPECT_EQ(sheet->lines()[2], std::vector<std::string>{"Axis motor back" + dash + "Post"});
}

}  // namespace
}  // namespace bw::test
