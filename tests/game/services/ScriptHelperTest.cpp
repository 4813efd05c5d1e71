/*
 * Checks the scene-wide locator through which components reach the game's services. Each test
 * builds a scene from JSON whose references name the object "Services", and the locator turns that
 * name into the component of the wanted type on it. The instance is shared state that follows the
 * active scene, so the tests also cover replacing the scene, cloning an object during play and a
 * reference that cannot be resolved.
 */
#include "flow/GameManager.h"
#include "services/ScriptHelper.h"
#include "game/GameTestFixture.h"
#include "input/ButtonEvent.h"
#include "input/PlatformManager.h"

namespace bw::test {

// Reads the hub through the locator on its first frame, as attachments do.
class HubProbe : public Component {
  BW_COMPONENT(HubProbe)
 public:
  Ref<::ButtonEvent> seen;
  bool started = false;
  void start() override {
    // Set before the lookup, so the flag tells that start() ran even when no locator exists and
    // seen stays unset.
    started = true;
    if (ScriptHelper* s = ScriptHelper::Instance()) seen.reset(s->button_event.get());
  }
};
BW_REFLECT(HubProbe, Component)

class ScriptHelperTest : public GameTest {
 protected:
  static constexpr const char* kMap = R"({"objects": [
    {"name": "Services", "components": [
      {"type": "ScriptHelper", "fields": {"game_manager": "Services", "platform_manager": "Services",
                                          "button_event": "Services"}},
      {"type": "GameManager"}, {"type": "PlatformManager"}, {"type": "ButtonEvent"}]}]})";
};

TEST_F(ScriptHelperTest, NamesTheServicesOfTheScene) {
  build(kMap);
  ScriptHelper* s = ScriptHelper::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, &comp<ScriptHelper>("Services"));
  EXPECT_EQ(s->game_manager.get(), &comp<GameManager>("Services"));
  EXPECT_EQ(s->platform_manager.get(), &comp<PlatformManager>("Services"));
  EXPECT_EQ(s->button_event.get(), &comp<::ButtonEvent>("Services"));
  EXPECT_FALSE(s->parameter);  // left unset in this scene
}

TEST_F(ScriptHelperTest, TheNextScenesLocatorReplacesTheInstanceAndNoneDangles) {
  build(kMap);
  ScriptHelper* first = ScriptHelper::Instance();
  // Making another scene active destroys the first one together with its locator, so Instance()
  // has to turn null here instead of pointing at freed memory.
  engine_.scenes().setActive(std::make_unique<Scene>("Second", 3));
  EXPECT_EQ(ScriptHelper::Instance(), nullptr);  // the old scene is gone
  build(kMap);
  ScriptHelper* second = ScriptHelper::Instance();
  ASSERT_NE(second, nullptr);
  // The check is on the owning scene, since a new locator may be allocated at the old one's
  // address.
  EXPECT_EQ(&second->gameObject().scene(), &scene());
  (void)first;
}

TEST_F(ScriptHelperTest, AnObjectClonedDuringPlayReachesTheHubOnItsFirstFrame) {
  build(kMap);
  frames(1);
  GameObject* original = scene().createObject("Attachment");
  original->addComponent<HubProbe>();
  GameObject* clone = scene().instantiate(*original, {1, 0, 0}, Quat::identity());
  HubProbe* probe = clone->getComponent<HubProbe>();
  ASSERT_NE(probe, nullptr);
  // instantiate() has not run start() on the clone; that waits for the next frame, when the
  // locator is already in place.
  EXPECT_FALSE(probe->started);
  frames(1);
  EXPECT_EQ(probe->seen.get(), &comp<::ButtonEvent>("Services"));
}

TEST_F(ScriptHelperTest, AReferenceToAnObjectWithoutTheServiceIsLoggedAndLeftUnset) {
  // "Services" exists but carries no GameManager, so the name resolves and the component lookup is
  // what fails.
  build(R"({"objects": [{"name": "Services", "components": [
    {"type": "ScriptHelper", "fields": {"game_manager": "Services"}}]}]})");
  EXPECT_FALSE(ScriptHelper::Instance()->game_manager);
  EXPECT_TRUE(log_.contains("no GameManager"));
}

}  // namespace bw::test
