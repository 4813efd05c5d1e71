#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace bw {

GameObject* findChildByPathSegment(const std::vector<GameObject*>& candidates, std::string_view seg);

namespace {
// Every scene in being (the maps, the template store's), for finding an
// object by id wherever it lives.
std::vector<const Scene*>& scenesInBeing() {
  static std::vector<const Scene*> scenes;
  return scenes;
}

// The slot of object `id` among `slots`, which are sorted by id; their end
// if none. The objects asked for most are the newest (a clone's, as its
// components wake), so the search gallops from the end before it halves.
template <class Slots>
auto slotOf(Slots& slots, uint32_t id) {
  size_t hi = slots.size(), lo = hi;  // the slot, if any, is in [lo, hi)
  for (size_t step = 1; hi > 0; step *= 2) {
    lo = hi > step ? hi - step : 0;
    if (slots[lo].id <= id) break;
    hi = lo;
  }
  auto first = slots.begin() + lo, last = slots.begin() + hi;
  auto it = std::lower_bound(first, last, id, [](const auto& slot, uint32_t v) { return slot.id < v; });
  return it != last && it->id == id ? it : slots.end();
}
}  // namespace

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {
  scenesInBeing().push_back(this);
}

Scene::~Scene() {
  ending_ = true;
  destroyAll();
  // Systems' state goes after every object that used it, newest first.
  for (size_t i = extensions_.size(); i-- > 0;) extensions_[i].ext.reset();
  extensions_.clear();
  std::erase(scenesInBeing(), this);
}

// While no clock is set, time and frame number stay 0, so a positive delay never runs out and no
// suspended routine becomes ready.
double Scene::now() const { return clock_ ? clock_->time() : 0.0; }

uint64_t Scene::frameNumber() const { return clock_ ? clock_->frameCount() : 0; }

// ---- objects ----------------------------------------------------------------

void Scene::FreeObject::operator()(GameObject* obj) const { obj->scene().objectStore_.destroy(obj); }

GameObject* Scene::makeObject(std::string name, GameObject* parent) {
  std::unique_ptr<GameObject, FreeObject> obj(objectStore_.make(*this, std::move(name)));
  GameObject* raw = obj.get();
  objects_.push_back(ObjectSlot{raw->id(), std::move(obj)});
  if (parent && !parent->liveness().alive()) {
    Log::warning("\"" + raw->name() + "\" cannot go under a destroyed object; it is made a root");
    parent = nullptr;
  }
  ++hierarchyVersion_;
  if (parent && &parent->scene() == this) {
    raw->transform_.parent_ = parent;
    parent->transform_.children_.push_back(raw);
    raw->transform_.markDirty();
  } else {
    roots_.push_back(raw);
  }
  return raw;
}

GameObject* Scene::ownObject(uint32_t id) const {
  auto it = slotOf(objects_, id);
  return it != objects_.end() ? it->object.get() : nullptr;
}

GameObject* Scene::objectById(uint32_t id) {
  for (const Scene* scene : scenesInBeing())
    if (GameObject* obj = scene->ownObject(id))
      // An object destroyed earlier in this end of frame is gone, though not yet freed.
      return obj->liveness_.alive() ? obj : nullptr;
  return nullptr;
}

void Scene::freeObjects(const std::vector<GameObject*>& gone) {
  auto freeSlot = [this](ObjectSlot& slot) {
    slot.object.reset();
    ++freedSlots_;
  };
  // Many at once (an unload, a big delete): one pass over every object beats
  // a search for each.
  if (gone.size() * 8 >= objectCount()) {
    // By index: the destructors of a freed object's components run here,
    // and whatever they make must not move the list under a loop over it.
    for (size_t i = 0; i < objects_.size(); ++i)
      if (const GameObject* o = objects_[i].object.get(); o && !o->liveness_.alive()) freeSlot(objects_[i]);
  } else {
    for (GameObject* o : gone)
      if (auto it = slotOf(objects_, o->id()); it != objects_.end() && it->object) freeSlot(*it);
  }
  if (freedSlots_ * 2 >= objects_.size()) {
    std::erase_if(objects_, [](const ObjectSlot& slot) { return !slot.object; });
    freedSlots_ = 0;
  }
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
  GameObject* obj = makeObject(std::move(name), parent);
  if (parent) notifyParentChanged(*obj, nullptr);
  return obj;
}

