// The body switch on a map with the regular "Player" and the "Walkers"
// template beside it.
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "player/PlayerControllerRigidbody.h"
#include "walkers/PlayerControllerRigidbody1.h"
#include "engine/scene/Scene.h"
#include "game/walkers/WalkersFixture.h"
#include "vehicles/SitdownHelper.h"
#include "walkers/BodySwitcher.h"

namespace bw::test {

namespace {

const char* const kBodies[] = {"Player", "Walkers/Rigidbody1", "Walkers/CharacterWalker", "Walkers/GravityWalker",
                               "Walkers/Figure"};

class BodySwitcherTest : public WalkersTest {
 protected:
  BodySwitcherTest() {
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"platform_manager": "Services", "sitdown_helper": "Services"}},
        {"type": "PlatformManager", "fields": {"control": 0}},
        {"type": "SitdownHelper", "fields": {"player": "Player"}}]},
      {"template": "Player", "name": "Player", "position": [0, 0.95, 0]},
      {"name": "FlyButton", "components": [{"type": "Button", "fields": {"onClick": [
        {"target": "Player", "component": "PlayerControllerRigidbody", "operation": "Fly"}]}}]},
      {"name": "HUD", "children": [{"name": "PlayPanel", "children": [
        {"name": "BodySwitch", "components": [{"type": "Button"}]}]}]},
      {"name": "Hints", "components": [{"type": "Text", "fields": {"text": "the player's keys"}}]},
      {"template": "Walkers", "name": "Walkers", "overrides": [
        {"path": "", "component": "BodySwitcher", "fields": {"key_hints": "Hints"}}]}]})");
    switcher_ = scene().find("Walkers")->getComponent<BodySwitcher>();
    frames(2);
  }
  // The one body of the five that is active, or "" when not exactly one is.
  std::string activeBody() {
    std::string found;
    for (const char* path : kBodies) {
      if (!find(path).activeInHierarchy()) continue;
      if (!found.empty()) return "";
      found = path;
    }
    return found;
  }
  void tab() {
    press(Key::Tab);
    frames(1);
  }

  BodySwitcher* switcher_ = nullptr;
};

TEST_F(BodySwitcherTest, TabCyclesThroughTheFiveBodiesKeepingPlaceAndHeading) {
  ASSERT_NE(switcher_, nullptr);
  EXPECT_EQ(activeBody(), "Player");
  for (int i = 1; i <= 5; ++i) {
    GameObject& from = find(kBodies[i - 1]);
    // Somewhere else, facing somewhere else.
    from.transform().setPosition({2.0f * i, i == 5 ? 0.9f : 0.95f, -1.0f * i});
    if (i == 5) {
      hold(Key::D);  // the figure turns with its keys: 90 degrees
      frames(1);
      release(Key::D);
    } else {
      input().mouseMotion({300, 0});
      frames(2);
      input().mouseMotion({300, 0});
    }
    frames(20);
    const Vec3 at = from.transform().position();
    const float heading = bodyHeading(from);

    tab();
    const std::string expected = kBodies[i % 5];
    ASSERT_EQ(activeBody(), expected) << "switch " << i;
    EXPECT_EQ(switcher_->currentIndex(), i % 5);
    GameObject& to = find(expected);
    const Vec3 now = to.transform().position();
    EXPECT_NEAR(now.x, at.x, 0.05f) << expected;
    EXPECT_NEAR(now.z, at.z, 0.05f) << expected;
    EXPECT_NEAR(deltaAngle(bodyHeading(to), heading), 0, 1.0f) << expected;
    EXPECT_GT(std::fabs(deltaAngle(0, heading)), 5.0f) << "the heading handed over is a turned one";
    // Its own camera renders.
    Camera* view = Camera::current(scene());
    ASSERT_NE(view, nullptr);
    const bool ownView = view->gameObject().transform().isChildOf(to) ||
                         view->gameObject().transform().isChildOf(find("Walkers/FigureView"));
    EXPECT_TRUE(ownView) << expected << " renders through " << view->gameObject().path();
  }
}

