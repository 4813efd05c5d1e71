/*
 * Plays small scenes through a headless engine to check how animation clips are sampled and how an
 * animator moves between the states of its controller. The clip tests call the loader and the
 * samplers directly, with no engine. The animator tests build an object from JSON, set parameters,
 * step a fixed number of frames and then read the state name and the transforms. Parameters act
 * only when a frame is stepped, so each check depends on the frames before it. Controllers sit in
 * a cache shared by the whole process, which the fixture empties around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/EngineFixture.h"

namespace bw::test {

namespace {

class AnimatorTest : public EngineTest {
 protected:
  // The cache is static and outlives the engine, so a controller added by one test would still be
  // found by name in the next. Clearing on both sides also keeps other suites in the same process
  // apart.
  AnimatorTest() : EngineTest(config()) { AnimatorController::clearCache(); }
  ~AnimatorTest() override { AnimatorController::clearCache(); }
  // Static because it runs as an argument to the base constructor, before this object exists. The
  // asset folder is set so that controllers such as "Walker" and "ToolGun" can be loaded by name.
  static EngineConfig config() {
    EngineConfig c = headlessConfig();
    c.assetDir = std::string(BRASSWICK_SOURCE_DIR) + "/assets";
    return c;
  }
  // A character with the parts the walker's clips move.
  Animator* walker() {
    // Curves find their targets by path below the animator's object, so the child names must match
    // those in the clips. Body's y of 1 is the rest height that the walking test compares with.
    build(R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "fields": {"controller": "Walker"}}],
      "children": [{"name": "Body", "position": [0, 1, 0]}, {"name": "LegL"}, {"name": "LegR"},
                   {"name": "ArmL"}, {"name": "ArmR"}]}]})");
    return scene().find("Hero")->getComponent<Animator>();
  }
  // Installs a controller written inline, under `name`.
  void controller(const std::string& name, const std::string& text) {
    // Call this before build(): a controller name is already looked up while the scene is built.
    // The assertion leaves only this helper when it fails, not the test that called it.
    auto c = AnimatorController::fromJson(json::parse(text), name, "test");
    ASSERT_NE(c, nullptr);
    AnimatorController::add(name, c);
  }
};

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A clip
// that fails to load becomes an empty one.
AnimationClip clipFrom(const std::string& text) {
  auto c = AnimationClip::fromJson(json::parse(text), "c", "test");
  EXPECT_NE(c, nullptr);
  return c ? *c : AnimationClip{};
}

TEST(AnimationClipSampling, PositionsInterpolateLinearlyAndHoldAtTheEnds) {
  // The keys are out of order on purpose, to show that loading sorts them. At t 0.25 the first
  // segment gives x = 0.25 * 2 = 0.5, and at 1.5 the second gives y = 0.5 * 4 = 2. Times -1 and 5
  // lie outside the keys and hold the first and last values.
  AnimationClip clip = clipFrom(R"({"curves": [{"path": "A", "property": "position", "keys": [
      {"t": 2, "value": [2, 4, 0]}, {"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [2, 0, 0]}]}]})");
  ASSERT_EQ(clip.curves.size(), 1u);
  EXPECT_FLOAT_EQ(clip.length, 2);  // the last key, keys sorted
  struct Case {
    float t;
    Vec3 expected;
  };
  for (Case c : {Case{-1, {0, 0, 0}}, Case{0, {0, 0, 0}}, Case{0.25f, {0.5f, 0, 0}}, Case{1, {2, 0, 0}},
                 Case{1.5f, {2, 2, 0}}, Case{2, {2, 4, 0}}, Case{5, {2, 4, 0}}}) {
    Vec3 v = clip.curves[0].sampleVector(c.t);
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << "t " << c.t;
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << "t " << c.t;
  }
}

TEST(AnimationClipSampling, RotationsTurnTheShortWayAndTimeWraps) {
  // The stated length of 2 goes beyond the last key at 1, so time wraps at the length and not at
  // the last key. Rotation values are Euler angles in degrees.
  AnimationClip clip = clipFrom(R"({"loop": true, "length": 2, "curves": [{"path": "", "property": "rotation",
      "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [0, 90, 0]}]}]})");
  Quat half = clip.curves[0].sampleRotation(0.5f);
  EXPECT_NEAR(Quat::angle(half, Quat::euler(0, 45, 0)), 0, 0.01f);
  struct Case {
    bool loop;
    float t, expected;
  };
  // With length 2, a looping clip takes 2.5 to 0.5, 4 to 0 and -0.5 to 1.5, so negative time wraps
  // forwards. Without the loop, time is clamped to 0..2.
  for (Case c : {Case{true, 2.5f, 0.5f}, Case{true, 4, 0}, Case{true, -0.5f, 1.5f}, Case{false, 2.5f, 2},
                 Case{false, -1, 0}}) {
    clip.loop = c.loop;
    EXPECT_NEAR(clip.localTime(c.t), c.expected, 1e-5f) << "loop " << c.loop << " t " << c.t;
  }
}

TEST(AnimationClipSampling, BadCurvesAreLoggedAndLeftOut) {
  LogCapture log;
  // The first three curves each break one rule: an unknown property, a value that is no vector, a
  // negative key time. Each is dropped by itself, and the clip survives with the curve for B.
  auto clip = AnimationClip::fromJson(json::parse(R"({"curves": [
      {"path": "A", "property": "colour", "keys": [{"t": 0, "value": [1, 1, 1]}]},
      {"path": "A", "property": "position", "keys": [{"t": 0, "value": "up"}]},
      {"path": "A", "property": "scale", "keys": [{"t": -1, "value": [1, 1, 1]}]},
      {"path": "B", "property": "scale", "keys": [{"t": 0, "value": [1, 2, 1]}]}]})"),
                                      "c", "test");
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->curves.size(), 1u);
  EXPECT_EQ(clip->curves[0].path, "B");
  EXPECT_TRUE(log.contains("unknown property \"colour\""));
  // A clip left with no curves at all is refused as a whole.
  EXPECT_EQ(AnimationClip::fromJson(json::parse(R"({"curves": []})"), "c", "test"), nullptr);
}

// The tool gun's controller: "Fire" plays the recoil once, then back to rest.
TEST_F(AnimatorTest, FireTriggerPlaysTheRecoilOnce) {
  // The gun is placed away from the origin so that an idle state that overwrote its position would
  // show.
  build(R"({"objects": [{"name": "Gun", "position": [0.3, -0.2, 0.5],
    "components": [{"type": "Animator", "fields": {"controller": "ToolGun"}}]}]})");
  GameObject* gun = scene().find("Gun");
  auto* anim = gun->getComponent<Animator>();
  frames(5);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_EQ(gun->transform().localPosition(), Vec3(0.3f, -0.2f, 0.5f));

  anim->SetTrigger("Fire");
  frames(1);
  EXPECT_EQ(anim->currentStateName(), "Fire");
  EXPECT_FALSE(anim->GetBool("Fire"));  // used up by the transition
  frames(2);  // 1/30 s into the kick
  EXPECT_LT(gun->transform().localPosition().z, 0.45f);
  EXPECT_GT(Quat::angle(gun->transform().localRotation(), Quat::identity()), 5.0f);

  // With the two frames before, 22 frames or about 0.37 s have passed since the kick began, so the
  // clip has ended and the pose must be back at rest.
  frames(20);  // the clip is 0.28 s long
  EXPECT_EQ(anim->currentStateName(), "Idle");
  Vec3 p = gun->transform().localPosition();
  EXPECT_NEAR(p.z, 0.5f, 1e-4f);
  EXPECT_NEAR(Quat::angle(gun->transform().localRotation(), Quat::identity()), 0, 0.01f);

  // Rapid fire restarts the kick from any state.
  anim->SetTrigger("Fire");
  // Ten frames are about 0.17 s, so the first kick is still playing when the second trigger comes.
  frames(10);
  anim->SetTrigger("Fire");
  frames(1);
  EXPECT_EQ(anim->currentStateName(), "Fire");
  // One frame into a restarted clip is about 0.017 / 0.28 = 0.06. Had the first kick simply run
  // on, this would read about 0.65.
  EXPECT_LT(anim->normalizedTime(), 0.1f);
}

TEST_F(AnimatorTest, WalkerSwitchesOnSpeedAndJumps) {
  Animator* anim = walker();
  frames(2);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  anim->SetFloat("Speed", 3);
  // The fade starts in this frame. Until it is over, the current state is still the one being
  // left.
  frames(1);
  EXPECT_TRUE(anim->isInTransition());
  EXPECT_EQ(anim->currentStateName(), "Idle");  // fading out of it
  frames(10);  // the 0.15 s cross-fade is over
  EXPECT_EQ(anim->currentStateName(), "Locomotion");
  EXPECT_FALSE(anim->isInTransition());

  anim->SetTrigger("Jump");
  frames(10);
  EXPECT_EQ(anim->currentStateName(), "Jump");
  anim->SetFloat("Speed", 0);
  frames(60);  // the jump ends, back through Idle; no speed keeps it there
  EXPECT_EQ(anim->currentStateName(), "Idle");

  anim->SetFloat("Speed", 0.05f);  // below the threshold
  frames(20);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, WalkingSwingsTheLegsAgainstEachOther) {
  Animator* anim = walker();
  anim->SetFloat("Speed", 2);
  frames(30);  // 0.5 s: well inside the walk cycle, fade done
  Transform& legL = scene().find("Hero/LegL")->transform();
  Transform& legR = scene().find("Hero/LegR")->transform();
  // Euler readings are never negative here: a swing of 20 degrees reads 20 on one leg and 340 on
  // the other, and the sum of 360 wraps to 0.
  float l = legL.localEulerAngles().x, r = legR.localEulerAngles().x;
  // Mirror images: x angles opposite (as [0, 360) readings).
  EXPECT_NEAR(wrapAngle360(l + r), 0, 0.5f);
  // deltaAngle makes the reading signed again, so 340 counts as -20. Without this check two legs
  // that hang still would also pass as mirror images.
  EXPECT_GT(std::abs(deltaAngle(0, l)), 5.0f);
  EXPECT_EQ(anim->currentStateName(), "Locomotion");
  // The body bobs above its rest height, never below.
  EXPECT_GE(scene().find("Hero/Body")->transform().localPosition().y, 1.0f - 1e-5f);
}

TEST_F(AnimatorTest, DeathIsFinal) {
  Animator* anim = walker();
  frames(1);
  anim->SetTrigger("Death");
  frames(30);
  EXPECT_EQ(anim->currentStateName(), "Death");
  anim->SetTrigger("Jump");
  anim->SetFloat("Speed", 4);
  frames(60);
  EXPECT_EQ(anim->currentStateName(), "Death");
  // A trigger stays set until a transition uses it or ResetTrigger clears it, and no transition
  // out of Death takes it.
  EXPECT_TRUE(anim->GetBool("Jump"));  // waiting, unused
  anim->ResetTrigger("Jump");
  EXPECT_FALSE(anim->GetBool("Jump"));
}

TEST_F(AnimatorTest, CrossFadeBlendsTheTwoPoses) {
  // Each clip has a single key and so holds a constant pose: x is 0 in A and 10 in B, which makes
  // x ten times the weight of B during the fade. No default state is named, so the first one, A,
  // is where it starts.
  controller("Slide", R"({
    "parameters": [{"name": "Go", "type": "bool"}],
    "clips": {"Left": {"curves": [{"path": "Box", "property": "position", "keys": [{"t": 0, "value": [0, 0, 0]}]}]},
              "Right": {"curves": [{"path": "Box", "property": "position", "keys": [{"t": 0, "value": [10, 0, 0]}]}]}},
    "layers": [{"states": [{"name": "A", "clip": "Left"}, {"name": "B", "clip": "Right"}],
                "transitions": [{"from": "A", "to": "B", "duration": 1, "conditions": [{"parameter": "Go", "mode": "true"}]},
                                {"from": "B", "to": "A", "duration": 0, "conditions": [{"parameter": "Go", "mode": "false"}]}]}]})");
  // Box starts at a position that neither clip holds, so the first check proves that the clip has
  // written it.
  build(R"({"objects": [{"name": "R", "components": [{"type": "Animator", "fields": {"controller": "Slide"}}],
    "children": [{"name": "Box", "position": [3, 3, 3]}]}]})");
  Animator* anim = scene().find("R")->getComponent<Animator>();
  Transform& box = scene().find("R/Box")->transform();
  frames(1, 0.1f);
  EXPECT_EQ(box.localPosition(), Vec3(0, 0, 0));
  anim->SetBool("Go", true);
  frames(1, 0.1f);  // the fade starts
  // The frame that starts the fade adds nothing to it. These five add 0.5 s of the 1 s, so x is 5;
  // six more pass the end.
  frames(5, 0.1f);  // half way
  EXPECT_NEAR(box.localPosition().x, 5, 1e-3f);
  frames(6, 0.1f);
  EXPECT_EQ(anim->currentStateName(), "B");
  EXPECT_NEAR(box.localPosition().x, 10, 1e-4f);
  anim->SetBool("Go", false);
  // This transition has duration 0, so state and pose both change within the one frame.
  frames(1, 0.1f);
  EXPECT_EQ(anim->currentStateName(), "A");
  EXPECT_NEAR(box.localPosition().x, 0, 1e-4f);
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClip) {
  // The empty path animates the animator's own object. The transition has no condition, only an
  // exit time, given as a fraction of the clip and not in seconds.
  controller("Timed", R"({
    "clips": {"Wave": {"length": 1, "curves": [{"path": "", "property": "scale", "keys": [{"t": 0, "value": [1, 1, 1]},
                                                                                        {"t": 1, "value": [2, 2, 2]}]}]}},
    "layers": [{"defaultState": "Play", "states": [{"name": "Play", "clip": "Wave", "speed": 2}, {"name": "Done"}],
                "transitions": [{"from": "Play", "to": "Done", "exitTime": 0.5}]}]})");
  build(R"({"objects": [{"name": "R", "components": [{"type": "Animator", "fields": {"controller": "Timed"}}]}]})");
  Animator* anim = scene().find("R")->getComponent<Animator>();
  frames(2, 0.1f);  // twice as fast: 0.4 of the clip
  EXPECT_EQ(anim->currentStateName(), "Play");
  EXPECT_NEAR(scene().find("R")->transform().localScale().x, 1.4f, 1e-4f);
  // Each 0.1 s frame at speed 2 moves 0.2 of the clip. The third frame reaches 0.6, past the exit
  // time of 0.5, and the transition is taken.
  frames(1, 0.1f);
  EXPECT_EQ(anim->currentStateName(), "Done");
}

TEST_F(AnimatorTest, BadControllersAndParametersAreLoggedOnce) {
  // Three cases side by side: a controller with no file, a name that climbs out of its folder and
  // is refused as a name, and a good one for the parameter checks below.
  build(R"({"objects": [
    {"name": "NoFile", "components": [{"type": "Animator", "fields": {"controller": "NoSuchController"}}]},
    {"name": "Sneaky", "components": [{"type": "Animator", "fields": {"controller": "../templates/fx"}}]},
    {"name": "Gun", "components": [{"type": "Animator", "fields": {"controller": "ToolGun"}}]}]})");
  EXPECT_TRUE(log_.contains("NoSuchController.json"));
  EXPECT_TRUE(log_.contains("not a valid name"));
  Animator* missing = scene().find("NoFile")->getComponent<Animator>();
  // An animator without a controller accepts calls and frames, and its state name stays empty.
  missing->SetTrigger("Fire");
  frames(2);
  EXPECT_EQ(missing->currentStateName(), "");
  missing->controller = "ToolGun";  // mended in the field: taken at the next evaluation
  frames(1);
  EXPECT_EQ(missing->currentStateName(), "Idle");

  Animator* gun = scene().find("Gun")->getComponent<Animator>();
  // Five calls with the same unknown parameter must leave one message, so that a script setting it
  // every frame does not flood the log.
  for (int i = 0; i < 5; ++i) gun->SetFloat("Speed", 1);
  gun->SetFloat("Fire", 1);
  frames(1);
  EXPECT_EQ(log_.count("has no parameter \"Speed\""), 1);
  EXPECT_EQ(log_.count("of another type"), 1);
  EXPECT_EQ(gun->currentStateName(), "Idle");  // the float did not fire the trigger

  LogCapture load;
  // Of four transitions two are dropped: one leads to a state that does not exist, one tests a
  // float as if it were a bool. Run keeps its place though its clip is missing, so the two
  // transitions that use it remain, and index 1 is Run to Idle.
  auto c = AnimatorController::fromJson(json::parse(R"({
    "parameters": [{"name": "Speed", "type": "float"}, {"name": "Odd", "type": "vector"}],
    "layers": [{"states": [{"name": "Idle"}, {"name": "Run", "clip": "Missing"}],
                "transitions": [{"from": "Idle", "to": "Fly", "conditions": []},
                                {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "true"}]},
                                {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 1}]},
                                {"from": "Run", "to": "Idle"}]}]})"),
                                        "Broken", "test");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parameters.size(), 1u);
  ASSERT_EQ(c->layers.size(), 1u);
  ASSERT_EQ(c->layers[0].transitions.size(), 2u);
  EXPECT_TRUE(c->layers[0].transitions[1].hasExitTime);  // neither condition nor exit time: leaves when played
  EXPECT_TRUE(load.contains("unknown type \"vector\""));
  EXPECT_TRUE(load.contains("missing clip \"Missing\""));
  EXPECT_TRUE(load.contains("Idle -> Fly names a missing state"));
  EXPECT_TRUE(load.contains("test it with greater or less"));
}

TEST_F(AnimatorTest, TriggerIsBoundForTheAutomationScript) {
  build(R"({"objects": [{"name": "Gun", "components": [{"type": "Animator", "fields": {"controller": "ToolGun"}}]}]})");
  Animator* anim = scene().find("Gun")->getComponent<Animator>();
  // The operation is found by name through the type's own table and takes its argument as a
  // string, with the same effect as calling SetTrigger directly.
  const OpInfo* op = anim->type().findOp("SetTrigger");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->arg, ArgKind::String);
  op->call(*anim, OpArg(std::string("Fire")));
  frames(1);
  EXPECT_EQ(anim->currentStateName(), "Fire");
}

}  // namespace

}  // namespace bw::test