void Scene::addRoot(GameObject* obj) {
  roots_.push_back(obj);
  ++hierarchyVersion_;
}

void Scene::removeRoot(GameObject* obj) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), obj), roots_.end());
  ++hierarchyVersion_;
}

// Splits off the first segment: "a/b/c" looks for "a" among the roots and hands "b/c" to that
// root's transform. Without a slash the whole path is the root's segment.
GameObject* Scene::find(std::string_view path) const {
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  GameObject* root = findChildByPathSegment(roots_, path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->transform().find(path.substr(slash + 1));
}

std::vector<GameObject*> Scene::findObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const ObjectSlot& slot : objects_)
    if (const GameObject* obj = slot.object.get();
        obj && obj->tag_ == tag && obj->liveness_.alive() && obj->activeInHierarchy())
      out.push_back(slot.object.get());
  return out;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  for (const ObjectSlot& slot : objects_)
    if (const GameObject* obj = slot.object.get();
        obj && obj->tag_ == tag && obj->liveness_.alive() && obj->activeInHierarchy())
      return slot.object.get();
  return nullptr;
}

void Scene::forEachObject(const std::function<void(GameObject&)>& fn) const {
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    if (!o.liveness_.alive()) return;  // destroyed earlier in this end of frame
    fn(o);
    // The child list is copied because fn may create or reparent objects, which would invalidate
    // an iterator into the real one.
    for (GameObject* c : std::vector<GameObject*>(o.transform().children())) walk(*c);
  };
  for (GameObject* r : std::vector<GameObject*>(roots_)) walk(*r);
}

void Scene::notifyParentChanged(GameObject& obj, GameObject* oldParent) {
  // By index: an extension may make another while it is told.
  for (size_t i = 0; i < extensions_.size(); ++i)
    if (SceneExtension* ext = extensions_[i].ext.get()) ext->onParentChanged(obj, oldParent);
}

// ---- component lifecycle ----------------------------------------------------

void Scene::componentAdded(Component& c) {
  if (batchDepth_ > 0) {
    const uint32_t owner = c.gameObject().id();
    if (batchPending_.empty() || batchPending_.back() != owner) batchPending_.push_back(owner);
    return;
  }
  syncComponent(c);
}

void Scene::endBatch() {
  if (batchDepth_ == 0) return;
  if (--batchDepth_ > 0) return;
  auto pending = std::move(batchPending_);
  batchPending_.clear();
  for (uint32_t id : pending)
    if (GameObject* obj = ownObject(id); obj && obj->liveness_.alive()) syncObject(*obj);
  // The buffer serves the next batch: a load makes one a root.
  if (batchPending_.empty()) {
    pending.clear();
    batchPending_.swap(pending);
  }
}

