/*
 * Builds small object hierarchies and checks the rules that hold a construction together: which
 * object answers for a hit collider, how a weld moves one group under another root, and how a
 * ragdoll and its parts are destroyed together. The tests set up tagged objects through the
 * fixture's helpers, advance the engine with frames(), and then look at parents, bodies and
 * records. The weld is called in two forms: one reports into a BackManager history, the other
 * returns a record that splitWeld takes to undo it. Destruction and the loss of a body are checked
 * after a further frame, while new parents are checked at once.
 */
#include "objects/ObjectModel.h"
#include "objects/Ragdoll.h"
#include "objects/RagdollPart.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/GameTestFixture.h"
#include "undo/BackManager.h"

namespace bw::test {

class ObjectModelTest : public GameTest {
 protected:
  ObjectModelTest() { engine_.addSystem(&physics_); }
  // The engine is handed only a pointer to physics_, and a derived class's members are destroyed
  // before its base. The system therefore has to be taken out here, while it still exists, or the
  // engine would be left holding a dangling pointer.
  ~ObjectModelTest() override { engine_.removeSystem(&physics_); }

  // The object goes on kObjectLayer because the raycasts below are masked to that layer and would
  // pass through anything else. localPos counts from the parent, and is the world position when
  // there is none.
  GameObject* object(const std::string& name, std::string_view tag, GameObject* parent = nullptr,
                     Vec3 localPos = {}) {
    GameObject* o = scene().createObject(name, parent);
    o->setTag(std::string(tag));
    o->setLayer(kObjectLayer);
    o->transform().setLocalPosition(localPos);
    return o;
  }
  Rigidbody* body(GameObject* o, float mass) {
    auto* rb = o->addComponent<Rigidbody>();
    rb->setMass(mass);
    // Without gravity the bodies stay where the test put them, so poses and velocities can be
    // compared across frames.
    rb->setUseGravity(false);
    return rb;
  }
  void box(GameObject* o) { o->addComponent<BoxCollider>(Vec3{1, 1, 1}); }

