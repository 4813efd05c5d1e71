// The numbered-button hub and the on-screen keypad: what the attachments
// hear, frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/ScriptHelper.h"
#include "engine/EngineFixture.h"
#include "engine/scene/Scene.h"
#include "input/ButtonEvent.h"
#include "input/KeyButton.h"

namespace {

using namespace bw;

// Writes what it hears as "P3" (press of 3) and "U3" (release of 3).
class KeypadRecorder : public Component {
  BW_COMPONENT(KeypadRecorder)
 public:
  // Not owned, and used without a null check, so it must be set before any event reaches the
  // recorder.
  std::vector<std::string>* out = nullptr;
  std::string label;
  void heardPress(int num) { out->push_back(label + "P" + std::to_string(num)); }
  void heardUp(int num) { out->push_back(label + "U" + std::to_string(num)); }
};

// Puts a hub, a service locator and a ten-key keypad in one scene. The hub's two events are
// written into `heard_`, so a test acts on the keypad and compares what came out of the hub.
class KeypadTest : public bw::test::EngineTest {
 protected:
  KeypadTest() : EngineTest(bw::test::headlessConfig(), "Keypad", 2) {
    Scene& s = engine_.scene();
    GameObject* services = s.createObject("Services");
    hub_ = services->addComponent<ButtonEvent>();
    auto* helper = services->addComponent<ScriptHelper>();
    // Makes the hub reachable through the locator. The last KeypadTest shows that without a
    // locator the keypad raises nothing.
    helper->button_event = hub_;

    GameObject* panel = s.createObject("Keypad");
    for (int n = 0; n < KeyButton::kKeys; ++n) keys_.push_back(s.createObject("Key" + std::to_string(n), panel));
    // The batch stays open until the button list is filled, so the keypad does not start up with
    // an empty list. The first test finds the keys hidden without running a frame.
    s.beginBatch();
    keypad_ = panel->addComponent<KeyButton>();
    for (GameObject* k : keys_) keypad_->buttons.emplace_back(k);
    s.endBatch();

    // Both events write to the same list, so a comparison also checks the order of presses and
    // releases.
    hub_->PressButton.addListener([this](int n) { heard_.push_back("P" + std::to_string(n)); });
    hub_->UpButton.addListener([this](int n) { heard_.push_back("U" + std::to_string(n)); });
  }
  static std::vector<std::string> repeat(const std::vector<std::string>& part, int times) {
    std::vector<std::string> out;
    // repeat({"P2", "P7"}, 3) gives P2 P7 P2 P7 P2 P7, which is three frames with both keys held.
    for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
  }
  static std::vector<std::string> allReleases() {
    std::vector<std::string> out;
    for (int n = 0; n < 10; ++n) out.push_back("U" + std::to_string(n));
    return out;
  }