// Brings a component in line with its object's state, and can be called repeatedly: awake runs
// once, and onEnable and onDisable run only when live_ changes. Each flag is set before its
// callback, so a nested call from inside the callback does not run it again.
void Scene::syncComponent(Component& c) {
  if (holdsTemplates_ || c.destroyed_ || batchDepth_ > 0) return;
  GameObject& obj = c.gameObject();
  bool active = obj.activeInHierarchy() && !obj.destroying_;
  if (active && !c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  bool shouldLive = active && c.enabled_ && c.awoken_ && !c.destroyed_;
  if (shouldLive && !c.live_) {
    c.live_ = true;
    c.onEnable();
    if (!c.live_) return;  // disabled itself
    // Switching off and on before the next runStarts can list a component twice; runStarts checks
    // started_ and calls start once.
    if (!c.started_) pendingStart_.push_back(&c);
    const TypeInfo& t = c.type();
    // A component that was switched off may still sit in a tick list until compactLists runs.
    // inPhase_ records that, so switching it on again does not make it tick twice per phase.
    bool wants[kPhaseCount] = {t.hasUpdate, t.hasFixedUpdate, t.hasLateUpdate};
    for (int p = 0; p < kPhaseCount; ++p)
      if (wants[p] && !c.inPhase_[p]) {
        c.inPhase_[p] = true;
        phaseLists_[p].push_back(&c);
      }
  } else if (!shouldLive && c.live_) {
    // The tick lists are left alone here because runPhase may be walking one; it skips components
    // that are not live and compacts afterwards.
    c.live_ = false;
    c.onDisable();
  }
  // Disabling just the component leaves its routines running; they stop when the object is
  // inactive or being destroyed.
  if (!active) stopRoutinesOf(c);
}

void Scene::syncObject(GameObject& obj) {
  // Index loop: a component's awake may add components to its own object.
  for (size_t i = 0; i < obj.components_.size(); ++i) syncComponent(*obj.components_[i]);
}

void Scene::syncTree(GameObject& obj) {
  syncObject(obj);
  for (GameObject* c : std::vector<GameObject*>(obj.transform().children())) syncTree(*c);
}

// ---- cloning ----------------------------------------------------------------

// What cloning one tree needs beside the tree: the originals' ids next to
// their copies, and the contexts of the fields that take the way through
// write and read. The scene keeps one between clones, so a clone makes none
// of it afresh.
struct Scene::CloneWork {
  std::vector<std::pair<uint32_t, GameObject*>> copies;  // sorted by id once the tree is cloned
  WriteContext write;
  ReadContext read;
  // The log lines' place, named only for a field that takes the long way.
  const GameObject* current = nullptr;
  const GameObject* named = nullptr;

  CloneWork() {
    write.forDump = false;
    // References into the original tree go to the copies, others stay.
    read.resolve = [this](const json& ref) -> GameObject* {
      if (!ref.is_number_unsigned() && !ref.is_number_integer()) return nullptr;
      const uint32_t id = ref.get<uint32_t>();
      GameObject* copy = copyOf(id);
      return copy ? copy : Scene::objectById(id);
    };
  }
  CloneWork(const CloneWork&) = delete;  // `read` resolves through this one

  void start() {
    copies.clear();
    current = named = nullptr;
  }

  GameObject* copyOf(uint32_t id) const {
    auto it = std::lower_bound(copies.begin(), copies.end(), id, [](const auto& e, uint32_t v) { return e.first < v; });
    return it != copies.end() && it->first == id ? it->second : nullptr;
  }

  void nameThePlace() {
    if (named == current) return;
    named = current;
    read.where.assign("clone of \"").append(current->name()).append("\"");
  }

  // Plain values are assigned; the rest (and a plain value that cannot be)
  // go through write and read, which remap references.
  void copyFields(const Component& from, Component& to) {
    for (const FieldInfo* f : from.type().clonedFields()) {
      try {
        if (f->copy && f->copy(to, from)) continue;
        nameThePlace();
        f->read(to, f->write(from, write), read);
      } catch (const std::exception& e) {
        nameThePlace();
        read.warn(from.type().name + "." + f->name + ": " + e.what());
      }
    }
  }

  void copyFields(const GameObject& original) {
    GameObject* copy = copyOf(original.id());
    current = &original;
    size_t k = 0;
    for (auto& c : original.components()) {
      if (c->isDestroyed() || !c->type().create) continue;
      copyFields(*c, *copy->components()[k++]);
    }
    for (GameObject* child : original.transform().children())
      if (!child->isDestroying()) copyFields(*child);
  }
};

GameObject* Scene::cloneTree(const GameObject& original, std::string name, GameObject* parent, CloneWork& work) {
  GameObject* copy = makeObject(std::move(name), parent);
  copy->tag_ = original.tag_;
  copy->layer_ = original.layer_;
  copy->activeSelf_ = original.activeSelf_;
  // No fresh stamp for the pose: the transform is new, nothing has read it,
  // and making it (under its parent) has stamped it already.
  copy->transform_.localPosition_ = original.transform_.localPosition_;
  copy->transform_.localRotation_ = original.transform_.localRotation_;
  copy->transform_.localScale_ = original.transform_.localScale_;
  work.copies.emplace_back(original.id(), copy);
  copy->components_.reserve(original.components_.size());
  for (auto& c : original.components_) {
    if (c->destroyed_) continue;
    if (!c->type().create) {
      Log::warning("clone of \"" + original.name() + "\": component " + c->type().name + " cannot be copied");
      continue;
    }
    auto fresh = c->type().create();
    fresh->enabled_ = c->enabled_;
    copy->attach(std::move(fresh));
  }
  copy->transform_.children_.reserve(original.transform_.children_.size());
  for (GameObject* child : original.transform_.children_)
    if (!child->destroying_) cloneTree(*child, child->name(), copy, work);
  return copy;
}

GameObject* Scene::instantiate(const GameObject& original, GameObject* parent) {
  if (holdsTemplates_ && &original.scene() != this) {
    Log::warning("instantiate into the template store refused");
    return nullptr;
  }
  // A clone made while another is being made (by a field's setter) brings its own.
  std::unique_ptr<CloneWork> work = spareCloneWork_ ? std::move(spareCloneWork_) : std::make_unique<CloneWork>();
  work->start();
  beginBatch();
  std::string name;
  name.reserve(original.name().size() + 7);
  name.append(original.name()).append("(Clone)");
  GameObject* copy = cloneTree(original, std::move(name), parent, *work);
  // Usually sorted already: a template's objects are made depth first.
  auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(work->copies.begin(), work->copies.end(), byId))
    std::sort(work->copies.begin(), work->copies.end(), byId);
  work->copyFields(original);
  if (parent) notifyParentChanged(*copy, nullptr);
  // Handed back before the components wake: their awake may clone too.
  spareCloneWork_ = std::move(work);
  endBatch();
  return copy;
}

