// CharacterControllerSimple with the "Walker" animation controller: keys
// move and turn it along the world's axes in the three moving states, and
// fire the animator's eight triggers in any state.
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/Scene.h"
#include "game/walkers/WalkersFixture.h"
#include "walkers/CharacterControllerSimple.h"

namespace bw::test {

namespace {

class AnimatedFigureTest : public WalkersTest {
 protected:
  AnimatedFigureTest() {
    // The speed of 3 set here is the one the movement test uses to work out its expected step, so
    // the two have to change together.
    build(R"({"objects": [{"name": "Figure", "position": [0, 0.9, 0], "components": [
        {"type": "Animator", "fields": {"controller": "Walker"}},
        {"type": "CharacterControllerSimple", "fields": {"speed": 3}}],
      "children": [{"name": "Body"}, {"name": "LegL"}, {"name": "LegR"}, {"name": "ArmL"}, {"name": "ArmR"}]}]})");
    figure_ = scene().find("Figure");
    anim_ = figure_->getComponent<Animator>();
    frames(1);
  }
  void releaseAll() {
    for (Key k : {Key::W, Key::A, Key::S, Key::D}) release(k);
  }

  GameObject* figure_ = nullptr;
  Animator* anim_ = nullptr;
};

TEST(FigureHeadings, EveryCombinationOfDirectionKeysFollowsTheOneRule) {
  struct Case {
    const char* keys;
    float yaw;
  };
  // The rows fit a sum of headings divided by a count. W with A counts as one heading of 315, not
  // as 0 and 270. Adding D then raises the count but not the sum, giving 315 / 2 = 157.5; adding S
  // as well gives (315 + 180) / 3 = 165.
  const Case cases[] = {{"W", 0},      {"D", 90},     {"S", 180},    {"A", 270},   {"WD", 45},
                        {"SD", 135},   {"SA", 225},   {"WA", 315},   {"WS", 90},   {"AD", 180},
                        {"WAD", 157.5f}, {"WSD", 90}, {"ASD", 180},  {"WAS", 247.5f}, {"WASD", 165}};
  for (const Case& c : cases) {
    const std::string k = c.keys;
    auto has = [&](char ch) { return k.find(ch) != std::string::npos; };
    const auto h = CharacterControllerSimple::headingFor(has('W'), has('A'), has('S'), has('D'));
    EXPECT_FLOAT_EQ(h.yaw(), c.yaw) << c.keys;
  }
  // With no key held the count is zero, which marks that there is no heading to turn to.
  EXPECT_EQ(CharacterControllerSimple::headingFor(false, false, false, false).count, 0);
  // After the angles the line shows the sum and the count behind them: 315 / 2 = 157.5.
  EXPECT_EQ(CharacterControllerSimple::headingLine(CharacterControllerSimple::headingFor(true, true, false, true)),
            "(0.0, 157.5, 0.0) 315 2");
}

TEST_F(AnimatedFigureTest, HeldKeysMoveItAlongTheWorldAxesAndTurnItToTheirHeading) {
  struct Case {
    std::vector<Key> keys;
    float yaw;
    Vec3 step;  // per frame, in units of speed x frame time
  };
  // Each key adds its own world axis, whatever the heading. W with D moves a full step on both
  // axes, so the diagonal is longer than a straight step. With W, A and D the sideways steps
  // cancel and only +z is left, while the figure turns to 157.5.
  const Case cases[] = {{{Key::W}, 0, {0, 0, 1}},          {{Key::D}, 90, {1, 0, 0}},
                        {{Key::S}, 180, {0, 0, -1}},       {{Key::A}, 270, {-1, 0, 0}},
                        {{Key::W, Key::D}, 45, {1, 0, 1}}, {{Key::W, Key::A}, 315, {-1, 0, 1}},
                        {{Key::W, Key::A, Key::D}, 157.5f, {0, 0, 1}}};
  // Speed 3 at 60 frames a second is 0.05 units a frame.
  const float unit = 3.0f / 60.0f;
  for (const Case& c : cases) {
    // Keys stay held between cases, so without this the earlier ones would add to the next
    // heading.
    releaseAll();
    for (Key k : c.keys) hold(k);
    const Vec3 before = figure_->transform().position();
    frames(1);
    const Vec3 moved = figure_->transform().position() - before;
    EXPECT_TRUE(near(moved, c.step * unit, 1e-5f)) << "heading " << c.yaw;
    // The difference is taken around the circle, so 270 and -90 count as the same heading.
    EXPECT_NEAR(deltaAngle(figure_->transform().eulerAngles().y, c.yaw), 0, 1e-3f) << c.yaw;
  }
  EXPECT_TRUE(log_.contains("(0.0, 157.5, 0.0) 315 2"));
  EXPECT_GT(anim_->GetFloat("Speed"), 0.0f);
  releaseAll();
  frames(30);
  EXPECT_EQ(anim_->GetFloat("Speed"), 0.0f);
  EXPECT_EQ(anim_->currentStateName(), "Idle");
}

