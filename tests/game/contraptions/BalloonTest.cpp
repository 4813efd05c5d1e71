// Balloons on the range: a 10 kg crate on the ground with balloons tied to
// its top. Three pull it up (3 x 40 N against its 98 N); a shot of the tool
// gun pops one, and the two left let it down again. Each rope holds its
// length; a balloon goes with what it is tied to.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ContraptionsFixture.h"
#include "contraptions/Balloon.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/RopeJoint.h"
#include "tools/ToolGun.h"

namespace bw::test {
namespace {

// Checks balloons by stepping real physics and comparing speeds, rope lengths and counts. SetUp
// lays the ground, rests a crate on it and joins a tool gun to the fixture's undo history. The
// tests then tie balloons directly or by a shot, step 0.02 s frames and read the scene. Removals
// are checked after at least one further step, and pointers to removed objects must not be used
// again.
class BalloonTest : public ContraptionsTest {
 protected:
  void SetUp() override {
    GameObject* ground = scene().createObject("Ground");
    ground->setLayer(kObjectLayer);
    ground->transform().setPosition({0, -0.5f, 0});
    // 1 m thick and centred at y -0.5, so its top is at 0 and the crate, centred at 0.5, starts
    // out resting on it.
    ground->addComponent<BoxCollider>(Vec3{200, 1, 200});
    crate_ = box("Crate", {0, 0.5f, 0}, 10, true);
    gunObject_ = scene().createObject("Gun");
    gunObject_->addComponent<AudioSource>()->playOnAwake = false;
    gun_ = gunObject_->addComponent<ToolGun>();
    gun_->back_manager.reset(history_);
    steps(5);
  }
  // The tie points lie on the crate's top face at y 1, spread around its centre so that the pull
  // does not come from one side.
  std::vector<GameObject*> threeBalloons() {
    std::vector<GameObject*> out;
    for (const Vec3& at : {Vec3{-0.4f, 1, -0.4f}, Vec3{0.4f, 1, -0.4f}, Vec3{0, 1, 0.4f}})
      out.push_back(Balloon::tie(*crate_, at, 40, 2));
    return out;
  }
  // The gun 8 m off, looking at `target`, fires.
  void shootAt(GameObject* target) {
    const Vec3 at = target->transform().position();
    gunObject_->transform().setPosition(at + Vec3{0, 0, -8});
    gunObject_->transform().setRotation(Quat::lookRotation(at - gunObject_->transform().position(), Vec3::up()));
    gun_->GetObject();
  }
  // Positive when the rope is past its limit, negative when it is slack.
  static float ropeStretch(GameObject* balloon) {
    auto* rope = balloon->getComponent<RopeJoint>();
    return rope->length() - rope->maxLength();
  }
  int balloons() { return static_cast<int>(scene().findObjectsOfType<Balloon>().size()); }