GameObject* Scene::instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
  // This outer batch keeps the one inside the other instantiate from ending first (depth 2 falls
  // to 1), so awake already sees the requested position and rotation.
  beginBatch();
  GameObject* copy = instantiate(original, parent);
  if (copy) copy->transform().setPositionAndRotation(position, rotation);
  endBatch();
  return copy;
}

// ---- destruction ------------------------------------------------------------

void Scene::destroy(GameObject* obj, float delaySeconds) {
  if (!obj || &obj->scene() != this) return;
  if (delaySeconds > 0.0f) {
    // Held weakly, so a target that goes earlier by another route is simply dropped when the list
    // is next filtered.
    delayedDestroys_.push_back({Ref<GameObject>(obj), now() + delaySeconds});
    return;
  }
  if (obj->destroying_) return;
  // The whole subtree is marked at once, so a later destroy() of a child returns early. Components
  // are not switched off here; that happens in destroyNow.
  markDestroying(*obj);
  destroyQueue_.push_back(Ref<GameObject>(obj));
}

void Scene::markDestroying(GameObject& obj) {
  obj.destroying_ = true;
  for (GameObject* c : obj.transform_.children_) markDestroying(*c);
}

void Scene::collectLiving(GameObject& obj, std::vector<GameObject*>& out) {
  if (!obj.liveness_.alive()) return;  // a child destroyed before its parent in this end of frame
  out.push_back(&obj);
  for (GameObject* c : obj.transform_.children_) collectLiving(*c, out);
}

void Scene::destroy(Component* comp) {
  if (!comp || comp->destroyQueued_) return;
  comp->destroyQueued_ = true;
  componentDestroyQueue_.push_back(Ref<Component>(comp));
}

// A component that never woke gets no onDestroy. Routines are stopped last, which also catches
// those started from the callbacks.
void Scene::destroyComponentNow(Component& c) {
  if (c.live_) {
    c.live_ = false;
    c.onDisable();
  }
  if (c.awoken_) c.onDestroy();
  c.destroyed_ = true;
  stopRoutinesOf(c);
}

void Scene::destroyNow(GameObject& obj, std::vector<GameObject*>& gone) {
  // `gone` collects objects over several calls; first and end bound the part added by this tree.
  // Every live component in it gets onDisable before the first onDestroy runs.
  const size_t first = gone.size();
  collectLiving(obj, gone);
  const size_t end = gone.size();
  for (size_t i = first; i < end; ++i) {
    GameObject* o = gone[i];
    o->destroying_ = true;
    for (auto& c : o->components_)
      if (c->live_) {
        c->live_ = false;
        c->onDisable();
      }
  }
  for (size_t i = first; i < end; ++i)
    for (auto& c : gone[i]->components_) {
      if (c->destroyed_) continue;
      if (c->awoken_) c->onDestroy();
      c->destroyed_ = true;
      c->liveness_.expire();
    }
  // Object handles expire after all the callbacks, so an onDestroy can still reach other objects
  // of its tree through a Ref.
  for (size_t i = first; i < end; ++i) gone[i]->liveness_.expire();
}

