#include "core/ObjectModel.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/core/GameTestFixture.h"
#include "undo/BackManager.h"

namespace bw::test {

// Stands in for an attachment: counts its re-links to a new group body.
class RelinkProbe : public Component {
  BW_COMPONENT(RelinkProbe)
 public:
  int relinks = 0;
  void ResetRigdbodyParent() { ++relinks; }
};
BW_REFLECT(RelinkProbe, Component, op("ResetRigdbodyParent", &RelinkProbe::ResetRigdbodyParent))

class BackManagerTest : public GameTest {
 protected:
  BackManagerTest() {
    engine_.addSystem(&physics_);
    history_ = scene().createObject("History")->addComponent<BackManager>();
  }
  ~BackManagerTest() override { engine_.removeSystem(&physics_); }

  GameObject* crate(const std::string& name, Vec3 pos, float mass) {
    GameObject* o = scene().createObject(name);
    o->setTag("WeldObject");
    o->transform().setPosition(pos);
    if (mass > 0) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->setMass(mass);
      rb->setUseGravity(false);
    }
    o->addComponent<BoxCollider>(Vec3{1, 1, 1});
    return o;
  }
  const std::vector<BackStorage>& records() const { return history_->history(); }

  PhysicsSystem physics_;
  BackManager* history_ = nullptr;
};

TEST_F(BackManagerTest, CreatedObjectsAreRecordedOldestFirstAndTakenBackNewestFirst) {
  Ref<GameObject> a(crate("A", {0, 0, 0}, 1)), b(crate("B", {3, 0, 0}, 1)), c(crate("C", {6, 0, 0}, 1));
  for (auto* o : {a.get(), b.get(), c.get()}) history_->AddDelete(o);
  ASSERT_EQ(records().size(), 3u);
  for (const BackStorage& r : records()) {
    EXPECT_EQ(r.type, BackStorage::Object_Type::DeleteObject);
    EXPECT_FALSE(r.obj_2);
    EXPECT_TRUE(r.childrens_1.empty());
    EXPECT_FLOAT_EQ(r.rig_prop_1.mass, 0);
  }
  EXPECT_EQ(records()[0].obj_1.get(), a.get());
  EXPECT_EQ(records()[2].obj_1.get(), c.get());
  history_->Back();
  frames(1);
  EXPECT_FALSE(c);
  EXPECT_TRUE(b);
  EXPECT_EQ(records().size(), 2u);
}

TEST_F(BackManagerTest, RecordsWhoseObjectsAreGoneAreDroppedOnTheWayToTheNextOne) {
  Ref<GameObject> a(crate("A", {0, 0, 0}, 1)), b(crate("B", {3, 0, 0}, 1)), c(crate("C", {6, 0, 0}, 1));
  history_->AddDelete(a.get());
  history_->AddDelete(b.get());
  history_->AddWeldObject(b.get(), c.get());
  history_->AddDelete(c.get());
  scene().destroy(c.get());  // deleted with the tool gun: final
  frames(1);
  history_->Back();  // drops c's record and the weld that needs c, destroys b
  frames(1);
  EXPECT_FALSE(b);
  EXPECT_TRUE(a);
  ASSERT_EQ(records().size(), 1u);
  history_->Back();
  frames(1);
  EXPECT_FALSE(a);
  EXPECT_TRUE(records().empty());
  history_->Back();  // an empty history does nothing
  EXPECT_TRUE(records().empty());
}

TEST_F(BackManagerTest, WeldRecordHoldsMassesAndDirectChildrenAsBeforeTheWeld) {
  GameObject* a = crate("A", {0, 0, 0}, 0);  // no rigid body: mass 0
  GameObject* b = crate("B", {3, 0, 0}, 6);
  GameObject* b1 = scene().createObject("B1", b);
  GameObject* b2 = scene().createObject("B2", b);
  history_->AddWeldObject(a, b);
  b1->transform().setParent(nullptr);  // later changes do not touch the record
  const BackStorage& r = records().back();
  EXPECT_FLOAT_EQ(r.rig_prop_1.mass, 0);
  EXPECT_FLOAT_EQ(r.rig_prop_2.mass, 6);
  EXPECT_TRUE(r.childrens_1.empty());
  ASSERT_EQ(r.childrens_2.size(), 2u);
  EXPECT_EQ(r.childrens_2[0].get(), b1);
  EXPECT_EQ(r.childrens_2[1].get(), b2);
}

TEST_F(BackManagerTest, TakingBackAWeldSplitsTheGroupAsItWas) {
  GameObject* a = crate("A", {0, 0, 0}, 2);
  GameObject* thruster = scene().createObject("Thruster", a);
  thruster->setTag("Thruster");
  auto* relink = thruster->addComponent<RelinkProbe>();
  GameObject* gone = scene().createObject("Doomed", a);
  gone->setTag("WeldObject");
  GameObject* b = crate("B", {3, 0, 0}, 6);
  GameObject* b1 = scene().createObject("B1", b);
  b1->setTag("WeldObject");
  frames(1);

  ASSERT_TRUE(WeldObjects(a, b, history_));
  frames(1);
  ASSERT_EQ(a->getComponent<Rigidbody>(), nullptr);
  auto* rbB = b->getComponent<Rigidbody>();
  rbB->setKinematic(true);
  rbB->setVelocity({0, 0, 0});
  scene().destroy(gone);
  frames(1);
  a->transform().setPosition({0, 1, 0});  // moved with the group
  const Vec3 thrusterPos = thruster->transform().position();

  history_->Back();
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_TRUE(near(a->transform().position(), {0, 1, 0}));
  EXPECT_EQ(thruster->transform().parent(), a);
  EXPECT_TRUE(near(thruster->transform().position(), thrusterPos));
  EXPECT_EQ(relink->relinks, 1);
  EXPECT_EQ(b1->transform().parent(), b);
  Rigidbody* fresh = a->getComponent<Rigidbody>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FLOAT_EQ(fresh->mass(), 2);
  EXPECT_FALSE(fresh->isKinematic());
  EXPECT_TRUE(fresh->useGravity());
  EXPECT_EQ(fresh->velocity(), Vec3());
  EXPECT_TRUE(rbB->isKinematic());  // b keeps its own state
  EXPECT_TRUE(records().empty());
}

}  // namespace bw::test

namespace bw::test {

TEST_F(BackManagerTest, EachPressOfZTakesBackOneRecord) {
  frames(1);
  history_->Back();  // an empty history: nothing happens
  Ref<GameObject> a(crate("A", {0, 0, 0}, 1)), b(crate("B", {3, 0, 0}, 1));
  history_->AddDelete(a.get());
  history_->AddDelete(b.get());
  engine_.input().keyEvent(Key::Z, true);
  frames(3);  // held: still one press
  EXPECT_FALSE(b);
  EXPECT_TRUE(a);
  engine_.input().keyEvent(Key::Z, false);
  frames(1);
  engine_.input().keyEvent(Key::Z, true);
  frames(1);
  EXPECT_FALSE(a);
  EXPECT_TRUE(records().empty());
}

}  // namespace bw::test