TEST_F(BodySwitcherTest, TheFigureStandsOnTheGroundBelowAndItsCameraTrailsIt) {
  switcher_->SwitchTo(4);
  frames(1);
  GameObject& figure = find("Walkers/Figure");
  EXPECT_NEAR(figure.transform().position().y, 0.9f, 1e-3f);  // the floor's top is at 0
  hold(Key::W);
  frames(60);
  release(Key::W);
  frames(30);
  const Vec3 eye = find("Walkers/FigureView").transform().position();
  const Vec3 body = figure.transform().position();
  EXPECT_GT(body.z, 2.5f);
  // The hidden player keeps up with it, for what goes by the player's view.
  EXPECT_TRUE(near(find("Player").transform().position(), body, 1e-4f));
  EXPECT_NEAR(eye.z - body.z, -4.5f, 0.05f);  // behind it, at its height
  EXPECT_NEAR(eye.y, body.y, 0.05f);

  // Fallen, it gets up again when the player comes back into it.
  press(Key::X);
  frames(60);
  Animator& anim = *figure.getComponent<Animator>();
  ASSERT_EQ(anim.currentStateName(), "Death");
  switcher_->SwitchTo(0);
  frames(2);
  switcher_->SwitchTo(4);
  frames(2);
  EXPECT_EQ(anim.currentStateName(), "Idle");
  const float z = figure.transform().position().z;
  hold(Key::W);
  frames(10);
  EXPECT_GT(figure.transform().position().z, z + 0.3f);
}

TEST_F(BodySwitcherTest, SeatedOrAskedForABodyThatIsNotThereNothingChanges) {
  comp<SitdownHelper>("Services").sit = true;
  tab();
  EXPECT_EQ(activeBody(), "Player");
  comp<SitdownHelper>("Services").sit = false;

  switcher_->SwitchTo(7);
  switcher_->SwitchTo(-1);
  EXPECT_TRUE(log_.contains("no body 7 to switch to"));
  EXPECT_EQ(activeBody(), "Player");

  // A body destroyed since is left out of the cycle.
  scene().destroy(&find("Walkers/Rigidbody1"));
  frames(1);
  tab();
  EXPECT_EQ(switcher_->currentIndex(), 2);
  EXPECT_TRUE(find("Walkers/CharacterWalker").activeInHierarchy());

  // The HUD's button switches too; on the desktop it is not shown.
  Button& button = *find("HUD/PlayPanel/BodySwitch").getComponent<Button>();
  EXPECT_FALSE(button.gameObject().activeSelf());
  button.onClick.invoke();
  EXPECT_EQ(switcher_->currentIndex(), 3);
  // It may outlive the walkers: a press then does nothing.
  scene().destroy(&find("Walkers"));
  frames(1);
  button.onClick.invoke();
  frames(1);
  EXPECT_EQ(scene().find("Walkers"), nullptr);
  EXPECT_TRUE(find("Player").activeInHierarchy());  // handed back, not left hidden
}

TEST_F(BodySwitcherTest, ButtonsBoundToThePlayerActOnTheBodyInUseAndTheHintsShowItsKeys) {
  Button& fly = *find("FlyButton").getComponent<Button>();
  auto& regular = *find("Player").getComponent<PlayerControllerRigidbody>();
  auto& turning = *find("Walkers/Rigidbody1").getComponent<PlayerControllerRigidbody1>();
  Text& hints = *find("Hints").getComponent<Text>();
  EXPECT_EQ(hints.text, "the player's keys   Tab next body");

  tab();  // the body that turns with the view has a Fly of its own
  fly.onClick.invoke();
  EXPECT_TRUE(turning.flying());
  EXPECT_FALSE(regular.flying());
  EXPECT_NE(hints.text.find("Body 2 of 5"), std::string::npos) << hints.text;

  tab();  // the capsule has none: the button does nothing
  fly.onClick.invoke();
  EXPECT_FALSE(regular.flying());
  EXPECT_TRUE(turning.flying());
  EXPECT_NE(hints.text.find("V fly"), std::string::npos) << hints.text;

  for (int i = 0; i < 3; ++i) tab();  // round to the regular player
  ASSERT_EQ(activeBody(), "Player");
  fly.onClick.invoke();
  EXPECT_TRUE(regular.flying());
  EXPECT_EQ(hints.text, "the player's keys   Tab next body");
}

// Any body that falls below the map's fall depth comes back where the map
// put the player, as the regular one does.
TEST_F(BodySwitcherTest, ABodyThatFallsOffTheMapComesBackAtTheSpawnPoint) {
  const Vec3 spawn{0, 0.95f, 0};  // where the fixture puts the player
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(kBodies[i]);
    switcher_->SwitchTo(i);
    frames(2);
    ASSERT_EQ(activeBody(), kBodies[i]);
    GameObject& body = find(kBodies[i]);
    body.transform().setPosition({40, scene().fallDepth() - 20, 40});
    if (auto* rb = body.getComponent<Rigidbody>()) rb->setVelocity({0, -30, 0});
    frames(3);
    const Vec3 at = body.transform().position();
    EXPECT_LT(std::hypot(at.x - spawn.x, at.z - spawn.z), 0.5f) << at.x << ", " << at.y << ", " << at.z;
    EXPECT_GT(at.y, spawn.y - 1.0f);
  }
}

}  // namespace
}  // namespace bw::test
