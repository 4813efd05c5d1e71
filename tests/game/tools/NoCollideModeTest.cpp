// The tool gun's no-collide mode on the range: boxes A and B side by side
// 5 m ahead and C beside them. Two shots keep two groups from colliding with
// each other and only with each other, as one step of the undo history that
// redo makes again; the pair goes with either object.
#include <string>

#include "ToolsFixture.h"
#include "contraptions/NoCollide.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "tools/ToolGun.h"
#include "tools/ToolModes.h"

namespace bw::test {
namespace {

constexpr int kNoCollide = 15;

class NoCollideModeTest : public ToolsFixture {
 protected:
  void SetUp() override {
    Scene& s = scene();
    s.beginBatch();
    GameObject* toolObject = s.createObject("ToolGun", camera_);
    shot_ = toolObject->addComponent<AudioSource>();
    shot_->clip = "ToolGunShot";
    shot_->playOnAwake = false;
    tool_ = toolObject->addComponent<ToolGun>();
    tool_->back_manager.reset(back_manager_);
    s.endBatch();
    a_ = box("A", {-1.5f, 0.5f, 5});
    b_ = box("B", {1.5f, 0.5f, 5});
    c_ = box("C", {4.5f, 0.5f, 8});
    frames(2);
    tool_->SetMode(kNoCollide);
  }
  void fireAt(GameObject* target) {
    const Vec3 from = camera_->transform().position();
    camera_->transform().setRotation(Quat::lookRotation(target->transform().position() - from, Vec3::up()));
    tool_->GetObject();
  }
  bool apart(GameObject* x, GameObject* y) {
    return Physics::collisionIgnored(*bodyOf(x), *bodyOf(y));
  }
  int pairs() { return static_cast<int>(scene().findObjectsOfType<NoCollide>().size()); }
  // Drops `dropped` from 2 m above `onto` and lets it settle: its height, m.
  float dropOnto(GameObject* dropped, GameObject* onto) {
    const Vec3 below = onto->transform().position();
    dropped->transform().setPosition(below + Vec3{0, 2, 0});
    dropped->transform().setRotation(onto->transform().rotation());
    bodyOf(dropped)->setVelocity({});
    frames(150);
    return dropped->transform().position().y;
  }

  ToolGun* tool_ = nullptr;
  AudioSource* shot_ = nullptr;
  GameObject *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(NoCollideModeTest, TwoShotsKeepThePairApartAndOnlyThePair) {
  ASSERT_NE(ToolModes::find(kNoCollide), nullptr);
  EXPECT_EQ(tool_->nextStep(), "No-collide: shoot the first object");
  fireAt(a_);
  EXPECT_EQ(tool_->nextStep(), "No-collide: shoot the second object");
  EXPECT_EQ(tool_->currentMode()->pick(*tool_), a_);
  EXPECT_EQ(pairs(), 0);
  fireAt(b_);
  EXPECT_EQ(tool_->nextStep(), "No-collide: shoot the first object");
  ASSERT_EQ(pairs(), 1);
  EXPECT_TRUE(apart(a_, b_));
  EXPECT_FALSE(apart(a_, c_));
  EXPECT_FALSE(apart(b_, c_));
  EXPECT_EQ(back_manager_->history().size(), 1u) << "one step";

  // The same pair again, or an object with itself, makes nothing more.
  fireAt(b_);
  fireAt(a_);
  fireAt(a_);
  fireAt(a_);
  EXPECT_EQ(pairs(), 1);
  EXPECT_EQ(back_manager_->history().size(), 1u);

  // B falls through A to the ground, and lands on C; A and C stand on the ground.
  EXPECT_NEAR(dropOnto(b_, a_), 0.5f, 0.05f);
  EXPECT_NEAR(dropOnto(b_, c_), 1.5f, 0.05f);
  EXPECT_NEAR(a_->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(c_->transform().position().y, 0.5f, 0.05f);
}

TEST_F(NoCollideModeTest, AWeldedGroupIsASideAsAWhole) {
  GameObject* m = member("M", a_, {0, 0, -2});
  frames(2);
  fireAt(m);   // a member: its group is the side
  fireAt(b_);
  ASSERT_EQ(pairs(), 1);
  EXPECT_TRUE(apart(a_, b_));
  // B through the member to the ground.
  const Vec3 memberAt = m->transform().position();
  b_->transform().setPosition(memberAt + Vec3{0, 2, 0});
  b_->transform().setRotation(a_->transform().rotation());
  frames(150);
  EXPECT_NEAR(b_->transform().position().y, 0.5f, 0.05f);
}

TEST_F(NoCollideModeTest, UndoTakesThePairBackAndRedoMakesItAgain) {
  fireAt(a_);
  fireAt(b_);
  ASSERT_TRUE(apart(a_, b_));
  back_manager_->Back();
  frames(1);
  EXPECT_EQ(pairs(), 0);
  EXPECT_FALSE(apart(a_, b_));
  EXPECT_NEAR(dropOnto(b_, a_), 1.5f, 0.05f) << "taken back, B lands on A";
  EXPECT_EQ(back_manager_->redoHistory().size(), 1u);

  back_manager_->Redo();
  frames(1);
  EXPECT_EQ(pairs(), 1);
  EXPECT_TRUE(apart(a_, b_));
  EXPECT_NEAR(dropOnto(b_, a_), 0.5f, 0.05f) << "made again, B falls through A";
  EXPECT_EQ(back_manager_->history().size(), 1u);

  back_manager_->Back();
  frames(1);
  EXPECT_EQ(pairs(), 0);
  EXPECT_TRUE(back_manager_->history().empty());
}

TEST_F(NoCollideModeTest, DeletingEitherObjectDropsThePair) {
  for (bool deleteFirst : {true, false}) {
    SCOPED_TRACE(deleteFirst ? "the first deleted" : "the second deleted");
    GameObject* x = box("X", {-1.5f, 0.5f, 5});
    GameObject* y = box("Y", {1.5f, 0.5f, 5});
    scene().destroy(a_);
    scene().destroy(b_);
    frames(2);
    fireAt(x);
    fireAt(y);
    ASSERT_EQ(pairs(), 1);
    const Ref<GameObject> holder(&scene().findObjectsOfType<NoCollide>().front()->gameObject());
    tool_->Delete(deleteFirst ? x : y);
    frames(2);
    EXPECT_FALSE(holder) << "the pair went with its object";
    EXPECT_EQ(pairs(), 0);
    GameObject* kept = deleteFirst ? y : x;
    // A new box where the deleted one stood is no partner of the other's.
    GameObject* fresh = box("Fresh", kept->transform().position() + Vec3{0, 2, 0});
    frames(150);
    EXPECT_NEAR(fresh->transform().position().y, 1.5f, 0.05f);
    a_ = kept;
    b_ = fresh;
  }
}

}  // namespace
}  // namespace bw::test