// Each trigger, fired from rest, plays a state of its own on the figure.
TEST_F(AnimatedFigureTest, EachTriggerKeyPlaysItsOwnState) {
  struct Case {
    Key key;  // Unknown: a mouse button
    int mouse;
    const char* state;
  };
  // Death has to be the last row, because the figure does not return from it and each row must
  // start in Idle.
  const Case cases[] = {{Key::Unknown, 0, "Attack_1"}, {Key::Unknown, 1, "Attack_2"}, {Key::Space, 0, "Jump"},
                        {Key::Alpha1, 0, "Use_1"},     {Key::Alpha2, 0, "Use_2"},     {Key::Alpha3, 0, "Use_3"},
                        {Key::Z, 0, "Damage"},         {Key::X, 0, "Death"}};
  for (const Case& c : cases) {
    ASSERT_EQ(anim_->currentStateName(), "Idle") << "before " << c.state;
    if (c.key == Key::Unknown) {
      input().mouseButtonEvent(c.mouse, true);
      frames(1);
      input().mouseButtonEvent(c.mouse, false);
    } else {
      press(c.key);
    }
    frames(10);  // past the cross-fade
    EXPECT_EQ(anim_->currentStateName(), c.state);
    // With the 10 frames above this is 100 frames, or about 1.7 seconds, for the state to end
    // before the next row checks for Idle.
    frames(90);  // every one but Death ends and goes back to rest
  }
  EXPECT_EQ(anim_->currentStateName(), "Death");
}

TEST_F(AnimatedFigureTest, OutsideTheMovingStatesKeysNeitherMoveNorTurnItButTriggersStillFire) {
  for (const char* state : {"Attack_1", "Death"}) {
    anim_->Play(state);
    frames(1);
    ASSERT_EQ(anim_->currentStateName(), state);
    const Vec3 at = figure_->transform().position();
    const Quat facing = figure_->transform().rotation();
    // In a moving state these two keys would step the figure by +x and -z and turn it to 135, so
    // an unchanged position and rotation shows that the state blocks them.
    hold(Key::D);
    hold(Key::S);
    frames(3);
    EXPECT_EQ(figure_->transform().position(), at) << state;
    EXPECT_EQ(figure_->transform().rotation(), facing) << state;
    EXPECT_EQ(anim_->GetFloat("Speed"), 0.0f) << state;
    releaseAll();
  }
  // Death is final: the triggers are set and wait there, unused.
  for (const auto& [key, trigger] : std::vector<std::pair<Key, std::string>>{
           {Key::Space, "Jump"}, {Key::X, "Death"}, {Key::Alpha1, "Use_1"}, {Key::Alpha2, "Use_2"},
           {Key::Alpha3, "Use_3"}, {Key::Z, "Damage"}}) {
    // The loop above ended in Death, which no trigger leaves, so a trigger that is set is not used
    // up. Checking that it is false first shows that this key press is what set it.
    EXPECT_FALSE(anim_->GetBool(trigger)) << trigger;
    press(key);
    EXPECT_TRUE(anim_->GetBool(trigger)) << trigger;
  }
  for (const auto& [button, trigger] : std::vector<std::pair<int, std::string>>{{0, "Attack_1"}, {1, "Attack_2"}}) {
    input().mouseButtonEvent(button, true);
    frames(1);
    input().mouseButtonEvent(button, false);
    EXPECT_TRUE(anim_->GetBool(trigger)) << trigger;
  }
}

TEST_F(AnimatedFigureTest, WithoutAnAnimatorItIsLoggedAndStaysPut) {
  // The object gets the controller but no `Animator`. Holding W for three frames must then leave
  // it at the origin, with the log naming the object.
  GameObject* bare = scene().createObject("Bare");
  bare->addComponent<CharacterControllerSimple>();
  hold(Key::W);
  frames(3);
  EXPECT_TRUE(log_.contains("CharacterControllerSimple on \"Bare\" has no Animator"));
  EXPECT_EQ(bare->transform().position(), Vec3{});
}

}  // namespace
}  // namespace bw::test
