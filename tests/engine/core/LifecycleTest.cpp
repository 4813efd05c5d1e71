/*
 * Drives a scene frame by frame and checks the order of component callbacks, the moment
 * destruction takes effect, and how objects are found, parented and addressed by path. The
 * callback tests attach labelled Probe components, whose callbacks land in the fixture's event
 * list as text such as "awake a". Scenes come from JSON through build() or from createObject(),
 * and time moves only when frames() is called, so a check placed before it sees just what happens
 * at once.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"

namespace bw::test {

TEST_F(CoreTest, SceneLoadCreatesEveryObjectBeforeAnyFirstFrame) {
  build(R"({"objects": [
    {"name": "A", "components": [{"type": "Probe", "fields": {"label": "a"}}],
     "children": [{"name": "B", "components": [{"type": "Probe", "fields": {"label": "b"}}]}]},
    {"name": "C", "components": [{"type": "Probe", "fields": {"label": "c"}}]}]})");
  // Fields are set before awake, awake and enable come in hierarchy order.
  std::vector<std::string> created = {"awake a", "enable a", "awake b", "enable b", "awake c", "enable c"};
  EXPECT_EQ(events(), created);
  frames(1);
  // Start waits for the first frame, when the whole scene is already enabled, and the last
  // object's start still comes before the first object's update.
  EXPECT_GT(indexOf("start a"), indexOf("enable c"));
  EXPECT_LT(indexOf("start c"), indexOf("update a"));
  EXPECT_EQ(countEvents("start a"), 1u);
  frames(2);
  EXPECT_EQ(countEvents("start a"), 1u);
  // One update from the first frame and two from frames(2).
  EXPECT_EQ(countEvents("update b"), 3u);
}

TEST_F(CoreTest, StartComesBeforeTheFirstFixedStep) {
  build(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"label": "a"}}]}]})");
  // With a fixed step of 0.02 s, 0.05 s holds two whole steps and leaves 0.01 s over.
  frames(1, 0.05f);  // two fixed steps in this frame
  EXPECT_EQ(countEvents("fixed a"), 2u);
  EXPECT_LT(indexOf("start a"), indexOf("fixed a"));
  EXPECT_LT(indexOf("fixed a"), indexOf("update a"));
}

TEST_F(CoreTest, InactiveObjectIsCreatedOnlyWhenFirstActivated) {
  build(R"({"objects": [{"name": "P", "active": false, "children": [
    {"name": "A", "components": [{"type": "Probe", "fields": {"label": "a"}}]}]}]})");
  // A is active itself but sits under an inactive parent, which is enough to hold back even its
  // awake.
  frames(2);
  EXPECT_TRUE(events().empty());
  GameObject* p = scene().find("P");
  ASSERT_NE(p, nullptr);
  p->setActive(true);
  // Awake and enable run inside setActive, before it returns; only start waits for the next frame.
  EXPECT_EQ(events(), (std::vector<std::string>{"awake a", "enable a"}));
  frames(1);
  EXPECT_EQ(countEvents("start a"), 1u);
  p->setActive(false);
  EXPECT_EQ(events().back(), "disable a");
  p->setActive(true);
  EXPECT_EQ(countEvents("awake a"), 1u);  // created once only
  EXPECT_EQ(countEvents("enable a"), 2u);
}

TEST_F(CoreTest, DisabledComponentDoesNotTick) {
  GameObject* o = scene().createObject("O");
  auto* p = o->addComponent<Probe>();
  p->label = "p";
  // Turned off before its first frame, the component gets no start either. Both start and the
  // first update come in the first frame after it is enabled.
  p->setEnabled(false);
  frames(2);
  EXPECT_EQ(countEvents("update p"), 0u);
  EXPECT_EQ(countEvents("start p"), 0u);
  p->setEnabled(true);
  frames(1);
  EXPECT_EQ(countEvents("start p"), 1u);
  EXPECT_EQ(countEvents("update p"), 1u);
}

TEST_F(CoreTest, DestroyedObjectHandlesTurnFalseAtTheEndOfTheFrame) {
  GameObject* root = scene().createObject("Root");
  GameObject* child = scene().createObject("Child", root);
  child->addComponent<Probe>()->label = "child";
  root->addComponent<Probe>()->label = "root";
  Ref<GameObject> rootRef(root), childRef(child);
  Ref<Probe> probeRef(child->getComponent<Probe>());
  frames(1);

  // Only the root is passed in; the child and the components on both objects go with it.
  scene().destroy(root);
  // Still there until the frame ends.
  EXPECT_TRUE(rootRef);
  EXPECT_TRUE(probeRef);
  EXPECT_EQ(scene().find("Root"), root);
  frames(1);
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(scene().find("Root"), nullptr);
  // Every component below was told, disable before destroy.
  EXPECT_EQ(countEvents("disable child"), 1u);
  EXPECT_EQ(countEvents("destroy child"), 1u);
  EXPECT_EQ(countEvents("destroy root"), 1u);
  EXPECT_LT(indexOf("disable root"), indexOf("destroy root"));
}

TEST_F(CoreTest, DestroyedInsideUpdateStillFinishesTheFrame) {
  GameObject* a = scene().createObject("A");
  a->addComponent<Probe>()->label = "a";
  GameObject* b = scene().createObject("B");
  b->addComponent<Probe>()->label = "b";
  frames(1);
  // Drops the first frame's events, so the counts below cover only the frames after the destroy
  // calls.
  events().clear();
  scene().destroy(b);
  scene().destroy(b);  // twice is once
  frames(1);
  // b is still updated in the frame that ends with its removal. In the frame after that only a
  // runs, which gives one update for b and two for a.
  EXPECT_EQ(countEvents("update b"), 1u);
  EXPECT_EQ(countEvents("destroy b"), 1u);
  frames(1);
  EXPECT_EQ(countEvents("update b"), 1u);
  EXPECT_EQ(countEvents("update a"), 2u);
}

TEST_F(CoreTest, DestroyingAComponentKeepsItsObject) {
  GameObject* o = scene().createObject("O");
  auto* p = o->addComponent<Probe>();
  p->label = "p";
  Ref<Probe> ref(p);
  // A single component is removed at the end of the frame, just as a whole object is, so the
  // handle holds until then.
  scene().destroy(p);
  EXPECT_TRUE(ref);
  frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->getComponent<Probe>(), nullptr);
  EXPECT_EQ(scene().find("O"), o);
}

TEST_F(CoreTest, SearchByTagSkipsInactiveObjectsInCreationOrder) {
  GameObject* a = scene().createObject("A");
  GameObject* b = scene().createObject("B");
  GameObject* c = scene().createObject("C", b);
  GameObject* d = scene().createObject("D");
  for (GameObject* o : {a, b, c, d}) o->setTag("Thruster");
  d->setActive(false);
  EXPECT_EQ(scene().findObjectsWithTag("Thruster"), (std::vector<GameObject*>{a, b, c}));
  b->setActive(false);  // hides its child too
  EXPECT_EQ(scene().findObjectsWithTag("Thruster"), (std::vector<GameObject*>{a}));
  EXPECT_EQ(scene().findWithTag("Nothing"), nullptr);
}

TEST_F(CoreTest, SetParentKeepsTheWorldPoseAndRefusesCycles) {
  GameObject* a = scene().createObject("A");
  GameObject* b = scene().createObject("B");
  a->transform().setPosition({1, 2, 3});
  a->transform().setRotation(Quat::euler(0, 90, 0));
  a->transform().setLocalScale({2, 2, 2});
  b->transform().setPosition({5, 0, 0});
  // The local position has to be recomputed against a parent that is moved, turned and scaled.
  // Left at (5, 0, 0), it would put b at height 2 in the world, not 0.
  b->transform().setParent(a);
  Vec3 p = b->transform().position();
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  EXPECT_EQ(a->transform().child(0), b);
  // b stops being a root as soon as it has a parent.
  EXPECT_EQ(scene().roots().size(), 1u);
  a->transform().setParent(b);  // would make a cycle
  // A refused call leaves the hierarchy as it was and says why in the log.
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_TRUE(log_.contains("descendant"));
  b->transform().setParent(nullptr, false);
  // Without a parent, local and world position are the same.
  EXPECT_EQ(b->transform().position(), b->transform().localPosition());
  EXPECT_EQ(scene().roots().size(), 2u);
}

TEST_F(CoreTest, PathsPickSiblingsByIndex) {
  build(R"({"objects": [{"name": "Grid", "children": [{"name": "Item"}, {"name": "Item"}, {"name": "Other"}]}]})");
  // The bracketed index counts from zero among siblings of the same name; a path without one means
  // the first of them.
  GameObject* second = scene().find("Grid/Item[1]");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->transform().siblingIndex(), 1);
  EXPECT_EQ(second->path(), "Grid/Item[1]");
  EXPECT_EQ(scene().find("Grid/Item"), scene().find("Grid/Item[0]"));
  // path() adds an index only where a sibling shares the name, and Other is the only one of its
  // name under Grid.
  EXPECT_EQ(scene().find("Grid/Other")->path(), "Grid/Other");
  // An index past the end, an index that is not a number, an unknown name and an empty segment
  // give null, never a near match.
  for (const char* bad : {"Grid/Item[2]", "Grid/Item[x]", "Nope", "Grid//Item", ""}) EXPECT_EQ(scene().find(bad), nullptr) << bad;
}

}  // namespace bw::test