  PhysicsSystem physics_;
};

// The lookup climbs to the top of the hierarchy, not one step: C sits under B, yet the answer is
// A. A root answers with itself, and null is accepted and gives null back.
TEST_F(ObjectModelTest, RootOfAnObject) {
  GameObject* a = scene().createObject("A");
  GameObject* b = scene().createObject("B", a);
  GameObject* c = scene().createObject("C", b);
  EXPECT_EQ(GetParentObject(c), a);
  EXPECT_EQ(GetParentObject(b), a);
  EXPECT_EQ(GetParentObject(a), a);
  EXPECT_EQ(GetParentObject(nullptr), nullptr);
}

TEST_F(ObjectModelTest, MemberSetIsTheBuildableAndAttachmentTags) {
  for (std::string_view tag : {"WeldObject", "NotWeldObject", "Thruster", "HoverBall"}) EXPECT_TRUE(isMemberTag(tag));
  for (std::string_view tag : {"Ragdoll", "RagdollPart", "Player", "Untagged", ""}) EXPECT_FALSE(isMemberTag(tag));
}

// All three children hang under Root, but the hover ball is the one with a Rigidbody of its own,
// and it answers for itself. The member and the thruster have just a collider, so a hit on them
// counts as a hit on Root.
TEST_F(ObjectModelTest, HitObjectIsTheGroupRootExceptForBodiesOfTheirOwn) {
  GameObject* root = object("Root", Tags::kWeldObject, nullptr, {0, 0, 10});
  body(root, 4);
  box(root);
  GameObject* member = object("Member", Tags::kWeldObject, root, {3, 0, 0});
  box(member);
  GameObject* thruster = object("Thruster", Tags::kThruster, root, {-3, 0, 0});
  box(thruster);
  GameObject* hover = object("HoverBall", Tags::kHoverBall, root, {6, 0, 0});
  body(hover, 1);
  box(hover);
  frames(1);

  struct Case {
    float x;
    GameObject* collider;
    GameObject* hitObject;
  } cases[] = {{0, root, root}, {3, member, root}, {-3, thruster, root}, {6, hover, hover}};
  for (const Case& c : cases) {
    EXPECT_EQ(hitObjectOf(*c.collider), c.hitObject) << c.collider->name();
    auto hit = Physics::raycast(scene(), {c.x, 0, 0}, {0, 0, 1}, 100, Layers::mask(kObjectLayer));
    ASSERT_TRUE(hit) << c.collider->name();
    EXPECT_EQ(&hit->collider->gameObject(), c.collider);
    EXPECT_EQ(hit->gameObject, c.hitObject) << c.collider->name();
  }
}

TEST_F(ObjectModelTest, JoiningMovesMembersAndAttachmentsToTheOtherRootAtTheirWorldPose) {
  GameObject* a = object("A", Tags::kWeldObject, nullptr, {0, 2, 0});
  // The turn and the height of 2 make local and world poses differ. A weld that carried over local
  // positions would pass with an unturned root in the same place as B, but fails here.
  a->transform().setEulerAngles({0, 30, 0});
  body(a, 2);
  box(a);
  GameObject* a1 = object("A1", Tags::kNotWeldObject, a, {1, 0, 0});
  box(a1);
  GameObject* visual = object("Visual", "Untagged", a1, {0, 0.5f, 0});
  // Deep is tagged and sits two levels below A, so it has to come out as a direct child of B.
  // Visual, beside it, is untagged and has to stay under A1.
  GameObject* deep = object("Deep", Tags::kWeldObject, a1, {0, 1, 0});
  GameObject* thruster = object("Thruster", Tags::kThruster, a, {-1, 0, 0});
  GameObject* off = object("Off", Tags::kWeldObject, a, {0, 0, 1});
  off->setActive(false);

  GameObject* b = object("B", Tags::kWeldObject, nullptr, {5, 0, 0});
  Rigidbody* rbB = body(b, 7);
  box(b);
  GameObject* b1 = object("B1", Tags::kWeldObject, b, {0, 1, 0});
  frames(1);
  rbB->setVelocity({1, 2, 3});

  // A itself is in the list, because the former root becomes an ordinary member of B's group.
  // Poses are copied before the weld, since the transforms are the very thing it changes.
  std::vector<GameObject*> moved = {a, a1, deep, thruster};
  std::vector<Vec3> before;
  std::vector<Quat> beforeRot;
  for (GameObject* o : moved) {
    before.push_back(o->transform().position());
    beforeRot.push_back(o->transform().rotation());
  }
  const Vec3 visualBefore = visual->transform().position();

  BackManager* history = scene().createObject("History")->addComponent<BackManager>();
  ASSERT_TRUE(WeldObjects(a, b, history));
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(moved[i]->transform().parent(), b) << moved[i]->name();
    EXPECT_TRUE(near(moved[i]->transform().position(), before[i])) << moved[i]->name();
    EXPECT_LT(Quat::angle(moved[i]->transform().rotation(), beforeRot[i]), 0.01f) << moved[i]->name();
  }
  EXPECT_EQ(visual->transform().parent(), a1);  // untagged children stay with their member
  EXPECT_TRUE(near(visual->transform().position(), visualBefore));
  EXPECT_EQ(off->transform().parent(), a);  // inactive objects are not moved
  EXPECT_EQ(b1->transform().parent(), b);
  EXPECT_EQ(a->tag(), "WeldObject");

  // A's body is looked for after one more frame, so the weld is held to having removed it by then,
  // not at once.
  frames(1);
  EXPECT_EQ(a->getComponent<Rigidbody>(), nullptr);
  ASSERT_EQ(b->getComponent<Rigidbody>(), rbB);
  // The masses are not added up: a group of 2 joined to a group of 7 leaves B's body at 7, and B
  // also keeps its own velocity.
  EXPECT_FLOAT_EQ(rbB->mass(), 7);
  EXPECT_TRUE(near(rbB->velocity(), {1, 2, 3}, 0.05f));

