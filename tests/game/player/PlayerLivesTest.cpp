/*
 * Drives the player's life count through direct calls to GetDamage and TakeLife, on a small scene
 * whose overlay and death panel start hidden. Lives, panel and button binding change within the
 * call itself, while the flash fades as frames are stepped. The third hit binds the panel's
 * button, and invoking that button requests a scene load that the next frame carries out.
 */
#include <filesystem>
#include <fstream>

#include "services/ScriptHelper.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/GameTestFixture.h"
#include "player/PlayerControllerRigidbody.h"
#include "TempDir.h"

namespace bw::test {

// Hits, pickups, the damage flash and the death panel; no physics needed.
class PlayerLivesTest : public GameTest {
 protected:
  // The restart button already carries a call set in the scene, so the tests can tell it from the
  // listener the player adds at run time.
  PlayerLivesTest() {
    build(R"({"objects": [
      {"name": "Player", "tag": "Player", "components": [{"type": "PlayerControllerRigidbody",
        "fields": {"camera": "Player/Camera", "deathMenu": "HUD/DeathMenu", "getDamageImg": "HUD/Damage"}}],
       "children": [{"name": "Camera"}]},
      {"name": "HUD", "children": [
        {"name": "Damage", "active": false, "components": [{"type": "Image", "fields": {"color": [1, 0, 0, 0.5]}}]},
        {"name": "DeathMenu", "active": false, "children": [
          {"name": "Restart", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Player", "component": "PlayerControllerRigidbody", "operation": "TakeLife"}]}}]}]}]}]})");
    // Runs the player's first frame, after which the tests count from three lives.
    frames(1);
  }
  PlayerControllerRigidbody& player() { return comp<PlayerControllerRigidbody>("Player"); }
  GameObject& overlay() { return find("HUD/Damage"); }
  float overlayAlpha() { return overlay().getComponent<Image>()->color.a; }
  Button& restart() { return comp<Button>("HUD/DeathMenu/Restart"); }
};

// The flash is the overlay's own colour (a translucent red in the scene),
// fading out: never a white-out.
TEST_F(PlayerLivesTest, EveryHitFlashesTheOverlayInItsOwnColourForHalfASecond) {
  player().GetDamage();
  EXPECT_EQ(player().lives(), 2);
  EXPECT_TRUE(overlay().activeSelf());
  EXPECT_EQ(overlay().getComponent<Image>()->color, Color(1, 0, 0, 0.5f));
  frames(1);
  // The fade is linear over half a second: one frame of 1/60 s is 2/60 of it, leaving about 0.483
  // of the initial 0.5.
  EXPECT_NEAR(overlayAlpha(), 0.5f * (1 - 2.0f / 60), 1e-4f);
  EXPECT_EQ(overlay().getComponent<Image>()->color.g, 0.0f);
  // Now 28 frames in, at 0.467 s, a trace of colour is left; three more reach 0.517 s, past the
  // end.
  frames(27);
  EXPECT_TRUE(overlay().activeSelf());
  EXPECT_GT(overlayAlpha(), 0.0f);
  frames(3);
  EXPECT_FALSE(overlay().activeSelf());
  EXPECT_EQ(overlayAlpha(), 0.0f);
  EXPECT_FALSE(find("HUD/DeathMenu").activeSelf());
}

TEST_F(PlayerLivesTest, OverlappingFlashesHideTheOverlayWhenTheFirstEnds) {
  player().GetDamage();
  frames(15);
  player().GetDamage();
  EXPECT_EQ(overlayAlpha(), 0.5f) << "the overlay's own strength again, not a faded one";
  // 15 + 16 = 31 frames since the first hit, so its fade is over and hides the overlay, although
  // the second hit's fade is only about halfway.
  frames(16);
  EXPECT_FALSE(overlay().activeSelf());  // the first fade has ended
}

TEST_F(PlayerLivesTest, TheThirdHitShowsTheDeathPanelAndRebindsItsButtonOnce) {
  player().GetDamage();
  player().GetDamage();
  EXPECT_FALSE(find("HUD/DeathMenu").activeSelf());
  EXPECT_EQ(restart().onClick.listenerCount(), 0u);
  player().GetDamage();
  EXPECT_EQ(player().lives(), 0);
  EXPECT_TRUE(find("HUD/DeathMenu").activeSelf());
  EXPECT_EQ(log_.count("玩家受到3次伤害死亡,重新开始游戏"), 1);
  EXPECT_EQ(restart().onClick.listenerCount(), 1u);
  player().GetDamage();  // further hits count on below zero and re-bind
  EXPECT_EQ(player().lives(), -1);
  // Binding again replaces the earlier listener, so one click cannot ask for several reloads.
  EXPECT_EQ(restart().onClick.listenerCount(), 1u);
  EXPECT_EQ(restart().onClick.persistentCalls().size(), 1u);  // set in the scene: kept
  EXPECT_EQ(log_.count("玩家受到3次伤害死亡,重新开始游戏"), 2);
  bool errorLevel = false;
  // Each match overwrites the flag, so it ends up with the level of the last such line.
  for (const LogLine& l : log_.lines())
    if (l.text.find("玩家受到3次伤害死亡") != std::string::npos) errorLevel = l.level == LogLevel::Error;
  EXPECT_TRUE(errorLevel);
}

TEST_F(PlayerLivesTest, TheDeathPanelsButtonReloadsTheMapByItsBuildIndex) {
  const auto dir = testTempDir("player-lives");
  const auto file = dir / "Test.json";
  std::ofstream(file) << R"({"name": "Test", "build_index": 2, "objects": [{"name": "Fresh"}]})";
  // The file registered under this index holds other objects than the running scene, so finding
  // Fresh and no Player proves that it was loaded.
  engine_.scenes().addScene({"Test", 2, file.string()});
  // Three hits are needed first, as the button has no reload listener before the player dies.
  for (int i = 0; i < 3; ++i) player().GetDamage();
  restart().onClick.invoke();
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
  frames(1);
  EXPECT_NE(scene().find("Fresh"), nullptr);
  EXPECT_EQ(scene().find("Player"), nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(PlayerLivesTest, PickupsAddLivesWithoutLimit) {
  for (int i = 0; i < 4; ++i) player().TakeLife();
  // Three lives at the start plus four pickups; the log line reports the new total.
  EXPECT_EQ(player().lives(), 7);
  EXPECT_TRUE(log_.contains("玩家吃到血包 = 7"));
}

}  // namespace bw::test
