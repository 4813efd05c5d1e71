/*
 * Runs the undo and redo history on small crates in a scene of their own. Spawns and welds are
 * recorded, Back() takes the newest usable record back and keeps what is needed to repeat it, and
 * Redo() does it again and records it anew, so a step moves between the two lists. Destroyed
 * objects are gone only after a frame, which is why frames(1) stands between a step and a check on
 * a handle. A remade object is a new one, so the redo tests find it by name and not through the
 * old pointer.
 */
#include "objects/ObjectModel.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/GameTestFixture.h"
#include "undo/BackManager.h"

namespace bw::test {

// Stands in for an attachment: counts its re-links to a new group body.
class RelinkProbe : public Component {
  BW_COMPONENT(RelinkProbe)
 public:
  int relinks = 0;
  void ResetRigdbodyParent() { ++relinks; }
};
// The game code cannot know this test type, so the history can reach the method only through the
// name registered here. The string has to keep its exact spelling.
BW_REFLECT(RelinkProbe, Component, op("ResetRigdbodyParent", &RelinkProbe::ResetRigdbodyParent))

class BackManagerTest : public GameTest {
 protected:
  BackManagerTest() {
    engine_.addSystem(&physics_);
    history_ = scene().createObject("History")->addComponent<BackManager>();
  }
  // physics_ is a member of this class and is destroyed before the engine in the base class, so
  // the engine has to let go of it first.
  ~BackManagerTest() override { engine_.removeSystem(&physics_); }

