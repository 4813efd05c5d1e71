#pragma once
// A scene: the objects of one map or menu, their frame phases, routines and
// deferred destruction. Systems such as physics and rendering keep their
// per-scene state as extensions (see SceneExtension).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/BlockPool.h"
#include "engine/scene/GameObject.h"

namespace bw {

// Per-scene state of a system (the physics world, the render lists, the UI
// canvases). Created on first use, destroyed with the scene after every
// object is gone. Told about hierarchy changes as they happen.
class Time;

class SceneExtension {
 public:
  virtual ~SceneExtension() = default;
  // `obj` moved from `oldParent` to its current parent.
  virtual void onParentChanged(GameObject& /*obj*/, GameObject* /*oldParent*/) {}
};

class Scene {
 public:
  explicit Scene(std::string name = "Untitled", int buildIndex = -1);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  // The template store's holder scene: objects in it never run.
  bool holdsTemplates() const { return holdsTemplates_; }
  void setHoldsTemplates(bool holds) { holdsTemplates_ = holds; }
  // The scene itself is going (its destructor runs): its objects are being
  // destroyed for good and it will run no frame again.
  bool isEnding() const { return ending_; }
  // The clock the scene runs by, given by the scene manager as it makes the
  // scene; not owned. Without one (a scene standing alone) time stands at zero.
  const Time* clock() const { return clock_; }
  void setClock(const Time* clock) { clock_ = clock; }
  // The height (metres) below which simulated bodies leave the scene: what
  // fell off the map. A map sets it with the scene file's "fall_depth".
  static constexpr float kDefaultFallDepth = -200.0f;
  float fallDepth() const { return fallDepth_; }
  void setFallDepth(float y) { fallDepth_ = y; }

  // A new active object; a root unless `parent` is given (local pose identity).
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Copies `original` (from any scene or the template store) with its whole
  // hierarchy and every component's reflected fields; references inside the
  // copied hierarchy point to the copies. The copy is named "<name>(Clone)";
  // awake runs before this returns.
  GameObject* instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  // Keeps the original's local pose (UI templates).
  GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
  // Queued to the end of the frame (or after `delaySeconds` of scaled time).
  // There the queued objects are told in queue order, each subtree's
  // onDisable calls before its onDestroy calls, and their handles turn false;
  // then one pass takes them all out of the roots, children and tick lists.
  // While later ones are told, an earlier one is no longer found by path, tag
  // or id, though roots() and children() may still list it.
  void destroy(GameObject* obj, float delaySeconds = 0);
  void destroy(Component* comp);

  // While a batch is open, added components are not created; closing the
  // outermost batch creates (awake, onEnable) everything added meanwhile in
  // hierarchy order. Loaders and cloning use it so that fields and
  // references are set before any awake.
  void beginBatch() { ++batchDepth_; }
  void endBatch();

