// The thruster on weightless boxes in the air: one press is one 0.02 s step
// of force, so a body's change of velocity reads the force exactly.
#include <cmath>

#include "ContraptionsFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/fx/ParticleSystem.h"

namespace bw::test {
namespace {

class ThrusterTest : public ContraptionsTest {
 protected:
  Rigidbody* body(GameObject* o) { return o->getComponent<Rigidbody>(); }
  bool flameOn(Thruster* t) { return t->fire && t->fire->isPlaying(); }
  bool soundOn(Thruster* t) { return t->audio_source && t->audio_source->isPlaying(); }
};

TEST_F(ThrusterTest, PushAndPullAreAHundredfoldForTheHeavyMassesAndPullOnlyForAThousand) {
  struct Case {
    float mass;
    float pushFactor, pullFactor;
  };
  // Within the engine's approximate equality, 10^-6 of the mass, and just outside it.
  const Case cases[] = {{10, 1, 1},           {500, 100, 1},        {1000, 100, 100},
                        {500.0003f, 100, 1},  {500.002f, 1, 1},     {999.9995f, 100, 100},
                        {1000.01f, 1, 1},     {250, 1, 1}};
  const float force = 10;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.mass);
    GameObject* group = box("Group" + std::to_string(i), {10.0f * static_cast<float>(i), 20, 0}, c.mass);
    Thruster* t = thrusterOn(group, group->transform().position(), {0, 0, 1}, 1, 2, force);
    steps(1);  // its first frame: it finds the body and subscribes
    ASSERT_EQ(t->rig.get(), body(group));

    hold(1);
    EXPECT_NEAR(body(group)->velocity().z, force * c.pushFactor * kStep / c.mass, 1e-3f * c.pushFactor * force * kStep / c.mass)
        << "push";
    EXPECT_TRUE(flameOn(t));
    hub_->Up(1);
    body(group)->setVelocity({});
    hold(2);
    EXPECT_NEAR(body(group)->velocity().z, -force * c.pullFactor * kStep / c.mass,
                1e-3f * c.pullFactor * force * kStep / c.mass)
        << "pull";
    EXPECT_FALSE(flameOn(t)) << "no flame when pulling";
    EXPECT_TRUE(soundOn(t));
    hub_->Up(2);
  }
}

// A press drives the physics steps of its frame, however many there are: a
// second held gives force x 1 s of momentum at 144, 60, 30 or 25 frames a
// second (a force added once a frame gave 1.2 times that at 60 and 0.6 at 30).
TEST_F(ThrusterTest, AHeldThrusterPushesAlikeAtAnyFrameRate) {
  const float force = 20, mass = 10;
  int i = 0;
  for (float fps : {144.0f, 60.0f, 30.0f, 25.0f}) {
    SCOPED_TRACE(fps);
    GameObject* group = box("Group" + std::to_string(i), {10.0f * static_cast<float>(i), 20, 0}, mass);
    ++i;
    thrusterOn(group, group->transform().position(), {0, 0, 1}, 1, 2, force);
    steps(1);
    const int held = static_cast<int>(std::lround(fps));  // one second of frames
    for (int f = 0; f < held; ++f) {
      hub_->Press(1);
      frames(1, 1.0f / fps);
    }
    hub_->Up(1);
    EXPECT_NEAR(body(group)->velocity().z, force * 1.0f / mass, 0.03f * force / mass);
    scene().destroy(group);
    steps(1);
  }
}

TEST_F(ThrusterTest, PushAndPullOnOneButtonRunBothEveryFrame) {
  struct Case {
    float mass;
    float netFactor;  // times the force, forward
  };
  for (Case c : {Case{500, 99}, Case{1000, 0}, Case{40, 0}}) {
    SCOPED_TRACE(c.mass);
    GameObject* group = box("Group", {0, 20, 0}, c.mass);
    Thruster* t = thrusterOn(group, {0, 20, 0}, {0, 0, 1}, 6, 6, 10);
    steps(1);
    hold(6, 3);
    EXPECT_NEAR(body(group)->velocity().z, 3 * 10 * c.netFactor * kStep / c.mass, 1e-4f);
    EXPECT_TRUE(flameOn(t)) << "the flame burns";
    EXPECT_TRUE(soundOn(t)) << "and the sound plays";
    hub_->Up(6);
    steps(1);
    EXPECT_FALSE(flameOn(t));
    EXPECT_FALSE(soundOn(t));
    scene().destroy(group);
    steps(1);
  }
}

TEST_F(ThrusterTest, ReleasingPullStopsTheSoundButTheFlameBurnsUntilPushIsReleased) {
  GameObject* group = box("Group", {0, 20, 0}, 40);
  Thruster* t = thrusterOn(group, {0, 20, 0}, {0, 0, 1}, 1, 2, 10);
  steps(1);
  hub_->Press(1);
  hub_->Press(2);
  steps(1);
  ASSERT_TRUE(flameOn(t));
  ASSERT_TRUE(soundOn(t));
  hub_->Up(2);
  EXPECT_FALSE(soundOn(t)) << "the pull button's release stops the sound";
  EXPECT_TRUE(flameOn(t));
  hub_->Up(7);  // someone else's button
  EXPECT_TRUE(flameOn(t));
  hub_->Up(1);
  EXPECT_FALSE(flameOn(t));
}