void Scene::sweepDestroyed(const std::vector<GameObject*>& tops, const std::vector<GameObject*>& gone) {
  // Every list that held a destroyed object is filtered once: the roots, the
  // children of each living parent that lost some, and the tick lists.
  auto isGone = [](const GameObject* o) { return !o->liveness_.alive(); };
  std::vector<std::pair<GameObject*, GameObject*>> moved;  // (object, its parent), to tell the systems
  bool rootsChanged = false;
  for (GameObject* o : tops) {
    if (GameObject* p = o->transform_.parent_)
      moved.emplace_back(o, p);
    else
      rootsChanged = true;
  }
  if (rootsChanged) std::erase_if(roots_, isGone);
  std::vector<GameObject*> parents;
  for (auto& [o, p] : moved)
    if (p->liveness_.alive()) parents.push_back(p);
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (GameObject* p : parents) std::erase_if(p->transform_.children_, isGone);
  ++hierarchyVersion_;
  for (auto& [o, oldParent] : moved) {
    if (oldParent->liveness_.alive()) o->transform_.parent_ = nullptr;
    notifyParentChanged(*o, oldParent);
  }
  // An object put under a destroyed one while it was being told would be
  // left with a freed parent: it becomes a root and goes in the next round.
  std::vector<GameObject*> strays;
  for (GameObject* o : gone)
    for (GameObject* c : o->transform_.children_)
      if (c->liveness_.alive()) strays.push_back(c);
  for (GameObject* c : strays) {
    c->transform_.parent_ = nullptr;
    c->transform_.markDirty();
    roots_.push_back(c);
    markDestroying(*c);
    destroyQueue_.push_back(Ref<GameObject>(c));
  }
  compactLists();
  freeObjects(gone);
}

// Clears inPhase_ on removal so that the component can be listed again when it next goes live. It
// must not run inside runPhase's loop, whose index and saved length would no longer fit the list.
void Scene::compactLists() {
  for (int p = 0; p < kPhaseCount; ++p) {
    auto& list = phaseLists_[p];
    std::erase_if(list, [p](Component* c) {
      if (c->destroyed_ || !c->live_) {
        c->inPhase_[p] = false;
        return true;
      }
      return false;
    });
  }
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_ || !c->live_; });
}

void Scene::flushDestroyed() {
  // Callbacks may queue further destructions, so rounds go on until both queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& ref : comps) {
      Component* c = ref.get();
      if (!c || c->destroyed_) continue;
      destroyComponentNow(*c);
    }
    if (!comps.empty()) {
      compactLists();
      // Freeing waits for a second loop, so every component of this round has had its callbacks,
      // and left the tick lists, before the first is released.
      for (auto& ref : comps) {
        Component* c = ref.get();
        if (!c) continue;
        auto& list = c->gameObject().components_;
        c->liveness_.expire();
        std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      }
    }
    // Each queued object is told and its handles turn false in queue order;
    // then one sweep takes all of them out of the scene's lists.
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    std::vector<GameObject*> tops, gone;
    tops.reserve(objs.size());
    gone.reserve(objs.size());
    // With a parent queued before its child, the parent's tree takes the child along and the
    // child's handle is already false here. In the other order both become tops, and collectLiving
    // skips the child.
    for (auto& ref : objs)
      if (GameObject* o = ref.get()) {
        destroyNow(*o, gone);
        tops.push_back(o);
      }
    if (!tops.empty()) sweepDestroyed(tops, gone);
  }
}

void Scene::destroyAll() {
  // onDestroy may create new roots, so this repeats; the limit of 100 rounds ends it when
  // callbacks keep creating more.
  for (int guard = 0; guard < 100 && (!roots_.empty() || !destroyQueue_.empty()); ++guard) {
    for (GameObject* r : std::vector<GameObject*>(roots_)) destroy(r);
    flushDestroyed();
  }
  routines_.clear();
  delayedCalls_.clear();
  delayedDestroys_.clear();
}

// ---- frame phases -----------------------------------------------------------

void Scene::runStarts() {
  // Components that go live during a start() enter the emptied list and wait for the next call.
  // One skipped for not being live is listed again when it is enabled.
  auto pending = std::move(pendingStart_);
  pendingStart_.clear();
  for (Component* c : pending) {
    if (c->destroyed_ || !c->live_ || c->started_) continue;
    c->started_ = true;
    c->start();
  }
}