  const std::vector<GameObject*>& roots() const { return roots_; }
  // "A/B/C", with "[k]" after a name for its k-th sibling of that name.
  GameObject* find(std::string_view path) const;
  // Active objects with `tag`, in creation order.
  std::vector<GameObject*> findObjectsWithTag(std::string_view tag) const;
  GameObject* findWithTag(std::string_view tag) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* r : roots_) {
      auto part = r->getComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    auto all = findObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  // Every object, depth first in hierarchy order.
  void forEachObject(const std::function<void(GameObject&)>& fn) const;
  size_t objectCount() const { return objects_.size() - freedSlots_; }
  // Bumped whenever roots or children are added, removed or reordered;
  // systems that keep objects in hierarchy order compare it.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  // Any live object of any scene (or the template store) by id.
  static GameObject* objectById(uint32_t id);

  // A scene has a handful of extensions, asked for on every component that
  // joins a system: a look along them beats hashing the type's name.
  template <class T>
  T& extension() {
    if (ExtensionSlot* slot = findSlot(typeid(T)); slot && slot->ext) return static_cast<T&>(*slot->ext);
    // Made before its slot is looked for again: its constructor may make
    // other extensions, which moves the slots.
    auto made = std::make_unique<T>(*this);
    T& ext = *made;
    if (ExtensionSlot* slot = findSlot(typeid(T)))
      slot->ext = std::move(made);
    else
      extensions_.push_back(ExtensionSlot{std::type_index(typeid(T)), std::move(made)});
    return ext;
  }
  template <class T>
  T* findExtension() const {
    const ExtensionSlot* slot = findSlot(typeid(T));
    return slot ? static_cast<T*>(slot->ext.get()) : nullptr;
  }

  // ---- frame phases, called by the engine's loop ----
  void runStarts();
  void runFixedUpdate();
  void runUpdate();
  void runRoutines();
  void runLateUpdate();
  void flushDestroyed();
  // Destroys every object now (scene unload), telling every component.
  void destroyAll();

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct RunningRoutine {
    Ref<Component> owner;
    Routine routine;
    double resumeAt = 0;
    uint64_t suspendedFrame = 0;
  };
  struct DelayedCall {
    Ref<Component> owner;
    std::string operation;
    double at;
  };
  struct DelayedDestroy {
    Ref<GameObject> target;
    double at;
  };
  enum Phase { kUpdate, kFixedUpdate, kLateUpdate, kPhaseCount };

  GameObject* makeObject(std::string name, GameObject* parent);
  // This scene's object of that id, destroyed or not, until it is freed.
  GameObject* ownObject(uint32_t id) const;
  // Frees the objects that are no longer alive: those in `gone`, or, when
  // they are many, every one found in a pass.
  void freeObjects(const std::vector<GameObject*>& gone);
  double now() const;           // scaled game time, seconds
  uint64_t frameNumber() const;
  // Brings every component of `obj` (or of its whole subtree) in line with
  // its active and enabled flags: awake, onEnable or onDisable as needed.
  void syncObject(GameObject& obj);
  void syncTree(GameObject& obj);
  void syncComponent(Component& c);
  void componentAdded(Component& c);
  void addRoot(GameObject* obj);
  void removeRoot(GameObject* obj);
  void stopRoutinesOf(const Component& c);
  // Drops the delayed calls of `c`, only those of `operation` when one is
  // named, also any already due in the routine phase under way.
  void cancelDelayedCalls(const Component& c, std::optional<std::string_view> operation);
  void compactLists();
  // Tells every component below `obj` and turns its handles false; the
  // objects stay in the scene's lists until sweepDestroyed. Adds them to `gone`.
  void destroyNow(GameObject& obj, std::vector<GameObject*>& gone);
  static void markDestroying(GameObject& obj);
  // `obj` and its descendants not yet destroyed, depth first.
  static void collectLiving(GameObject& obj, std::vector<GameObject*>& out);
  // Takes the destroyed objects out of the roots, their parents' children
  // and the tick lists in one pass, tells the systems and frees them.
  void sweepDestroyed(const std::vector<GameObject*>& tops, const std::vector<GameObject*>& gone);
  void destroyComponentNow(Component& c);
  void notifyParentChanged(GameObject& obj, GameObject* oldParent);
  void startRoutine(Component& owner, Routine routine);
  void scheduleRoutine(RunningRoutine& r);
  void runPhase(Phase phase);
  struct CloneWork;
  GameObject* cloneTree(const GameObject& original, std::string name, GameObject* parent, CloneWork& work);

  std::string name_;
  int buildIndex_;
  bool holdsTemplates_ = false;
  bool ending_ = false;
  const Time* clock_ = nullptr;
  float fallDepth_ = kDefaultFallDepth;
  int batchDepth_ = 0;
  uint64_t hierarchyVersion_ = 0;
  // Ids of the objects that gained components during a batch (an id, not a
  // Ref: a clone's objects need no reference token for it).
  std::vector<uint32_t> batchPending_;
  // Every object by id, which is creation order: ids only grow, so a new
  // object goes at the end. A freed object leaves its slot empty until the
  // empty slots are as many as the filled ones; then one pass closes them.
  struct FreeObject {
    void operator()(GameObject* obj) const;  // gives its storage back to its scene's pool
  };
  struct ObjectSlot {
    uint32_t id;
    std::unique_ptr<GameObject, FreeObject> object;  // null once freed
  };
  BlockPool<GameObject> objectStore_;  // outlives objects_
  std::vector<ObjectSlot> objects_;
  size_t freedSlots_ = 0;
  // What the last clone used (its map of copies, its field contexts), kept
  // for the next one; an instantiate inside another makes its own.
  std::unique_ptr<CloneWork> spareCloneWork_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> phaseLists_[kPhaseCount];
  std::vector<Component*> pendingStart_;
  std::vector<std::unique_ptr<RunningRoutine>> routines_;
  std::vector<DelayedCall> delayedCalls_;
  std::vector<DelayedCall> dueCalls_;  // being made in the routine phase; a cancelled one is emptied
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  struct ExtensionSlot {
    std::type_index type;
    std::unique_ptr<SceneExtension> ext;
  };
  const ExtensionSlot* findSlot(std::type_index type) const {
    for (const ExtensionSlot& slot : extensions_)
      if (slot.type == type) return &slot;
    return nullptr;
  }
  ExtensionSlot* findSlot(std::type_index type) {
    return const_cast<ExtensionSlot*>(std::as_const(*this).findSlot(type));
  }
  std::vector<ExtensionSlot> extensions_;  // one a type, in creation order
};

}  // namespace bw
