// The tool gun's three placers with the real templates and the scene's
// parameter panel; the undo history that records what they place.
#include "ContraptionsFixture.h"
#include "engine/physics/FixedJoint.h"
#include "engine/ui/Text.h"
#include "player/PlayerControllerRigidbody.h"
#include "tools/ToolGun.h"

namespace bw::test {
namespace {

// Places attachments both by aiming the gun and by calling the placers directly, then checks where
// the object hangs in the tree, which values it carries and what history_ recorded. The panel
// values set in the constructor all differ, so a field copied into the wrong place shows up as a
// wrong number.
class PlacementTest : public ContraptionsTest {
 protected:
  PlacementTest() {
    Scene& s = scene();
    s.beginBatch();
    GameObject* ground = s.createObject("Ground");
    ground->setLayer(kObjectLayer);
    // The slab is 1 m thick and centred at -0.5, which puts its top at y = 0. The gun at y = 0.5
    // therefore shoots level at boxes centred at the same height.
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>(Vec3{200, 1, 200});
    gun_ = s.createObject("ToolGun");
    gun_->transform().setPosition({0, 0.5f, 0});
    tool_ = gun_->addComponent<ToolGun>();
    // The gun is built in code, so its history is wired by hand here. Without this the placements
    // would not land in the history_ that the tests read.
    tool_->back_manager.reset(history_);
    s.endBatch();
    parameter_->thrusterSettings = {3, 4, 750, {}};
    parameter_->hoverSerttings = {6, 7, 3.5f, {}};
    parameter_->dynamiteSettings = {8, 1.5f, {}};
    steps(1);
  }
  // Selects the mode before GetObject, which acts on whatever mode is set. The ray starts at the
  // gun's own position, so a target at (0, 0.5, 5) in a 1 m box is struck on its near face, at z =
  // 4.5.
  void fireAt(ToolGun::Mode mode, const Vec3& target) {
    tool_->SetMode(static_cast<int>(mode));
    Vec3 from = gun_->transform().position();
    gun_->transform().setRotation(Quat::lookRotation(target - from, Vec3::up()));
    tool_->GetObject();
  }
  // Searches direct children only and returns null when there is none. A find therefore proves
  // that the thruster hangs right under this object and not deeper down. With several thrusters
  // the first one wins, so tests that place twice use two groups.
  Thruster* thrusterUnder(GameObject* root) {
    for (GameObject* c : root->transform().children())
      if (auto* t = c->getComponent<Thruster>()) return t;
    return nullptr;
  }
  HoverBall* ballUnder(GameObject* root) {
    for (GameObject* c : root->transform().children())
      if (auto* b = c->getComponent<HoverBall>()) return b;
    return nullptr;
  }

