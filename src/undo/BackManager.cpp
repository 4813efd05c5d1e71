#include "undo/BackManager.h"

#include "objects/ObjectHolder.h"
#include "objects/ObjectModel.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "services/HudState.h"

namespace bw {

BW_REFLECT_RECORD(BackStorage, field("type", &BackStorage::type), field("obj_1", &BackStorage::obj_1),
                  field("obj_2", &BackStorage::obj_2), field("rig_prop_1", &BackStorage::rig_prop_1),
                  field("rig_prop_2", &BackStorage::rig_prop_2), field("childrens_1", &BackStorage::childrens_1),
                  field("childrens_2", &BackStorage::childrens_2))
BW_REFLECT_RECORD(RedoStorage, field("type", &RedoStorage::type), field("name", &RedoStorage::name))
// The history is run-time state: dumps show it, data files and clones never set it.
BW_REFLECT(BackManager, Component, readonly("back_storage", &BackManager::history),
           readonly("redo_storage", &BackManager::redoHistory), op("Back", &BackManager::Back),
           op("Redo", &BackManager::Redo))

BackManager::BackManager() = default;
BackManager::~BackManager() = default;

void BackManager::update() {
  // Behind the pause menu the keys are the save name's letters, not undo.
  if (HudState::scenePauseMenuOpen()) return;
  const Input& input = Engine::current().input();
  // A modifier pressed and let go within the same frame as the key still counts.
  auto modifier = [&input](Key left, Key right) {
    return input.getKey(left) || input.getKey(right) || input.getKeyDown(left) || input.getKeyDown(right);
  };
  const bool shift = modifier(Key::LeftShift, Key::RightShift);
  const bool ctrl = modifier(Key::LeftControl, Key::RightControl);
  if (input.getKeyDown(Key::Z)) {
    if (shift)
      Redo();
    else
      Back();
  } else if (ctrl && input.getKeyDown(Key::Y)) {
    Redo();
  }
}

namespace {

// The hierarchy below and with `obj` in the order a clone copies it: depth
// first, children being destroyed left out.
void collectTree(GameObject& obj, std::vector<GameObject*>& out) {
  out.push_back(&obj);
  for (GameObject* child : obj.transform().children())
    if (!child->isDestroying()) collectTree(*child, out);
}

// A live object of `scene` by id, or null: destroyed since, or being destroyed.
GameObject* liveObject(Scene& scene, uint32_t id) {
  GameObject* obj = id ? Scene::objectById(id) : nullptr;
  return obj && !obj->isDestroying() && &obj->scene() == &scene ? obj : nullptr;
}

}  // namespace

void BackManager::AddDelete(GameObject* created) {
  if (!created) {
    Log::warning("BackManager: no created object to record");
    return;
  }
  if (!redoing_) clearRedo();
  BackStorage r;
  r.type = BackStorage::Object_Type::DeleteObject;
  r.obj_1.reset(created);
  back_storage.push_back(std::move(r));
}

void BackManager::AddWeldObject(GameObject* g1, GameObject* g2) {
  if (!g1 || !g2) {
    Log::warning("BackManager: a weld needs both objects");
    return;
  }
  AddWeld(weldRecordOf(*g1, *g2));
}

void BackManager::AddWeld(WeldRecord weld) {
  if (!redoing_) clearRedo();
  BackStorage r;
  static_cast<WeldRecord&>(r) = std::move(weld);
  r.type = BackStorage::Object_Type::WeldObject;
  back_storage.push_back(std::move(r));
}

void BackManager::AddSurface(GameObject* obj, SurfaceLook before) {
  if (!obj) {
    Log::warning("BackManager: no painted object to record");
    return;
  }
  if (!redoing_) clearRedo();
  BackStorage r;
  r.type = BackStorage::Object_Type::SurfaceObject;
  r.obj_1.reset(obj);
  r.look_before = std::move(before);
  back_storage.push_back(std::move(r));
}

bool WeldObjects(GameObject* a, GameObject* b, BackManager* history) {
  std::optional<WeldRecord> weld = WeldObjects(a, b);
  if (!weld) return false;
  if (history) history->AddWeld(std::move(*weld));
  return true;
}

void BackManager::Back() {
  while (!back_storage.empty()) {
    BackStorage r = std::move(back_storage.back());
    back_storage.pop_back();
    switch (r.type) {
      case BackStorage::Object_Type::WeldObject: {
        dropIfCarried(r);
        if (!splitWeld(r)) continue;  // a pick is gone: drop it, take back the next
        RedoStorage step;
        step.type = BackStorage::Object_Type::WeldObject;
        step.name = r.obj_1->name() + " > " + r.obj_2->name();
        step.pick_1 = r.obj_1->id();
        step.pick_2 = r.obj_2->id();
        const Transform &first = r.obj_1->transform(), &second = r.obj_2->transform();
        const Quat toSecond = second.rotation().inverse();
        step.relative_position = toSecond * (first.position() - second.position());
        step.relative_rotation = toSecond * first.rotation();
        redo_storage_.push_back(std::move(step));
        return;
      }
      case BackStorage::Object_Type::DeleteObject:
        if (GameObject* obj = r.obj_1.get(); obj && !obj->isDestroying()) {
          shelve(*obj);
          obj->scene().destroy(obj);
          return;
        }
        continue;
      case BackStorage::Object_Type::SurfaceObject:
        if (GameObject* obj = r.obj_1.get(); obj && !obj->isDestroying()) {
          RedoStorage step;
          step.type = BackStorage::Object_Type::SurfaceObject;
          step.name = obj->name();
          step.pick_1 = obj->id();
          step.look_after = Surface::lookOf(*obj);
          Surface::restore(*obj, r.look_before);
          redo_storage_.push_back(std::move(step));
          return;
        }
        continue;
      case BackStorage::Object_Type::ToolsObject:
        return;
    }
    return;
  }
}

void BackManager::dropIfCarried(const BackStorage& weld) {
  GameObject* picks[2] = {weld.obj_1.get(), weld.obj_2.get()};
  for (GameObject* pick : picks)
    if (!pick || pick->isDestroying()) return;  // the record is dropped, nothing is split
  // The split takes both picks out of their hierarchies: a group held under
  // the gravity gun's carry anchor would be left hanging there, kinematic,
  // while the gun still counted it as held.
  for (ObjectHolder* holder : scene().findObjectsOfType<ObjectHolder>(true)) {
    const GameObject* held = holder->heldObject();
    if (!held) continue;
    bool holdsPick = false;
    for (GameObject* pick : picks)
      for (const GameObject* o = pick; o && !holdsPick; o = o->transform().parent()) holdsPick = o == held;
    if (holdsPick) holder->letGo();
  }
}

void BackManager::clearRedo() {
  if (redo_storage_.empty()) return;
  redo_storage_.clear();
  shelf_.reset();  // the shelved copies were never awake: nothing to tell them
}

void BackManager::shelve(GameObject& obj) {
  if (!shelf_) shelf_ = std::make_unique<Scene>("Taken back");
  RedoStorage step;
  step.type = BackStorage::Object_Type::DeleteObject;
  step.name = obj.name();
  if (GameObject* parent = obj.transform().parent()) step.parent = parent->id();
  std::vector<GameObject*> tree;
  collectTree(obj, tree);
  for (GameObject* o : tree) step.tree_ids.push_back(o->id());
  // Copied inactive, as a root: nothing on the shelf wakes, and its local
  // pose stays the one it had under its parent.
  shelf_->beginBatch();
  GameObject* copy = shelf_->instantiate(obj);
  copy->setActive(false);
  shelf_->endBatch();
  step.active_self = obj.activeSelf();
  step.shelved.reset(copy);
  redo_storage_.push_back(std::move(step));
}

bool BackManager::remake(RedoStorage& step) {
  GameObject* shelved = step.shelved.get();
  if (!shelved) return false;
  GameObject* parent = nullptr;
  if (step.parent) {
    parent = liveObject(scene(), step.parent);
    if (!parent) return false;  // what it was fitted on is gone
  }
  GameObject* made = scene().instantiate(*shelved, parent);  // inactive, at its old local pose
  if (!made) return false;
  made->setName(step.name);
  made->setActive(step.active_self);  // wakes at its place, under its parent

  // Later steps that name the old objects name the new ones from now on.
  std::vector<GameObject*> tree;
  collectTree(*made, tree);
  if (tree.size() == step.tree_ids.size()) {
    for (size_t i = 0; i < tree.size(); ++i) {
      const uint32_t was = step.tree_ids[i], now = tree[i]->id();
      for (RedoStorage& later : redo_storage_) {
        if (later.parent == was) later.parent = now;
        if (later.pick_1 == was) later.pick_1 = now;
        if (later.pick_2 == was) later.pick_2 = now;
      }
    }
  } else {
    Log::warning("BackManager: \"" + step.name + "\" came back with another shape; later steps on it are lost");
  }
  shelf_->destroy(shelved);
  shelf_->flushDestroyed();
  AddDelete(made);
  return true;
}

bool BackManager::reweld(const RedoStorage& step) {
  GameObject* a = liveObject(scene(), step.pick_1);
  GameObject* b = liveObject(scene(), step.pick_2);
  if (!a || !b) return false;
  // Both picks are roots as the split left them, unless welded elsewhere since.
  GameObject* movedGroup = GetParentObject(a);
  if (movedGroup == a && !b->transform().parent()) {
    const Transform& second = b->transform();
    a->transform().setPositionAndRotation(second.position() + second.rotation() * step.relative_position,
                                          second.rotation() * step.relative_rotation);
  }
  return WeldObjects(a, b, this);  // records the weld again, with today's children
}

bool BackManager::relook(const RedoStorage& step) {
  GameObject* obj = liveObject(scene(), step.pick_1);
  if (!obj) return false;
  SurfaceLook before = Surface::lookOf(*obj);
  Surface::restore(*obj, step.look_after);
  AddSurface(obj, std::move(before));
  return true;
}

void BackManager::Redo() {
  redoing_ = true;
  while (!redo_storage_.empty()) {
    RedoStorage step = std::move(redo_storage_.back());
    redo_storage_.pop_back();
    bool done = false;
    if (step.type == BackStorage::Object_Type::WeldObject)
      done = reweld(step);
    else if (step.type == BackStorage::Object_Type::SurfaceObject)
      done = relook(step);
    else
      done = remake(step);
    if (done) break;
    if (GameObject* shelved = step.shelved.get()) {
      shelf_->destroy(shelved);
      shelf_->flushDestroyed();
    }
  }
  redoing_ = false;
}

}  // namespace bw
