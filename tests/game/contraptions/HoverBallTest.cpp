// The hover ball's height control and its buttons, on boxes in the air.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ContraptionsFixture.h"
#include "engine/physics/FixedJoint.h"

namespace bw::test {
namespace {

class HoverBallTest : public ContraptionsTest {
 protected:
  Rigidbody* body(GameObject* o) { return o->getComponent<Rigidbody>(); }
};

// The vertical speed is 30 per second of gain on the ball's own height
// error, capped at 30 m/s either way.
TEST_F(HoverBallTest, TheVerticalSpeedIsACappedProportionalControlOnTheHeightError) {
  struct Case {
    float target, y, speed;
  };
  for (Case c : {Case{5, 4, 30}, Case{5, 4.5f, 15}, Case{5, 5, 0}, Case{5, 5.25f, -7.5f}, Case{5, -20, 30},
                 Case{5, 9, -30}, Case{-3, -3.1f, 3}})
    EXPECT_NEAR(HoverBall::verticalSpeed(c.target, c.y), c.speed, 1e-4f) << c.target << " from " << c.y;
}

// Wherever the ball stands on the map, the same error gives the same speed:
// near the world's vertical axis and 30 m away from it alike.
TEST_F(HoverBallTest, TheSameHeightErrorGivesTheSameSpeedEverywhereOnTheMap) {
  for (Vec3 at : {Vec3{0, 10, 0}, Vec3{30, 10, 0}, Vec3{-21, 10, 21}, Vec3{0.001f, 10, 0}}) {
    SCOPED_TRACE(at.x);
    GameObject* group = box("Group", at, 10);
    HoverBall* ball = ballOn(group, at + Vec3{0, 0.5f, 0}, 1, 2, 2);
    steps(1);
    ball->height = ball->transform().position().y + 1;  // 1 m below its target
    ball->UpdateMove();
    EXPECT_NEAR(ball->my_rig->velocity().y, 30, 1e-3f);
    ball->height = ball->transform().position().y - 0.1f;
    ball->UpdateMove();
    EXPECT_NEAR(ball->my_rig->velocity().y, -3, 1e-3f);
    scene().destroy(group);
    steps(1);
  }
}

TEST_F(HoverBallTest, ANewBallTakesTheHeightItStandsAtAndHoldsItsGroupThere) {
  GameObject* group = box("Group", {40, 10, 0}, 50, true);
  HoverBall* ball = ballOn(group, {40, 10.5f, 0}, 1, 2, 2);
  EXPECT_EQ(ball->height, 0) << "as the template has it";
  steps(1);
  EXPECT_NEAR(ball->height, 10.5f, 1e-4f);
  EXPECT_EQ(ball->parent_rig.get(), body(group));
  EXPECT_EQ(ball->joint->connectedBody(), body(group));
  steps(250);  // 5 s
  EXPECT_NEAR(ball->transform().position().y, 10.5f, 0.05f) << "a 50 kg box held up by its ball";
  EXPECT_NEAR(group->transform().position().y, 10, 0.05f);
}

TEST_F(HoverBallTest, AGivenHeightIsKeptOnTheFirstFrame) {
  GameObject* group = box("Group", {0, 10, 0}, 10);
  HoverBall* ball = ballOn(group, {0, 10.5f, 0}, 1, 2, 2);
  ball->height = 12;  // as a loaded or duplicated ball carries it
  steps(1);
  EXPECT_EQ(ball->height, 12);
}

TEST_F(HoverBallTest, HeldButtonsMoveTheTargetBySpeedPerSecondAndOneButtonForBothCancels) {
  GameObject* group = box("Group", {0, 10, 0}, 10);
  HoverBall* ball = ballOn(group, {0, 10.5f, 0}, 1, 2, 2);
  steps(1);
  const float start = ball->height;
  hold(1, 25);  // half a second at 2 m/s
  EXPECT_NEAR(ball->height, start + 1, 1e-3f);
  hold(2, 50);
  EXPECT_NEAR(ball->height, start - 1, 1e-3f);
  hold(3, 10);  // not its buttons
  EXPECT_NEAR(ball->height, start - 1, 1e-3f);

  GameObject* other = box("Other", {5, 10, 0}, 10);
  HoverBall* same = ballOn(other, {5, 10.5f, 0}, 4, 4, 2);
  steps(1);
  const float h = same->height;
  hold(4, 20);
  EXPECT_EQ(same->height, h) << "up then down in the same frame";
}

TEST_F(HoverBallTest, AfterAWeldTheBallReconnectsToTheNewGroupOnItsNextFrame) {
  GameObject* a = box("A", {0, 10, 0}, 10);
  GameObject* b = box("B", {3, 10, 0}, 20);
  HoverBall* ball = ballOn(a, {0, 10.5f, 0}, 1, 2, 2);
  steps(1);
  const float h = ball->height;
  ASSERT_TRUE(bw::WeldObjects(a, b, history_));
  steps(2);
  EXPECT_EQ(ball->transform().parent(), b);
  EXPECT_EQ(ball->parent_rig.get(), body(b));
  EXPECT_EQ(ball->joint->connectedBody(), body(b));
  EXPECT_EQ(ball->height, h);
}

TEST_F(HoverBallTest, ABallOnABodilessObjectNeverHearsItsButtons) {
  GameObject* shelf = scene().createObject("Shelf");
  shelf->transform().setPosition({0, 10, 0});
  const size_t before = hub_->PressButton.listenerCount();
  HoverBall* ball = ballOn(shelf, {0, 10.5f, 0}, 1, 2, 2);
  steps(1);
  EXPECT_FALSE(ball->parent_rig);
  EXPECT_EQ(ball->height, 0) << "it never took a height";
  EXPECT_EQ(hub_->PressButton.listenerCount(), before);
  ball->setEnabled(false);
  EXPECT_EQ(hub_->PressButton.listenerCount(), before);
}

TEST_F(HoverBallTest, ADisabledBallNoLongerHearsItsButtons) {
  GameObject* group = box("Group", {0, 10, 0}, 10);
  const size_t before = hub_->PressButton.listenerCount();
  HoverBall* ball = ballOn(group, {0, 10.5f, 0}, 1, 2, 2);
  steps(1);
  EXPECT_EQ(hub_->PressButton.listenerCount(), before + 2) << "Up and Down";
  ball->setEnabled(false);
  EXPECT_EQ(hub_->PressButton.listenerCount(), before);
  const float h = ball->height;
  hold(1, 5);
  EXPECT_EQ(ball->height, h);
}

// Taking the weld back gives A a fresh body; the ball is tied to it at once,
// before any frame, and holds A from then on.
TEST_F(HoverBallTest, TakingBackTheWeldTiesTheBallToItsGroupsFreshBodyAtOnce) {
  GameObject* a = box("A", {0, 10, 0}, 10);
  GameObject* b = box("B", {3, 10, 0}, 20);
  HoverBall* ball = ballOn(a, {0, 10.5f, 0}, 1, 2, 2);
  steps(1);
  ASSERT_TRUE(bw::WeldObjects(a, b, history_));
  steps(2);
  ASSERT_EQ(ball->parent_rig.get(), body(b));
  history_->Back();
  Rigidbody* fresh = body(a);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->mass(), 10) << "the mass A had at the weld";
  EXPECT_EQ(ball->transform().parent(), a);
  EXPECT_EQ(ball->parent_rig.get(), fresh);
  EXPECT_EQ(ball->joint->connectedBody(), fresh);
  fresh->setUseGravity(true);
  steps(100);
  EXPECT_NEAR(ball->transform().position().y, ball->height, 0.05f) << "it holds A up";
}

// While a ball holds its group the air takes air_resistance × step of the
// group's speed and spin every step: a group pushed to 10 m/s keeps
// (1 − 0.5 × 0.02)^50 of it after a second at the default 0.5, the same
// with two such balls (the group is slowed once, by the strongest), all of
// it at 0, and hardly anything at the top of the range.
TEST_F(HoverBallTest, TheAirSlowsAHeldGroupOnceByItsStrongestBallAndZeroLetsItDrift) {
  struct Case {
    const char* name;
    std::vector<float> balls;  // each ball's air resistance, 1/s
    float keptAfterOneSecond;  // of the speed
  };
  const std::vector<Case> cases = {{"default", {0.5f}, std::pow(0.99f, 50.0f)},
                                   {"two balls", {0.5f, 0.5f}, std::pow(0.99f, 50.0f)},
                                   {"the strongest", {0.2f, 0.5f}, std::pow(0.99f, 50.0f)},
                                   {"none", {0.0f}, 1.0f},
                                   {"the top", {5.0f}, std::pow(0.9f, 50.0f)}};
  float x = 0;
  struct Craft {
    GameObject* group;
    std::vector<HoverBall*> balls;
  };
  std::vector<Craft> crafts;
  for (const Case& c : cases) {
    GameObject* group = box(c.name, {x, 10, 0}, 20);
    Craft craft{group, {}};
    float dx = -0.3f;
    for (float r : c.balls) {
      HoverBall* ball = ballOn(group, {x + dx, 10.5f, 0}, 1, 2, 2);
      ball->air_resistance = r;
      craft.balls.push_back(ball);
      dx += 0.6f;
    }
    crafts.push_back(craft);
    x += 20;
  }
  steps(2);
  for (Craft& craft : crafts) {
    body(craft.group)->setVelocity({0, 0, 10});
    body(craft.group)->setAngularVelocity({0, 90, 0});
    for (HoverBall* b : craft.balls) b->my_rig->setVelocity({0, 0, 10});
  }
  steps(50);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const Vec3 v = body(crafts[k].group)->velocity();
    EXPECT_NEAR(v.z, 10 * cases[k].keptAfterOneSecond, 0.15f);
    EXPECT_NEAR(crafts[k].balls[0]->groupAirResistance(), *std::max_element(cases[k].balls.begin(), cases[k].balls.end()),
                1e-6f);
  }
  // The spin goes the same way. The balls take part of it through their
  // joints, so each group is held to the one like it without air: the
  // default and the top against "none" (one ball each), the two-ball cases
  // against each other.
  auto spin = [&](size_t k) { return body(crafts[k].group)->angularVelocity().y; };
  ASSERT_GT(spin(3), 30.0f) << "without air it keeps turning";
  EXPECT_NEAR(spin(0) / spin(3), cases[0].keptAfterOneSecond, 0.05f);
  EXPECT_LT(spin(4) / spin(3), 0.02f);
  EXPECT_NEAR(spin(1), spin(2), 0.5f) << "two balls of 0.5, or 0.2 and 0.5: the group turns the same";
}

// A ball that holds no group (none below it has a body) slows nothing.
TEST_F(HoverBallTest, AnUnboundBallHasNoAir) {
  GameObject* shelf = scene().createObject("Shelf");
  shelf->setTag("WeldObject");
  shelf->transform().setPosition({0, 10, 0});
  HoverBall* ball = ballOn(shelf, {0, 10.5f, 0}, 1, 2, 2);
  steps(2);
  EXPECT_EQ(ball->groupAirResistance(), 0);
}

}  // namespace
}  // namespace bw::test