  GameObject* gun_ = nullptr;
  ToolGun* tool_ = nullptr;
};

TEST_F(PlacementTest, AThrusterOnAMemberHangsUnderTheGroupRootFacingIntoTheSurface) {
  // The root stands 3 m to the side, out of the line of fire, so the ray can strike only the
  // member at x = 0. That separates the object that was hit from the one the thruster must hang
  // under.
  GameObject* root = box("Root", {3, 0.5f, 5}, 10, true);
  GameObject* member = scene().createObject("Member", root);
  member->setTag("WeldObject");
  member->setLayer(kObjectLayer);
  member->transform().setPosition({0, 0.5f, 5});
  member->addComponent<BoxCollider>(Vec3{1, 1, 1});
  steps(1);
  fireAt(ToolGun::Mode::Thruster, {0, 0.5f, 5});
  Thruster* t = thrusterUnder(root);
  ASSERT_NE(t, nullptr) << "under the group root, not under the member";
  EXPECT_EQ(t->gameObject().name(), "Thruster");
  EXPECT_EQ(t->gameObject().tag(), "Thruster");
  EXPECT_TRUE(near(t->transform().position(), {0, 0.5f, 4.5f}, 1e-3f)) << "at the hit point";
  EXPECT_TRUE(near(t->transform().forward(), {0, 0, 1}, 1e-3f)) << "into the member's near face";
  EXPECT_EQ(t->push_button, 3);
  EXPECT_EQ(t->pull_button, 4);
  EXPECT_EQ(t->force, 750);
  // A thruster has no body of its own and pushes the body of its group, whereas a hover ball does
  // carry one.
  EXPECT_EQ(t->gameObject().getComponent<Rigidbody>(), nullptr);
  ASSERT_EQ(history_->history().size(), 1u);
  EXPECT_EQ(history_->history()[0].type, BackStorage::Object_Type::DeleteObject);
  // The record names the thruster and not the group, so taking it back removes the attachment
  // alone.
  EXPECT_EQ(history_->history()[0].obj_1.get(), &t->gameObject());
}

TEST_F(PlacementTest, AHoverBallCarriesThePanelsSettingsAndTakesItsOwnHeight) {
  GameObject* group = box("Group", {0, 0.5f, 5}, 10, true);
  steps(1);
  fireAt(ToolGun::Mode::HoverBall, {0, 0.5f, 5});
  HoverBall* ball = ballUnder(group);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->gameObject().name(), "HoverBall");
  EXPECT_EQ(ball->up_button, 6);
  EXPECT_EQ(ball->down_button, 7);
  EXPECT_EQ(ball->speed, 3.5f);
  // The height is still 0 straight after placement; the ball reads its own y on its first step.
  // The position is saved before that step because the ball may move slightly during it, hence the
  // 0.01 tolerance below.
  EXPECT_EQ(ball->height, 0);
  EXPECT_TRUE(near(ball->transform().rotation() * Vec3{1, 0, 0}, {1, 0, 0}, 1e-4f)) << "world-aligned";
  const float stood = ball->transform().position().y;
  steps(1);
  EXPECT_NEAR(ball->height, stood, 0.01f);
  EXPECT_EQ(history_->history().size(), 1u);
}

TEST_F(PlacementTest, DynamiteIsARootOfItsOwnWithTheTemplatesForceAndRadius) {
  GameObject* group = box("Group", {0, 0.5f, 5}, 10, true);
  steps(1);
  fireAt(ToolGun::Mode::Dynamite, {0, 0.5f, 5});
  GameObject* placed = scene().find("Dynamite");
  ASSERT_NE(placed, nullptr) << "a root object";
  EXPECT_EQ(placed->transform().parent(), nullptr);
  EXPECT_EQ(group->transform().childCount(), 0) << "not attached to what it hit";
  // The ray hits at (0, 0.5, 4.5), and adding 1 to y gives 1.5.
  EXPECT_TRUE(near(placed->transform().position(), {0, 1.5f, 4.5f}, 1e-3f)) << "a metre above the hit";
  EXPECT_EQ(placed->tag(), "NotWeldObject");
  const Dynamite* d = placed->getComponent<Dynamite>();
  // The panel supplies only the button and the time. Force and radius are compared with the
  // template itself, so retuning the template does not break the test.
  const Dynamite* t = engine_.templates().find("Dynamite")->getComponent<Dynamite>();
  EXPECT_EQ(d->butNum, 8);
  EXPECT_EQ(d->time, 1.5f);
  EXPECT_EQ(d->force, t->force);
  EXPECT_EQ(d->radius, t->radius);
  EXPECT_EQ(history_->history().size(), 1u);
}

// The panel's values are copied at placement: changing them afterwards
// changes only what is placed next.
TEST_F(PlacementTest, SettingsAreCopiedAtPlacementAndNotAfter) {
  GameObject* group = box("Group", {0, 0.5f, 5}, 10, true);
  steps(1);
  // Called directly, the placers take the position as an argument, so nothing has to be aimed or
  // hit.
  tool_->Thruster(group, {0, 0.5f, 4.5f}, {0, 0, 0});
  tool_->HoverBall(group, {0, 1, 5});
  tool_->Dynamite({3, 1, 5});
  Thruster* t1 = thrusterUnder(group);
  HoverBall* b1 = ballUnder(group);
  Dynamite* d1 = scene().find("Dynamite")->getComponent<Dynamite>();

  parameter_->SetThusterValue(20);
  parameter_->SetThusterPush(0);
  parameter_->SetThusterPull(9);
  parameter_->SetHoverValue(1);
  parameter_->SetHoverUp(1);
  parameter_->SetHoverDown(2);
  parameter_->SetDynamiteValue(0.5f);
  parameter_->SetDynamiteButton(5);
  // Gives the placed objects a frame in which they would pick up the new values if they read the
  // panel live.
  steps(1);
  EXPECT_EQ(t1->force, 750);
  EXPECT_EQ(t1->push_button, 3);
  EXPECT_EQ(t1->pull_button, 4);
  EXPECT_EQ(b1->speed, 3.5f);
  EXPECT_EQ(b1->up_button, 6);
  EXPECT_EQ(d1->time, 1.5f);
  EXPECT_EQ(d1->butNum, 8);

  // A second group keeps the lookups apart: searching the first one again would return the old
  // thruster and ball.
  GameObject* other = box("Other", {6, 0.5f, 5}, 10, true);
  tool_->Thruster(other, {6, 0.5f, 4.5f}, {0, 0, 0});
  tool_->HoverBall(other, {6, 1, 5});
  Thruster* t2 = thrusterUnder(other);
  HoverBall* b2 = ballUnder(other);
  EXPECT_EQ(t2->force, 20);
  EXPECT_EQ(t2->push_button, 0);
  EXPECT_EQ(t2->pull_button, 9);
  EXPECT_EQ(b2->speed, 1);
  EXPECT_EQ(b2->up_button, 1);
  EXPECT_EQ(b2->down_button, 2);
}

// A duplicated group's balls hold the heights of the balls they were copied
// from, tied to the copy's own body.
TEST_F(PlacementTest, ADuplicatedGroupsHoverBallsKeepTheirSourcesHeights) {
  GameObject* group = box("Group", {0, 0.5f, 5}, 10, true);
  steps(1);
  tool_->HoverBall(group, {0, 1, 5});
  steps(1);
  HoverBall* source = ballUnder(group);
  // The ball already took its own height, near 1, in the step before. Overwriting it with 4 gives
  // a value that the copy can get only from its source, not from where it stands.
  source->height = 4;
  tool_->Duplicate(group, {6, 0.5f, 5});
  steps(1);
  GameObject* copy = nullptr;
  // The copy has the same name as the original, so a lookup by name could return either. The scan
  // skips the original by address.
  for (GameObject* r : scene().roots())
    if (r->name() == "Group" && r != group) copy = r;
  ASSERT_NE(copy, nullptr);
  HoverBall* ball = ballUnder(copy);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->height, 4) << "not the height the copy stood at";
  // All links must lead to the copy's own bodies. A joint still connected to the source's body
  // would tie the two groups together.
  EXPECT_EQ(ball->parent_rig.get(), copy->getComponent<Rigidbody>());
  EXPECT_EQ(ball->joint->connectedBody(), copy->getComponent<Rigidbody>());
  EXPECT_EQ(ball->my_rig.get(), ball->gameObject().getComponent<Rigidbody>());
}