void Scene::runPhase(Phase phase) {
  auto& list = phaseLists_[phase];
  // The length is fixed up front, so components added during the phase first tick in its next run.
  // Indexing also survives the list growing.
  size_t n = list.size();
  bool stale = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c->live_ || c->destroyed_) {
      stale = true;
      continue;
    }
    // A component enabled after runStarts is already listed but must not tick before its start():
    // one enabled during update sits out this frame's late update.
    if (!c->started_) continue;
    switch (phase) {
      case kUpdate: c->update(); break;
      case kFixedUpdate: c->fixedUpdate(); break;
      case kLateUpdate: c->lateUpdate(); break;
      default: break;
    }
  }
  if (stale) compactLists();
}

void Scene::runFixedUpdate() {
  runStarts();
  runPhase(kFixedUpdate);
}

void Scene::runUpdate() {
  runStarts();
  runPhase(kUpdate);
}

void Scene::runLateUpdate() { runPhase(kLateUpdate); }

// ---- routines, delayed calls, delayed destruction -----------------------------

void Scene::startRoutine(Component& owner, Routine routine) {
  if (!owner.gameObject().activeInHierarchy() || owner.destroyed_) {
    Log::warning("routine of " + owner.type().name + " on inactive \"" + owner.gameObject().name() + "\" not started");
    return;
  }
  auto r = std::make_unique<RunningRoutine>();
  r->owner.reset(&owner);
  r->routine = std::move(routine);
  // The first stretch runs at once, within this call; a routine that finishes without waiting is
  // never stored.
  r->routine.resume();
  if (r->routine.done()) return;
  scheduleRoutine(*r);
  routines_.push_back(std::move(r));
}

void Scene::scheduleRoutine(RunningRoutine& r) {
  r.suspendedFrame = frameNumber();
  const RoutineWait& w = r.routine.wait();
  // A wait of 0.5 seconds at time 2.0 gives 2.5. Other waits ignore resumeAt and go by
  // suspendedFrame: suspended in frame 10, ready from frame 11.
  r.resumeAt = w.kind == RoutineWait::Seconds ? now() + w.seconds : now();
}

void Scene::stopRoutinesOf(const Component& c) {
  // Only the owner is cleared, because runRoutines may be walking the list; it erases ownerless
  // entries at its end.
  for (auto& r : routines_)
    if (r->owner.get() == &c) r->owner.reset();
}

void Scene::cancelDelayedCalls(const Component& c, std::optional<std::string_view> operation) {
  auto matches = [&](const DelayedCall& d) { return d.owner.get() == &c && (!operation || d.operation == *operation); };
  std::erase_if(delayedCalls_, matches);
  for (auto& d : dueCalls_)
    if (matches(d)) d.owner.reset();
}

void Scene::runRoutines() {
  double t = now();
  uint64_t frame = frameNumber();
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RunningRoutine* r = routines_[i].get();
    Component* owner = r->owner.get();
    if (!owner || owner->destroyed_ || !owner->gameObject().activeInHierarchy()) {
      r->owner.reset();
      continue;
    }
    const RoutineWait& w = r->routine.wait();
    bool ready = w.kind == RoutineWait::Seconds ? t >= r->resumeAt : frame > r->suspendedFrame;
    if (!ready) continue;
    r->routine.resume();
    if (r->routine.done())
      r->owner.reset();
    else
      scheduleRoutine(*r);
  }
  std::erase_if(routines_, [](const auto& r) { return !r->owner; });

  // The calls due now leave the list before any runs: one may ask for new
  // calls (they wait for a later phase) or cancel one due with it (it does
  // not run).
  dueCalls_.clear();
  for (const DelayedCall& d : delayedCalls_)
    if (d.owner && t >= d.at) dueCalls_.push_back(d);
  std::erase_if(delayedCalls_, [t](const DelayedCall& d) { return !d.owner || t >= d.at; });
  for (size_t i = 0; i < dueCalls_.size(); ++i) {
    Component* c = dueCalls_[i].owner.get();
    if (!c) continue;
    if (const OpInfo* op = c->type().findOp(dueCalls_[i].operation)) op->call(*c, OpArg{});
  }
  dueCalls_.clear();

  auto destroys = delayedDestroys_;
  std::erase_if(delayedDestroys_, [t](const DelayedDestroy& d) { return !d.target || t >= d.at; });
  for (auto& d : destroys)
    if (GameObject* o = d.target.get(); o && t >= d.at) destroy(o);
}

}  // namespace bw