  ButtonEvent* hub_ = nullptr;
  KeyButton* keypad_ = nullptr;
  std::vector<GameObject*> keys_;
  std::vector<std::string> heard_;
};

TEST_F(KeypadTest, StartsHiddenAndTheToggleShowsAndHidesEveryKey) {
  for (GameObject* k : keys_) EXPECT_FALSE(k->activeSelf());
  keypad_->Click();
  for (GameObject* k : keys_) EXPECT_TRUE(k->activeSelf());
  EXPECT_TRUE(keypad_->active);
  keypad_->Click();
  for (GameObject* k : keys_) EXPECT_FALSE(k->activeSelf());
  EXPECT_FALSE(keypad_->active);
}

TEST_F(KeypadTest, HeldKeyPressesEveryFrameAndReleasesOnce) {
  keypad_->Click();
  keypad_->ButtonDown(3);
  EXPECT_TRUE(heard_.empty()) << "the first press comes with the next frame step";
  frames(5);
  EXPECT_EQ(heard_, repeat({"P3"}, 5));
  // The release is heard once, and the three frames after it add no further P3.
  keypad_->ButtonUp(3);
  frames(3);
  std::vector<std::string> expected = repeat({"P3"}, 5);
  expected.push_back("U3");
  EXPECT_EQ(heard_, expected);
}

TEST_F(KeypadTest, KeysHeldTogetherArePressedInAscendingOrder) {
  keypad_->Click();
  // The higher key goes down first, so the expected P2 before P7 cannot come from the order of
  // touch.
  keypad_->ButtonDown(7);
  keypad_->ButtonDown(2);
  frames(3);
  EXPECT_EQ(heard_, repeat({"P2", "P7"}, 3));
}

TEST_F(KeypadTest, HidingReleasesAllTenNumbersWhateverIsHeld) {
  struct Case {
    std::vector<int> held;
  };
  // Each round clicks twice and so ends hidden, as it began. The case with no key held still
  // expects U0 to U9.
  for (const Case& c : {Case{{4}}, Case{{}}, Case{{0, 9}}}) {
    SCOPED_TRACE(testing::Message() << c.held.size() << " keys held");
    keypad_->Click();
    for (int n : c.held) keypad_->ButtonDown(n);
    frames(1);
    // Drops the presses of the one frame the keys were held, which leaves only what hiding causes.
    // The releases are then expected straight after the click, before another frame runs.
    heard_.clear();
    keypad_->Click();
    EXPECT_EQ(heard_, allReleases());
    frames(3);
    EXPECT_EQ(heard_, allReleases()) << "no press after hiding";
    heard_.clear();
  }
}

TEST_F(KeypadTest, KeysOutsideZeroToNineAreRefusedWithALogLine) {
  keypad_->Click();
  keypad_->ButtonDown(10);
  keypad_->ButtonDown(-1);
  keypad_->ButtonUp(12);
  frames(2);
  EXPECT_TRUE(heard_.empty());
  // Counts both refused presses and the refused release. Key 9 below shows that the upper limit
  // itself is accepted and that the refusals did no lasting harm.
  EXPECT_EQ(log_.count("which the keypad does not have"), 3);
  keypad_->ButtonDown(9);
  frames(1);
  EXPECT_EQ(heard_, std::vector<std::string>{"P9"});
}

TEST_F(KeypadTest, WithoutAServiceLocatorTheKeypadRaisesNothingAndKeepsRunning) {
  // The new scene has no locator. The fixture's hub, keypad and keys belong to the scene it
  // replaces, so only the local `bare` is used from here on.
  engine_.scenes().setActive(std::make_unique<Scene>("Bare", 3));
  GameObject* panel = engine_.scene().createObject("Keypad");
  auto* bare = panel->addComponent<KeyButton>();
  bare->Click();
  bare->ButtonDown(1);
  frames(2);
  bare->ButtonUp(1);
  bare->Click();
  EXPECT_TRUE(heard_.empty());
}

// ---- the multicast events themselves ----

TEST(NumberedButtonEventTest, HandlersRunInOrderTwiceWhenTwiceAndRemovalDropsTheLatest) {
  Engine engine([] {
    EngineConfig c;
    c.loadTemplates = false;
    return c;
  }());
  engine.scenes().setActive(std::make_unique<Scene>("Signals", 2));
  std::vector<std::string> heard;
  GameObject* obj = engine.scene().createObject("Listeners");
  auto* a = obj->addComponent<KeypadRecorder>();
  auto* b = obj->addComponent<KeypadRecorder>();
  // Both recorders share one list, so the order in which handlers run can be read across them.
  a->out = b->out = &heard;
  a->label = "a";
  b->label = "b";

  Event<int> signal;
  signal.invoke(1);  // no subscribers: nothing happens
  EXPECT_TRUE(heard.empty());

  signal.addListener(a, &KeypadRecorder::heardPress);
  signal.addListener(b, &KeypadRecorder::heardPress);
  signal.addListener(a, &KeypadRecorder::heardPress);
  signal.addListener(a, &KeypadRecorder::heardUp);
  signal.invoke(5);
  EXPECT_EQ(heard, (std::vector<std::string>{"aP5", "bP5", "aP5", "aU5"}));

  heard.clear();
  // The order was a, b, a, then a's release handler. Taking out the third entry leaves aP6 bP6
  // aU6; taking out the first would have given bP6 aP6 aU6.
  signal.removeListener(a, &KeypadRecorder::heardPress);  // the second subscription of a's press
  signal.invoke(6);
  EXPECT_EQ(heard, (std::vector<std::string>{"aP6", "bP6", "aU6"}));

  heard.clear();
  signal.removeListener(b, &KeypadRecorder::heardUp);  // never subscribed: nothing changes
  signal.removeListener(a, &KeypadRecorder::heardPress);
  signal.removeListener(a, &KeypadRecorder::heardPress);  // already gone
  signal.invoke(7);
  EXPECT_EQ(heard, (std::vector<std::string>{"bP7", "aU7"}));

  heard.clear();
  engine.scene().destroy(b);
  // The frame lets the destruction take effect before the next call. The subscription of b is
  // never removed by hand, and a's release handler is the only one left to answer.
  engine.frame(1.0f / 60.0f);
  signal.invoke(8);
  EXPECT_EQ(heard, (std::vector<std::string>{"aU8"})) << "a destroyed listener is not called";
}

TEST(NumberedButtonEventTest, AHandlerMayUnsubscribeWhileTheEventRuns) {
  Event<int> signal;
  std::vector<int> heard;
  int first = 0;
  // The handler needs its own id, which is known only once addListener has returned. It therefore
  // captures `first` by reference and reads it when the event runs.
  first = signal.addListener([&](int n) {
    heard.push_back(n);
    signal.removeListener(first);
  });
  signal.addListener([&](int n) { heard.push_back(n * 10); });
  signal.invoke(1);
  signal.invoke(2);
  // The first call gives 1 and 10, so removing the running handler does not skip the one after it.
  // The second call reaches only the remaining handler, which adds 20.
  EXPECT_EQ(heard, (std::vector<int>{1, 10, 20}));
}

}  // namespace

// Stands outside the namespaces. The recorder can still be named here because the names in an
// unnamed namespace are visible in the scope around it.
BW_REFLECT(KeypadRecorder, bw::Component)
