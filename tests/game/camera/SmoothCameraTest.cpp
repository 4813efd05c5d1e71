// The weapons' sway behind the look and the follower that trails a target.
#include <cmath>

#include "game/GameTestFixture.h"
#include "camera/SmoothFollow1.h"
#include "camera/SmoothCamera.h"
#include "tools/GraviPushka.h"

namespace bw::test {

// Drives two camera components through whole engine frames and checks where their objects end up.
// The first fixture feeds mouse motion, steps a frame and reads the rig's offset from its place in
// the JSON. The second moves a target and picks the frame length. State carries over within a
// test, so the order of turns and rests matters.
class SmoothCameraTest : public GameTest {
 protected:
  SmoothCameraTest() {
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"platform_manager": "Services"}},
        {"type": "PlatformManager", "fields": {"control": 0}}]},
      {"name": "Player", "components": [{"type": "PlayerControllerRigidbody", "fields": {"camSpeed": 10}}]},
      {"name": "Gun", "components": [{"type": "GraviPushka"}]},
      {"name": "View", "children": [{"name": "Rig", "position": [0.3, -0.2, 0.5], "components": [
        {"type": "SmoothCamera", "fields": {"gravi_gun": "Gun", "player_controller": "Player"}}]}]}]})");
    frames(1);
  }
  SmoothCamera& sway() { return comp<SmoothCamera>("View/Rig"); }
  Vec3 offset() { return find("View/Rig").transform().localPosition() - Vec3{0.3f, -0.2f, 0.5f}; }
  void turn(Vec2 mouse, int n) {
    for (int i = 0; i < n; ++i) {
      engine_.input().mouseMotion(mouse);
      frames(1);
    }
  }
};

TEST_F(SmoothCameraTest, AnyTurnPushesAgainstItWithinTheBound) {
  EXPECT_TRUE(near(sway().restPosition(), {0.3f, -0.2f, 0.5f}));
  struct Case {
    Vec2 mouse;
    float signX, signY;  // the push's direction on each axis
  };
  for (const Case& c : {Case{{4000, 0}, -1, 0}, Case{{-4000, 3000}, 1, -1}, Case{{3, 0}, -1, 0}}) {
    float largest = 0;
    for (int i = 0; i < 120; ++i) {
      turn(c.mouse, 1);
      const Vec3 o = offset();
      largest = std::fmax(largest, std::fmax(std::fabs(o.x), std::fabs(o.y)));
      ASSERT_LE(largest, sway().maxAmount + 1e-6f) << c.mouse.x << " frame " << i;
      ASSERT_NEAR(o.z, 0, 1e-6f);
    }
    const Vec3 o = offset();
    // Reduces the offset to -1, 0 or 1 with a dead band of 1e-5, which even the motion of 3 units
    // has to exceed.
    EXPECT_EQ(o.x > 1e-5f ? 1.0f : o.x < -1e-5f ? -1.0f : 0.0f, c.signX) << c.mouse.x;
    EXPECT_EQ(o.y > 1e-5f ? 1.0f : o.y < -1e-5f ? -1.0f : 0.0f, c.signY) << c.mouse.x;
    frames(240);  // no input: back to rest
    // The next case starts from here, so a leftover push would blur its sign.
    EXPECT_TRUE(near(offset(), {}, 1e-4f));
  }
}

TEST_F(SmoothCameraTest, TheSwayFreezesWhileTheGunTurnsAHeldObject) {
  turn({4000, 0}, 10);
  const Vec3 held = offset();
  // Without a real push here, a frozen rig could not be told from one at rest.
  ASSERT_LT(held.x, -0.005f);
  comp<GraviPushka>("Gun").rotation = true;
  turn({-4000, 0}, 30);
  frames(30);
  EXPECT_TRUE(near(offset(), held, 1e-6f));
  comp<GraviPushka>("Gun").rotation = false;
  frames(240);
  EXPECT_TRUE(near(offset(), {}, 1e-4f));
}

class SmoothFollowTest : public GameTest {
 protected:
  SmoothFollowTest() {
    build(R"({"objects": [{"name": "Target", "position": [1, 2, 3]},
      {"name": "Drone", "position": [4, 7, -1], "components": [{"type": "SmoothFollow1", "fields": {"target": "Target"}}]}]})");
    // A 1 ms frame lets the follower start while it has hardly moved from its place.
    frames(1, 0.001f);
  }
  Vec3 drone() { return find("Drone").transform().position(); }
};

TEST_F(SmoothFollowTest, LongFramesLandOnTheGoalAndShortOnesEaseTowardIt) {
  find("Target").transform().setPosition({-2, 5, 0});
  // Target (-2, 5, 0) plus the starting offsets 4 - 1 = 3 on x and -1 - 3 = -4 on z.
  const Vec3 goal{1, 5, -4};  // the first frame's x and z offsets, the target's height
  const Vec3 from = drone();
  frames(1, 0.05f);  // half way
  EXPECT_TRUE(near(drone(), Vec3::lerp(from, goal, 0.5f), 1e-5f));
  // Half the way in 0.05 s is a rate of 10 per second, so 0.1 s gives 1 and 0.25 s gives 2.5,
  // which has to be cut to 1 or the drone would overshoot. At 0.25 s the target's x is 2.5 and the
  // drone's 5.5.
  for (float dt : {0.1f, 0.25f}) {
    find("Target").transform().setPosition({dt * 10, 0, 1});
    frames(1, dt);
    EXPECT_TRUE(near(drone(), {dt * 10 + 3, 0, -3}, 1e-5f)) << dt;
  }
}

}  // namespace bw::test