  // The assertion stops the test on a wrong count, since history()[0] on an empty list would read
  // past its end. The same holds for the child lists below.
  ASSERT_EQ(history->history().size(), 1u);
  const BackStorage& r = history->history()[0];
  EXPECT_EQ(r.type, BackStorage::Object_Type::WeldObject);
  EXPECT_EQ(r.obj_1.get(), a);
  EXPECT_EQ(r.obj_2.get(), b);
  // A's Rigidbody is gone by now, so the mass of 2 shows that the record keeps a copy of the
  // properties and does not read them from the body.
  EXPECT_FLOAT_EQ(r.rig_prop_1.mass, 2);
  EXPECT_FLOAT_EQ(r.rig_prop_2.mass, 7);
  // Deep is missing from the list because it was A1's child. Off is in it although the weld left
  // it in place.
  ASSERT_EQ(r.childrens_1.size(), 3u);  // a's direct children before the weld, in order
  EXPECT_EQ(r.childrens_1[0].get(), a1);
  EXPECT_EQ(r.childrens_1[1].get(), thruster);
  EXPECT_EQ(r.childrens_1[2].get(), off);
  ASSERT_EQ(r.childrens_2.size(), 1u);
  EXPECT_EQ(r.childrens_2[0].get(), b1);
}

// A refused weld must turn back before it touches anything. Afterwards A still has its body, the
// hover ball is still its child and the history is empty, also when the second object is null.
TEST_F(ObjectModelTest, JoiningAnObjectWithItselfOrWithinItsOwnGroupChangesAndRecordsNothing) {
  GameObject* a = object("A", Tags::kWeldObject);
  body(a, 2);
  GameObject* hover = object("HoverBall", Tags::kHoverBall, a, {1, 0, 0});
  body(hover, 1);
  BackManager* history = scene().createObject("History")->addComponent<BackManager>();
  EXPECT_FALSE(WeldObjects(a, a, history));
  EXPECT_FALSE(WeldObjects(hover, a, history));  // would strip the group's only body
  EXPECT_FALSE(WeldObjects(a, nullptr, history));
  frames(1);
  EXPECT_TRUE(history->history().empty());
  EXPECT_NE(a->getComponent<Rigidbody>(), nullptr);
  EXPECT_EQ(hover->transform().parent(), a);
}

// The weld alone, without an undo history: what it returns is all that
// splitting it again takes, as it stood before the weld moved anything.
TEST_F(ObjectModelTest, TheWeldReturnsItsRecordTakenBeforeAnythingMovedAndTheRecordSplitsItAgain) {
  GameObject* a = object("A", Tags::kWeldObject, nullptr, {0, 2, 0});
  body(a, 2);
  box(a);
  GameObject* a1 = object("A1", Tags::kWeldObject, a, {1, 0, 0});
  box(a1);
  GameObject* b = object("B", Tags::kWeldObject, nullptr, {5, 0, 0});
  body(b, 7);
  box(b);
  GameObject* b1 = object("B1", Tags::kWeldObject, b, {0, 1, 0});
  GameObject* plain = object("Plain", "Untagged", nullptr, {9, 0, 0});
  frames(1);

  // The refusals run on the same objects as the real weld below, so one that had quietly moved or
  // stripped something would also spoil the record checked there.
  EXPECT_FALSE(WeldObjects(a, a).has_value());
  EXPECT_FALSE(WeldObjects(a, nullptr).has_value());
  EXPECT_FALSE(WeldObjects(a, plain).has_value());  // not buildable
  EXPECT_FALSE(WeldObjects(a1, a).has_value());     // one group already
  EXPECT_EQ(a1->transform().parent(), a);

  std::optional<WeldRecord> record = WeldObjects(a, b);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(a->transform().parent(), b);
  EXPECT_EQ(a1->transform().parent(), b);
  EXPECT_EQ(record->obj_1.get(), a);
  EXPECT_EQ(record->obj_2.get(), b);
  EXPECT_FLOAT_EQ(record->rig_prop_1.mass, 2);
  EXPECT_FLOAT_EQ(record->rig_prop_2.mass, 7);
  ASSERT_EQ(record->childrens_1.size(), 1u);
  EXPECT_EQ(record->childrens_1[0].get(), a1);
  // A record taken after the move would list three children here, B1, A and A1, and a split could
  // no longer tell B's own child from the newcomers.
  ASSERT_EQ(record->childrens_2.size(), 1u);  // b's children before a's group joined them
  EXPECT_EQ(record->childrens_2[0].get(), b1);
  frames(1);
  EXPECT_EQ(a->getComponent<Rigidbody>(), nullptr);

  // A has lost its body by now, so the split has to give it a new one, with the mass of 2 kept in
  // rig_prop_1. A1 is expected back under A while B1 stays with B, as the two child lists have it.
  ASSERT_TRUE(splitWeld(*record));
  frames(1);
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(a1->transform().parent(), a);
  EXPECT_EQ(b1->transform().parent(), b);
  ASSERT_NE(a->getComponent<Rigidbody>(), nullptr);
  EXPECT_FLOAT_EQ(a->getComponent<Rigidbody>()->mass(), 2);
}