  // A mass of 0 makes a crate without a rigid body. The tests place crates 3 m apart, which leaves
  // 2 m between the 1 m boxes, so they do not touch.
  GameObject* crate(const std::string& name, Vec3 pos, float mass) {
    GameObject* o = scene().createObject(name);
    o->setTag("WeldObject");
    o->transform().setPosition(pos);
    if (mass > 0) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->setMass(mass);
      // Without gravity a crate hangs where it was put, as there is no ground here to hold it.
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
  // A spawn needs only its first object; the second one, the child list and the mass stay empty.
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
  // This only writes the record. B and C are not really joined, so destroying C below leaves B in
  // place.
  history_->AddWeldObject(b.get(), c.get());
  history_->AddDelete(c.get());
  scene().destroy(c.get());  // deleted with the tool gun: final
  frames(1);
  history_->Back();  // drops c's record and the weld that needs c, destroys b
  frames(1);
  EXPECT_FALSE(b);
  EXPECT_TRUE(a);
  // One Back() used up three of the four records: C's spawn and the weld were skipped, B's spawn
  // was carried out, and A's is left.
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
  // Masses and child lists are copied at the time of the call, so for a real weld the record must
  // be made before the join, while A still has its body and B's children are only its own.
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
  // This child is part of A at the weld but destroyed before the split, so the record holds an
  // empty handle that Back() has to pass over.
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
  // Changes the group's body after the weld, to show that the split neither resets B's body nor
  // hands its state to A's new one.
  rbB->setKinematic(true);
  rbB->setVelocity({0, 0, 0});
  scene().destroy(gone);
  frames(1);
  a->transform().setPosition({0, 1, 0});  // moved with the group
  const Vec3 thrusterPos = thruster->transform().position();

  history_->Back();
  // Checked with no frame in between: the split takes effect within Back(). A stays at the height
  // it was moved to and does not return to where it was welded.
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_TRUE(near(a->transform().position(), {0, 1, 0}));
  EXPECT_EQ(thruster->transform().parent(), a);
  EXPECT_TRUE(near(thruster->transform().position(), thrusterPos));
  // The thruster is told once that the body it belongs to is now A's new one.
  EXPECT_EQ(relink->relinks, 1);
  EXPECT_EQ(b1->transform().parent(), b);
  Rigidbody* fresh = a->getComponent<Rigidbody>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FLOAT_EQ(fresh->mass(), 2);
  EXPECT_FALSE(fresh->isKinematic());
  // crate() had switched gravity off, yet it is on here: the record keeps the mass, and the rest
  // of the new body starts from its defaults.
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
  // Z has to be released, with a frame to notice it, before the next key event counts as a new
  // press.
  engine_.input().keyEvent(Key::Z, false);
  frames(1);
  engine_.input().keyEvent(Key::Z, true);
  frames(1);
  EXPECT_FALSE(a);
  EXPECT_TRUE(records().empty());
}

}  // namespace bw::test

namespace bw::test {

// Stands in for an attachment's settings (keys, force), copied with it.
class SettingProbe : public Component {
  BW_COMPONENT(SettingProbe)
 public:
  int button = 0;
  int awakes = 0;
  void awake() override { ++awakes; }
};
// Only the button is registered as a field. The counter is left out, so a copy starts at 0 and
// counts its own wakings.
BW_REFLECT(SettingProbe, Component, field("button", &SettingProbe::button))

class RedoTest : public BackManagerTest {
 protected:
  // A child of `parent` tagged as a thruster, 0.5 m above it, with a setting.
  GameObject* fitted(GameObject* parent, int button) {
    GameObject* t = scene().createObject("Thruster", parent);
    t->setTag("Thruster");
    t->transform().setLocalPosition({0, 0.5f, 0});
    t->addComponent<SettingProbe>()->button = button;
    return t;
  }
  // Finds top-level objects only, so a crate welded under another is not found by its name.
  // Objects on their way out are skipped, as they may still be listed until the frame ends.
  GameObject* root(const std::string& name) {
    for (GameObject* r : scene().roots())
      if (r->name() == name && !r->isDestroying()) return r;
    return nullptr;
  }
  const std::vector<RedoStorage>& redo() const { return history_->redoHistory(); }
  // All keys go down within one frame, so a chord is seen as a whole. The frame after the release
  // lets the next call count as a new press.
  void press(std::initializer_list<Key> chord) {
    for (Key k : chord) engine_.input().keyEvent(k, true);
    frames(1);
    for (Key k : chord) engine_.input().keyEvent(k, false);
    frames(1);
  }
};

TEST_F(RedoTest, ASpawnTakenBackComesBackWithItsPoseBodyAndAttachmentSettings) {
  GameObject* a = crate("A", {1, 2, 3}, 7);
  a->transform().setRotation(Quat::euler({0, 30, 0}));
  fitted(a, 7);
  frames(1);
  // Recorded after the thruster was fitted, so the one step covers A together with its attachment.
  history_->AddDelete(a);
  history_->Back();
  frames(1);
  ASSERT_EQ(root("A"), nullptr);
  ASSERT_EQ(redo().size(), 1u);
  EXPECT_EQ(redo()[0].name, "A");

  history_->Redo();
  frames(1);
  GameObject* again = root("A");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->activeInHierarchy());
  EXPECT_TRUE(near(again->transform().position(), {1, 2, 3}));
  EXPECT_NEAR(again->transform().eulerAngles().y, 30, 1e-3);
  EXPECT_EQ(again->tag(), "WeldObject");
  ASSERT_NE(again->getComponent<Rigidbody>(), nullptr);
  EXPECT_FLOAT_EQ(again->getComponent<Rigidbody>()->mass(), 7);
  ASSERT_EQ(again->transform().children().size(), 1u);
  GameObject* t = again->transform().children()[0];
  EXPECT_EQ(t->name(), "Thruster");
  EXPECT_TRUE(near(t->transform().localPosition(), {0, 0.5f, 0}));
  auto* setting = t->getComponent<SettingProbe>();
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->button, 7);
  EXPECT_EQ(setting->awakes, 1) << "woken once, in the scene; never on the shelf";
  // Made again, it is a new record: Z takes it back once more.
  EXPECT_TRUE(redo().empty());
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].obj_1.get(), again);
  history_->Back();
  frames(1);
  EXPECT_EQ(root("A"), nullptr);
}

TEST_F(RedoTest, AnAttachmentComesBackOnTheRemadeObjectItWasFittedOn) {
  GameObject* a = crate("A", {0, 0, 0}, 1);
  history_->AddDelete(a);
  history_->AddDelete(fitted(a, 3));
  frames(1);
  // The thruster goes first, so A is put away without it. The thruster's step then has to find the
  // A made again, since the one it was fitted on no longer exists.
  history_->Back();  // the thruster
  history_->Back();  // A with it
  frames(1);
  ASSERT_EQ(redo().size(), 2u);
  history_->Redo();
  frames(1);
  GameObject* again = root("A");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->transform().children().empty()) << "the thruster comes back on its own step";
  history_->Redo();
  frames(1);
  ASSERT_EQ(again->transform().children().size(), 1u);
  EXPECT_EQ(again->transform().children()[0]->getComponent<SettingProbe>()->button, 3);
  EXPECT_EQ(records().size(), 2u);
}