TEST_F(ThrusterTest, AnOffCentreThrusterTurnsTheGroupAsWellAsMovingIt) {
  GameObject* group = box("Group", {0, 20, 0}, 40);
  thrusterOn(group, {0.5f, 20, 0}, {0, 0, 1}, 1, 2, 100);
  steps(1);
  hold(1, 5);
  EXPECT_GT(body(group)->velocity().z, 0.1f);
  EXPECT_GT(std::fabs(body(group)->angularVelocity().y), 1.0f) << "turned about the vertical axis";
}

// The push leaves along the thruster's nozzle wherever its group has turned,
// and along the new aim once the thruster itself is turned on the group.
TEST_F(ThrusterTest, ThePushFollowsTheGroupsTurnAndTheThrustersOwnAim) {
  const float force = 50, mass = 10;
  GameObject* group = box("Group", {0, 20, 0}, mass);
  Thruster* t = thrusterOn(group, {0, 20, 0}, {0, 0, 1}, 1, 2, force);
  steps(1);
  struct Case {
    Quat groupRotation;
    Vec3 localAim;  // the thruster's forward in the group's frame
    Vec3 push;      // the group's change of velocity's direction
  };
  const Case cases[] = {
      {Quat::identity(), {0, 0, 1}, {0, 0, 1}},
      {Quat::euler(0, 90, 0), {0, 0, 1}, {1, 0, 0}},
      {Quat::euler(0, 90, 0), {0, 1, 0}, {0, 1, 0}},
      {Quat::euler(90, 0, 0), {0, 1, 0}, {0, 0, 1}},
      {Quat::euler(90, 0, 0), {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.push.x) + " " + std::to_string(c.push.y) + " " + std::to_string(c.push.z));
    group->transform().setRotation(c.groupRotation);
    t->transform().setLocalRotation(Quat::lookRotation(c.localAim, std::fabs(c.localAim.y) > 0.5f ? Vec3{0, 0, 1} : Vec3::up()));
    body(group)->setVelocity({});
    body(group)->setAngularVelocity({});
    hold(1, 3);
    hub_->Up(1);
    const Vec3 v = body(group)->velocity();
    EXPECT_NEAR(Vec3::dot(v, c.push), 3 * force * kStep / mass, 1e-3f);
    EXPECT_NEAR((v - c.push * Vec3::dot(v, c.push)).length(), 0.0f, 1e-3f);
  }
}

// After its group was welded into another, the first press only finds the
// new group's body; the next one pushes it.
TEST_F(ThrusterTest, TheFirstPressAfterAWeldMovesNothingAndTheNextPushesTheNewGroup) {
  GameObject* a = box("A", {0, 20, 0}, 10);
  GameObject* b = box("B", {3, 20, 0}, 20);
  Thruster* t = thrusterOn(a, {0, 20, 0}, {0, 0, 1}, 1, 2, 100);
  steps(1);
  ASSERT_TRUE(bw::WeldObjects(a, b, history_));
  steps(1);  // A's body is gone now
  ASSERT_EQ(t->transform().parent(), b);
  ASSERT_FALSE(t->rig);

  hold(1);
  EXPECT_EQ(body(b)->velocity().z, 0.0f) << "the first press moves nothing";
  EXPECT_EQ(t->rig.get(), body(b));
  EXPECT_FALSE(flameOn(t));
  hold(1);
  EXPECT_NEAR(body(b)->velocity().z, 100 * kStep / 20, 1e-4f) << "the next one pushes B's group";
}

TEST_F(ThrusterTest, AThrusterWithNoBodyOnItsFirstFrameStaysInertForGood) {
  GameObject* shelf = scene().createObject("Shelf");  // static: no rigid body
  shelf->transform().setPosition({0, 20, 0});
  const size_t before = hub_->PressButton.listenerCount();
  Thruster* t = thrusterOn(shelf, {0, 20, 0}, {0, 0, 1}, 1, 2, 100);
  steps(1);
  EXPECT_FALSE(t->rig);
  EXPECT_EQ(hub_->PressButton.listenerCount(), before) << "never subscribed";

  GameObject* group = box("Group", {5, 20, 0}, 10);
  t->transform().setParent(group, true);
  steps(1);
  hold(1, 3);
  EXPECT_EQ(body(group)->velocity().z, 0.0f) << "hanging under a body later changes nothing";
  EXPECT_FALSE(flameOn(t));
}

TEST_F(ThrusterTest, ADisabledOrDestroyedThrusterNoLongerHearsTheButtons) {
  GameObject* group = box("Group", {0, 20, 0}, 10);
  const size_t presses = hub_->PressButton.listenerCount(), ups = hub_->UpButton.listenerCount();
  Thruster* t = thrusterOn(group, {0, 20, 0}, {0, 0, 1}, 1, 2, 100);
  steps(1);
  EXPECT_EQ(hub_->PressButton.listenerCount(), presses + 2) << "Push and Pull";
  EXPECT_EQ(hub_->UpButton.listenerCount(), ups + 2) << "NotPush and NotPull";
  t->setEnabled(false);
  EXPECT_EQ(hub_->PressButton.listenerCount(), presses);
  EXPECT_EQ(hub_->UpButton.listenerCount(), ups);
  hold(1, 2);
  EXPECT_EQ(body(group)->velocity().z, 0.0f);

  Thruster* other = thrusterOn(group, {0, 20, 0}, {0, 0, 1}, 1, 2, 100);
  steps(1);
  EXPECT_EQ(hub_->PressButton.listenerCount(), presses + 2);
  scene().destroy(&other->gameObject());
  steps(1);
  EXPECT_EQ(hub_->PressButton.listenerCount(), presses);
  EXPECT_EQ(hub_->UpButton.listenerCount(), ups);
}

}  // namespace
}  // namespace bw::test