  GameObject* crate_ = nullptr;
  GameObject* gunObject_ = nullptr;
  ToolGun* gun_ = nullptr;
};

TEST_F(BalloonTest, ThreeLiftATenKiloCrateAndAShotPopsOne) {
  std::vector<GameObject*> tied = threeBalloons();
  for (GameObject* b : tied) ASSERT_NE(b, nullptr);
  EXPECT_EQ(balloons(), 3);
  steps(100);  // 2 s
  Rigidbody& crate = *crate_->getComponent<Rigidbody>();
  // The speed is read here and again 1 s later, so the difference in m/s equals the mean
  // acceleration in m/s².
  const float v0 = crate.velocity().y;
  steps(50);  // 1 s more
  // 3 x 40 N against the crate's 98.1 N, moving the crate and the balloons
  // (each weighing in at a tenth of the crate, its own weight made up for).
  float balloonsMass = 0;
  for (GameObject* b : tied) balloonsMass += b->getComponent<Rigidbody>()->mass();
  EXPECT_NEAR(balloonsMass, 3 * 10 * Balloon::kTiedMassShare, 1e-3f);
  // With a tenth of the crate's mass per balloon, 21.9 N moves 13 kg: about 1.68 m/s gained.
  EXPECT_NEAR(crate.velocity().y - v0, (120 - 98.1f) / (10 + balloonsMass), 0.15f);
  const float risen = crate_->transform().position().y;
  EXPECT_GT(risen, 1.5f) << "the crate rose off the ground";
  float worst = -1;
  for (GameObject* b : tied) worst = std::max(worst, ropeStretch(b));
  EXPECT_LT(worst, 0.02f) << "no rope stretched past its length";
  for (GameObject* b : tied) EXPECT_GT(b->transform().position().y, crate_->transform().position().y + 1.5f);

  // The Ref can be tested after the object is destroyed; the raw pointer in tied[0] cannot.
  const Ref<GameObject> popped(tied[0]);
  shootAt(tied[0]);
  steps(1);
  EXPECT_FALSE(popped) << "popped by the shot";
  EXPECT_EQ(balloons(), 2);
  EXPECT_NE(scene().find("BalloonPop"), nullptr) << "with a sound where it was";
  const float v1 = crate.velocity().y;
  steps(50);  // 1 s: two pull 80 N, less than the crate weighs
  // Two thirds of the balloons' mass is left, so -18.1 N acts on 12 kg: about -1.5 m/s. After some
  // 3 s of lift the crate should still be rising, so this measures it slowing down, not landing.
  EXPECT_NEAR(crate.velocity().y - v1, (80 - 98.1f) / (10 + balloonsMass * 2 / 3), 0.15f);
  EXPECT_EQ(scene().find("BalloonPop"), nullptr) << "the sound's object goes once heard";
}

TEST_F(BalloonTest, TiedByTheToolAsOneStepOfTheHistoryAndGoneWithTheCrate) {
  gun_->SetMode(14);
  EXPECT_EQ(gun_->nextStep(), "Balloon: shoot an object to tie one on");
  parameter_->SetBalloonForce(120);
  parameter_->SetBalloonLength(3);
  shootAt(crate_);
  ASSERT_EQ(balloons(), 1);
  Balloon* b = scene().findObjectOfType<Balloon>();
  EXPECT_EQ(b->force, 120);
  EXPECT_EQ(b->rope_length, 3);
  EXPECT_EQ(b->tied_to.get(), crate_);
  EXPECT_EQ(history_->history().size(), 1u);
  steps(100);
  EXPECT_GT(crate_->transform().position().y, 1.0f) << "120 N lifts 10 kg";

  history_->Back();
  steps(1);
  // The count is checked from here on instead of b, which points to the balloon that the undo
  // removed.
  EXPECT_EQ(balloons(), 0);
  history_->Redo();
  steps(1);
  EXPECT_EQ(balloons(), 1);

  scene().destroy(crate_);
  steps(2);
  EXPECT_EQ(balloons(), 0) << "the balloon goes with the crate";
}

TEST_F(BalloonTest, ThePanelsSettingsAreHeldToWhatABalloonTakesAndKept) {
  const struct {
    float force, length;  // given
    float keptForce, keptLength;
  } cases[] = {
      {55, 4, 55, 4},
      {900, 50, Balloon::kMaxForce, Balloon::kMaxLength},
      {-5, 0, Balloon::kMinForce, Balloon::kMinLength},
      {std::nanf(""), std::numeric_limits<float>::infinity(), Balloon::kMinForce, Balloon::kMinLength},  // refused: kept
  };
  // The cases share one panel and their order matters: the last expects the minimums because the
  // third left them there. Infinity is refused, not cut down to kMaxLength.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.force) + " N, " + std::to_string(c.length) + " m");
    parameter_->SetBalloonForce(c.force);
    parameter_->SetBalloonLength(c.length);
    EXPECT_EQ(parameter_->balloonSettings.force, c.keptForce);
    EXPECT_EQ(parameter_->balloonSettings.length, c.keptLength);
  }
  // The preferences keep the length as label text, and the refused infinity has not replaced it.
  EXPECT_EQ(engine_.prefs().getString("BalloonLength"), Parameter::labelText(Balloon::kMinLength));
}

TEST_F(BalloonTest, AWeldKeepsTheBalloonTiedToTheGroupItJoins) {
  GameObject* balloon = Balloon::tie(*crate_, {0, 1, 0}, 40, 2);
  ASSERT_NE(balloon, nullptr);
  GameObject* block = box("Block", {1, 0.5f, 0}, 1, true);
  steps(2);
  // One balloon's 40 N cannot lift the 98 N crate, so the tie point stays nearly still and can be
  // compared across the weld.
  const Vec3 end = balloon->getComponent<RopeJoint>()->connectedWorldAnchor();
  ASSERT_TRUE(WeldObjects(crate_, block, nullptr));
  steps(3);
  ASSERT_EQ(balloons(), 1) << "still there";
  // Fetched again, so the test does not depend on the same joint object surviving the weld.
  auto* rope = balloon->getComponent<RopeJoint>();
  ASSERT_NE(rope->connectedBody(), nullptr);
  EXPECT_EQ(&rope->connectedBody()->gameObject(), block) << "tied to the group's body";
  EXPECT_LT((rope->connectedWorldAnchor() - end).length(), 0.05f) << "at the same point";
}

TEST_F(BalloonTest, ABlastPopsTheBalloonsInReach) {
  threeBalloons();
  steps(2);
  // The crate's centre is at about y 0.5, which puts the charge near y 3, level with the upper
  // ends of 2 m ropes tied at y 1.
  GameObject* charge = clone("Dynamite", crate_->transform().position() + Vec3{0, 2.5f, 1.5f});
  Dynamite* dynamite = charge->getComponent<Dynamite>();
  dynamite->butNum = 1;
  // A delay of one step, so the five steps after ExplodeEvent leave time for the blast and for the
  // popped balloons to go.
  dynamite->time = 0.02f;
  steps(1);
  dynamite->ExplodeEvent(1);
  steps(5);
  // Checked first, since a charge that never went off would make the balloon count meaningless.
  // The lookup works because clone() names the copy after its template.
  ASSERT_FALSE(scene().find("Dynamite")) << "it went off";
  EXPECT_EQ(balloons(), 0);
}

}  // namespace
}  // namespace bw::test