// Records of placed attachments whose objects are gone (an exploded charge,
// a deleted thruster) are dropped when reached, and the same take-back goes
// on to the next older record.
TEST_F(PlacementTest, RecordsOfAttachmentsThatAreGoneAreDroppedWhenReached) {
  // A Ref tests false once its object is destroyed, so it can still be checked after the deletions
  // below, where a raw pointer would dangle.
  Ref<GameObject> group(box("Group", {0, 0.5f, 5}, 10, true));
  // Records the spawn first, making it the oldest entry. With the thruster, the ball and the
  // charge that makes the four records expected below.
  history_->AddDelete(group.get());
  steps(1);
  tool_->Thruster(group.get(), {0, 0.5f, 4.5f}, {0, 0, 0});
  Ref<GameObject> thruster(&thrusterUnder(group.get())->gameObject());
  tool_->HoverBall(group.get(), {0, 1, 5});
  Ref<GameObject> ball(&ballUnder(group.get())->gameObject());
  // Must come before the charge is placed, since the time is copied at placement. At 0.02 s the
  // charge goes off within the three steps that follow the press of button 8.
  parameter_->SetDynamiteValue(0.02f);
  tool_->Dynamite({3, 1, 5});
  ASSERT_EQ(history_->history().size(), 4u);
  steps(1);
  hold(8);
  steps(3);
  ASSERT_FALSE(scene().find("Dynamite")) << "exploded";
  scene().destroy(thruster.get());  // deleted with the tool gun
  steps(1);

  history_->Back();  // drops the charge's record, takes back the ball
  steps(1);
  EXPECT_FALSE(ball);
  EXPECT_TRUE(group);
  // Of four records, the first Back used up two, the dead charge and the live ball. The second
  // does the same with the dead thruster and the group.
  ASSERT_EQ(history_->history().size(), 2u);
  history_->Back();  // drops the thruster's record, takes back the spawn
  steps(1);
  EXPECT_FALSE(group);
  EXPECT_TRUE(history_->history().empty());
}

TEST_F(PlacementTest, WithoutAParameterPanelTheTemplatesValuesStay) {
  // Cleared before placing, because the placer looks for the panel at that moment. It must still
  // place the thruster and only log the lack of a panel.
  helper_->parameter = nullptr;
  GameObject* group = box("Group", {0, 0.5f, 5}, 10, true);
  steps(1);
  tool_->Thruster(group, {0, 0.5f, 4.5f}, {0, 0, 0});
  const Thruster* t = engine_.templates().find("Thruster")->getComponent<Thruster>();
  ASSERT_NE(thrusterUnder(group), nullptr);
  EXPECT_EQ(thrusterUnder(group)->force, t->force);
  EXPECT_TRUE(log_.contains("no parameter panel"));
}

}  // namespace
}  // namespace bw::test