TEST_F(ObjectModelTest, DestroyingARagdollRootDestroysItsDetachedParts) {
  GameObject* root = object("Ragdoll", Tags::kRagdoll);
  GameObject* torso = object("Torso", Tags::kRagdollPart, root);
  GameObject* arm = object("Arm", Tags::kRagdollPart, root);
  GameObject* bystander = object("Crate", Tags::kWeldObject);
  auto* ragdoll = root->addComponent<Ragdoll>();
  // Once the arm is detached below, this list is the one link from the ragdoll to it. Destroying
  // the hierarchy alone would take the torso and leave the arm behind.
  ragdoll->body_parts = {Ref<Rigidbody>(body(torso, 30)), Ref<Rigidbody>(body(arm, 5))};
  frames(1);
  arm->transform().setParent(nullptr);  // carried off by the gravity gun
  // A Ref tests false once its object is destroyed, whereas the raw pointers would dangle after
  // the frame.
  Ref<GameObject> armRef(arm), torsoRef(torso), crateRef(bystander);
  scene().destroy(root);
  frames(1);
  EXPECT_FALSE(torsoRef);
  EXPECT_FALSE(armRef);
  EXPECT_TRUE(crateRef);
}

// A part that goes by itself (it fell below the map's fall depth, in the
// hierarchy or carried off and left a root) takes its ragdoll and every
// other part with it: a ragdoll is always removed whole.
TEST_F(ObjectModelTest, APartThatGoesTakesItsWholeRagdoll) {
  for (bool detached : {false, true}) {
    SCOPED_TRACE(detached ? "a detached part" : "a part in the hierarchy");
    GameObject* root = object("Ragdoll", Tags::kRagdoll);
    GameObject* torso = object("Torso", Tags::kRagdollPart, root);
    // The arm hangs under the torso, so destroying it takes nothing else along through the
    // hierarchy. That the torso, leg and root go as well must come from the link between part and
    // ragdoll.
    GameObject* arm = object("Arm", Tags::kRagdollPart, torso);
    GameObject* leg = object("Leg", Tags::kRagdollPart, root);
    GameObject* bystander = object("Crate", Tags::kWeldObject);
    auto* ragdoll = root->addComponent<Ragdoll>();
    ragdoll->body_parts = {Ref<Rigidbody>(body(torso, 30)), Ref<Rigidbody>(body(arm, 5)), Ref<Rigidbody>(body(leg, 8))};
    // Each part points back to the ragdoll's root, which gives a detached leg a way to its ragdoll
    // when its transform no longer has a parent.
    for (GameObject* part : {torso, arm, leg}) part->addComponent<RagdollPart>()->parent.reset(root);
    frames(1);
    if (detached) leg->transform().setParent(nullptr);
    Ref<GameObject> rootRef(root), torsoRef(torso), armRef(arm), legRef(leg), crateRef(bystander);
    scene().destroy(detached ? leg : arm);
    frames(1);
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(torsoRef);
    EXPECT_FALSE(armRef);
    EXPECT_FALSE(legRef);
    EXPECT_TRUE(crateRef);
    // The crate outlives the ragdoll by design of the test, so it is removed here and the second
    // pass starts without leftovers.
    scene().destroy(bystander);
    frames(1);
  }
}

}  // namespace bw::test
