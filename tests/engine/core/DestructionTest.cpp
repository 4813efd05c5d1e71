// Destruction at the end of the frame when many objects go at once: every
// component is told in queue order, an object destroyed earlier in the same
// end of frame is gone for those told later, and the scene's lists keep the
// living in order.
#include <gtest/gtest.h>

#include "CoreFixture.h"

namespace bw::test {

// Records, when destroyed, how it sees an object that was queued before it.
class Witness : public Component {
  BW_COMPONENT(Witness)
 public:
  std::string label;
  // Reads as null once its object has been destroyed.
  Ref<GameObject> earlier;
  std::string earlierPath;
  uint32_t earlierId = 0;
  Ref<GameObject> alsoDestroy;  // destroyed from onDestroy
  // Puts four ways of finding the earlier object into one line, so a single comparison shows which
  // of them still reaches it. The tag is fixed: the object being looked for has to carry
  // "Earlier".
  void onDestroy() override {
    events().push_back("destroy " + label + ": ref " + (earlier ? "live" : "null") + ", path " +
                       (scene().find(earlierPath) ? "found" : "gone") + ", id " +
                       (Scene::objectById(earlierId) ? "found" : "gone") + ", tag " +
                       (scene().findWithTag("Earlier") ? "found" : "gone"));
    // Queues another object while the scene is already working through its queue.
    if (GameObject* o = alsoDestroy.get()) scene().destroy(o);
  }
};

BW_REFLECT(Witness, Component, field("label", &Witness::label))

namespace {

// Gives the object and its Probe the same name, so the recorded events can be read as object
// names.
GameObject* probed(Scene& s, const std::string& name, GameObject* parent = nullptr) {
  GameObject* o = s.createObject(name, parent);
  o->addComponent<Probe>()->label = name;
  return o;
}

// The disable and destroy calls among the recorded events.
std::vector<std::string> toldOfDestruction() {
  std::vector<std::string> out;
  // The list also holds awake, start and update calls. Searching backwards from position 0 matches
  // only at the start of the string.
  for (const std::string& e : events())
    if (e.rfind("disable ", 0) == 0 || e.rfind("destroy ", 0) == 0) out.push_back(e);
  return out;
}

std::vector<std::string> names(const std::vector<GameObject*>& list) {
  std::vector<std::string> out;
  for (GameObject* o : list) out.push_back(o->name());
  return out;
}

}  // namespace

TEST_F(CoreTest, ObjectsDestroyedTogetherAreToldInQueueOrderEachSubtreeDisabledThenDestroyed) {
  GameObject* a = probed(scene(), "a");
  GameObject* b = probed(scene(), "b");
  probed(scene(), "b1", b);
  GameObject* c = probed(scene(), "c");
  probed(scene(), "keep");
  frames(1);
  events().clear();
  // Queued in a different order than created, so the expected order can only come from the queue.
  scene().destroy(c);
  scene().destroy(a);
  scene().destroy(b);
  frames(1);
  const std::vector<std::string> told = toldOfDestruction();
  // Within b's subtree both objects are disabled before either is destroyed, the parent first each
  // time.
  EXPECT_EQ(told, (std::vector<std::string>{"disable c", "destroy c", "disable a", "destroy a", "disable b",
                                            "disable b1", "destroy b", "destroy b1"}));
  EXPECT_EQ(names(scene().roots()), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(scene().objectCount(), 1u);
}

TEST_F(CoreTest, AChildQueuedBeforeItsParentIsToldOnceAndFirst) {
  GameObject* parent = probed(scene(), "parent");
  GameObject* child = probed(scene(), "child", parent);
  probed(scene(), "sibling", parent);
  frames(1);
  events().clear();
  // The child is queued by itself and is then covered again by its parent's subtree; the second
  // time must not repeat its calls.
  scene().destroy(child);
  scene().destroy(parent);
  frames(1);
  const std::vector<std::string> told = toldOfDestruction();
  EXPECT_EQ(told, (std::vector<std::string>{"disable child", "destroy child", "disable parent", "disable sibling",
                                            "destroy parent", "destroy sibling"}));
  EXPECT_TRUE(scene().roots().empty());
  EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(CoreTest, DestroyingSomeChildrenKeepsTheRestInOrderWithTheirPaths) {
  GameObject* grid = scene().createObject("Grid");
  std::vector<GameObject*> items;
  for (int i = 0; i < 6; ++i) items.push_back(probed(scene(), "Item", grid));
  // Leaves items 1 to 5 sharing the name Item, which the index in the path below depends on.
  items[0]->setName("First");
  frames(1);
  for (int i : {1, 3, 4}) scene().destroy(items[static_cast<size_t>(i)]);
  frames(1);
  ASSERT_EQ(grid->transform().children(), (std::vector<GameObject*>{items[0], items[2], items[5]}));
  // The index counts siblings of the same name, the sibling index counts all of them. First,
  // items[2] and items[5] remain, so items[5] is the second Item, [1], but the third child, 2.
  EXPECT_EQ(scene().find("Grid/Item[1]"), items[5]);
  EXPECT_EQ(items[5]->path(), "Grid/Item[1]");
  EXPECT_EQ(items[5]->transform().siblingIndex(), 2);
}

TEST_F(CoreTest, TheLivingKeepTickingInOrderAfterManyGo) {
  std::vector<GameObject*> crates;
  for (int i = 0; i < 8; ++i) crates.push_back(probed(scene(), "crate" + std::to_string(i)));
  frames(1);
  // Takes the first, the last and two neighbours, so that gaps at each end and a wider one in the
  // middle have to close without changing the order.
  for (int i : {0, 2, 3, 7}) scene().destroy(crates[static_cast<size_t>(i)]);
  // The crates go at the end of this frame, and its events are dropped. The next frame shows the
  // survivors alone.
  frames(1);
  events().clear();
  frames(1);
  EXPECT_EQ(events(), (std::vector<std::string>{"fixed crate1", "fixed crate4", "fixed crate5", "fixed crate6",
                                                "update crate1", "update crate4", "update crate5", "update crate6"}));
}

// Each row: how the later object's onDestroy finds one destroyed before it
// in the same end of frame, by handle, path, id and tag.
TEST_F(CoreTest, AnObjectDestroyedEarlierInTheSameEndOfFrameIsGoneForThoseToldLater) {
  struct Case {
    const char* what;
    bool earlierIsChildOfKeeper;  // else a root
  };
  for (const Case& c : {Case{"a root", false}, Case{"a child of a living parent", true}}) {
    events().clear();
    GameObject* keeper = scene().createObject("Keeper");
    GameObject* earlier = scene().createObject("Early", c.earlierIsChildOfKeeper ? keeper : nullptr);
    earlier->setTag("Earlier");
    GameObject* later = scene().createObject("Late");
    auto* w = later->addComponent<Witness>();
    w->label = "late";
    w->earlier.reset(earlier);
    // Path and id are noted while the object is alive, as they are needed after it has gone.
    w->earlierPath = earlier->path();
    w->earlierId = earlier->id();
    frames(1);
    // Queued before the witness, so it is already destroyed when the witness is told.
    scene().destroy(earlier);
    scene().destroy(later);
    frames(1);
    EXPECT_EQ(events(), (std::vector<std::string>{"destroy late: ref null, path gone, id gone, tag gone"})) << c.what;
    EXPECT_EQ(keeper->transform().childCount(), 0) << c.what;
    // The next case begins with an empty scene and may use the same names again.
    scene().destroy(keeper);
    frames(1);
    EXPECT_TRUE(scene().roots().empty()) << c.what;
  }
}

TEST_F(CoreTest, AnObjectDestroyedFromOnDestroyGoesInTheSameEndOfFrame) {
  GameObject* first = scene().createObject("First");
  GameObject* second = probed(scene(), "second");
  auto* w = first->addComponent<Witness>();
  w->label = "first";
  w->alsoDestroy.reset(second);
  // A handle can be asked after the object is gone; `second` itself must not be dereferenced then.
  Ref<GameObject> secondRef(second);
  frames(1);
  events().clear();
  scene().destroy(first);
  // Called directly instead of running a frame, to show that one flush is enough for both objects.
  scene().flushDestroyed();
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(events().back(), "destroy second");
  EXPECT_TRUE(scene().roots().empty());
}

TEST_F(CoreTest, NothingGoesUnderAnObjectThatIsDestroyedButNotYetFreed) {
  GameObject* doomed = scene().createObject("Doomed");
  GameObject* mover = scene().createObject("Mover");
  // Told after `doomed` went, it tries both with `doomed` as the parent.
  static GameObject* deadParent = nullptr;
  // Static because the member functions of a local class cannot use the ordinary local variables
  // of the function around it.
  static GameObject* made = nullptr;
  static GameObject* moved = nullptr;
  static GameObject* deadChild = nullptr;
  deadParent = doomed;
  moved = mover;
  deadChild = scene().createObject("DoomedChild", doomed);
  class UnderDead : public Component {
   public:
    // Runs after `doomed` was destroyed but before its memory is freed, which is why the plain
    // pointers may still be passed. Creating under it gives a root object, and moving under it
    // changes nothing.
    void onDestroy() override {
      made = scene().createObject("Orphan", deadParent);
      moved->transform().setParent(deadParent);
      deadChild->transform().setParent(moved);  // a destroyed object stays where it is
    }
  };
  GameObject* later = scene().createObject("Later");
  later->addComponent<UnderDead>();
  frames(1);
  scene().destroy(doomed);
  // Queued second, so that its onDestroy finds `doomed` already gone.
  scene().destroy(later);
  frames(1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->transform().parent(), nullptr);
  EXPECT_EQ(mover->transform().parent(), nullptr);
  EXPECT_EQ(mover->transform().childCount(), 0);
  EXPECT_TRUE(log_.contains("destroyed"));
  // Mover never left the roots, and Orphan, made during the flush, comes after it.
  EXPECT_EQ(names(scene().roots()), (std::vector<std::string>{"Mover", "Orphan"}));
}

TEST_F(CoreTest, AnObjectMadeUnderOneBeingDestroyedGoesWithIt) {
  GameObject* burning = scene().createObject("Burning");
  class SmokeOnDisable : public Component {
   public:
    // Adds a child while the subtree is already being taken down, so the new object must be picked
    // up by the same destruction.
    void onDisable() override {
      GameObject* smoke = scene().createObject("Smoke", &gameObject());
      smoke->addComponent<Probe>()->label = "smoke";
    }
  };
  burning->addComponent<SmokeOnDisable>();
  frames(1);
  events().clear();
  scene().destroy(burning);
  frames(1);
  // Burning itself leaves no entry because its component records nothing. Smoke gets both calls
  // although it did not exist when the destruction began.
  EXPECT_EQ(toldOfDestruction(), (std::vector<std::string>{"disable smoke", "destroy smoke"}));
  EXPECT_TRUE(scene().roots().empty());
  EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(CoreTest, UnloadingTellsEveryComponentOnceIncludingObjectsSpawnedOnTheWayOut) {
  auto unloading = std::make_unique<Scene>("Unloading", 7);
  GameObject* spawner = unloading->createObject("Spawner");
  // Odd numbers go under Spawner and even ones become roots, 25 of each, so both kinds are
  // covered.
  for (int i = 0; i < 50; ++i) probed(*unloading, "p" + std::to_string(i), i % 2 ? spawner : nullptr);
  class SpawnOnDestroy : public Component {
   public:
    // Creates a new root object while the scene is being torn down.
    void onDestroy() override { scene().createObject("Debris")->addComponent<Probe>()->label = "debris"; }
  };
  spawner->addComponent<SpawnOnDestroy>();
  // The engine was never given this scene, so it is updated by hand.
  unloading->runUpdate();
  events().clear();
  // Destroying the Scene makes the calls. The events list is static and outlives it, so the
  // results can be read afterwards.
  unloading.reset();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(countEvents("disable p" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(countEvents("destroy p" + std::to_string(i)), 1u) << i;
  }
  // Even an object made during the unloading must be told of its end, and only once.
  EXPECT_EQ(countEvents("destroy debris"), 1u);
}

}  // namespace bw::test