TEST_F(RedoTest, AWeldTakenBackIsWeldedAgainIntoTheRemadeGroup) {
  GameObject* a = crate("A", {0, 0, 0}, 2);
  GameObject* b = crate("B", {3, 0, 0}, 6);
  history_->AddDelete(a);
  history_->AddDelete(b);
  frames(1);
  ASSERT_TRUE(WeldObjects(a, b, history_));
  frames(1);
  history_->Back();  // split
  history_->Back();  // B destroyed
  frames(1);
  ASSERT_EQ(root("B"), nullptr);
  EXPECT_EQ(a->transform().parent(), nullptr);

  // The body that the split gave A has gravity on, unlike the one from crate(), so a single frame
  // is enough to move it down.
  EXPECT_LT(a->transform().position().y, -0.001f) << "A fell on its own after the split";

  // No frame runs between the two steps: the first makes B again, and the second must already be
  // able to weld A into it.
  history_->Redo();
  history_->Redo();
  GameObject* b2 = root("B");
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(a->transform().parent(), b2) << "welded into the B made again";
  // A returns to its place relative to B, 3 m to the side, and not to where it had fallen.
  EXPECT_TRUE(near(a->transform().position(), {0, 0, 0})) << "where the split left it beside B";
  frames(1);
  EXPECT_EQ(a->getComponent<Rigidbody>(), nullptr);
  // The spawn of A, which was never taken back, then the spawn of B and the weld, both recorded
  // again by Redo().
  ASSERT_EQ(records().size(), 3u);
  EXPECT_EQ(records()[2].type, BackStorage::Object_Type::WeldObject);
  EXPECT_TRUE(redo().empty());
}

TEST_F(RedoTest, ANewRecordEmptiesTheRedoList) {
  GameObject* a = crate("A", {0, 0, 0}, 1);
  history_->AddDelete(a);
  history_->Back();
  frames(1);
  ASSERT_EQ(redo().size(), 1u);
  // Once something new has been done, the old steps no longer follow from the present state, so
  // the list is emptied and the Redo() below has nothing to bring back.
  history_->AddDelete(crate("C", {3, 0, 0}, 1));
  EXPECT_TRUE(redo().empty());
  history_->Redo();
  frames(1);
  EXPECT_EQ(root("A"), nullptr);
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(RedoTest, StepsWhoseObjectsAreGoneAreDroppedOnTheWayToTheNextOne) {
  GameObject* a = crate("A", {0, 0, 0}, 1);
  GameObject* b = crate("B", {3, 0, 0}, 1);
  GameObject* c = crate("C", {6, 0, 0}, 1);
  GameObject* d = crate("D", {9, 0, 0}, 1);
  frames(1);
  history_->AddDelete(c);
  ASSERT_TRUE(WeldObjects(a, b, history_));
  // D itself is never recorded, so nothing can make it again after it is destroyed below.
  history_->AddDelete(fitted(d, 1));
  history_->Back();  // the thruster on D
  history_->Back();  // the weld
  history_->Back();  // C
  frames(1);
  ASSERT_EQ(redo().size(), 3u);
  scene().destroy(d);  // deleted with the tool gun: the thruster has nothing to go on
  frames(1);
  history_->Redo();  // C
  history_->Redo();  // the weld
  frames(1);
  EXPECT_NE(root("C"), nullptr);
  EXPECT_EQ(a->transform().parent(), b);
  history_->Redo();  // the thruster: dropped, D is gone
  EXPECT_TRUE(redo().empty());
  history_->Redo();  // nothing left: nothing happens
  frames(1);
  // The dropped thruster must not turn up loose in the scene either.
  EXPECT_EQ(scene().findObjectsOfType<SettingProbe>().size(), 0u);
}

TEST_F(RedoTest, ShiftZAndCtrlYRedoWhileZAloneTakesBack) {
  history_->AddDelete(crate("A", {0, 0, 0}, 1));
  frames(1);
  press({Key::Z});
  ASSERT_EQ(root("A"), nullptr);
  press({Key::LeftShift, Key::Z});
  ASSERT_NE(root("A"), nullptr) << "Shift+Z redoes";
  // Z is part of this chord, so without a check for Shift the same press would also undo, leaving
  // no record.
  EXPECT_EQ(records().size(), 1u) << "and does not also take back";
  press({Key::Z});
  ASSERT_EQ(root("A"), nullptr);
  press({Key::RightControl, Key::Y});
  EXPECT_NE(root("A"), nullptr) << "Ctrl+Y redoes";
}

}  // namespace bw::test
