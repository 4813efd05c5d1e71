#include "undo/BackManager.h"

#include "core/ObjectModel.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT_RECORD(Rigidbody_Properties, field("mass", &Rigidbody_Properties::mass))
BW_REFLECT_RECORD(BackStorage, field("type", &BackStorage::type), field("obj_1", &BackStorage::obj_1),
                  field("obj_2", &BackStorage::obj_2), field("rig_prop_1", &BackStorage::rig_prop_1),
                  field("rig_prop_2", &BackStorage::rig_prop_2), field("childrens_1", &BackStorage::childrens_1),
                  field("childrens_2", &BackStorage::childrens_2))
// The history is run-time state: dumps show it, data files and clones never set it.
BW_REFLECT(BackManager, Component, readonly("back_storage", &BackManager::history), op("Back", &BackManager::Back))

void BackManager::update() {
  if (Engine::current().input().getKeyDown(Key::Z)) Back();
}

namespace {

float massOf(GameObject& obj) {
  const Rigidbody* body = obj.getComponent<Rigidbody>();
  return body ? body->mass() : 0.0f;
}

void appendChildren(GameObject& obj, std::vector<Ref<GameObject>>& out) {
  for (GameObject* child : obj.transform().children()) out.emplace_back(child);
}

}  // namespace

void BackManager::AddDelete(GameObject* g1) {
  if (!g1) {
    Log::warning("BackManager: no created object to record");
    return;
  }
  BackStorage r;
  r.type = BackStorage::Object_Type::DeleteObject;
  r.obj_1.reset(g1);
  back_storage.push_back(std::move(r));
}

void BackManager::AddWeldObject(GameObject* g1, GameObject* g2) {
  if (!g1 || !g2) {
    Log::warning("BackManager: a weld needs both objects");
    return;
  }
  BackStorage r;
  r.type = BackStorage::Object_Type::WeldObject;
  r.rig_prop_1.mass = massOf(*g1);
  r.rig_prop_2.mass = massOf(*g2);
  r.obj_1.reset(g1);
  appendChildren(*g1, r.childrens_1);
  r.obj_2.reset(g2);
  appendChildren(*g2, r.childrens_2);
  back_storage.push_back(std::move(r));
}

void BackManager::Back() {
  while (!back_storage.empty()) {
    BackStorage r = std::move(back_storage.back());
    back_storage.pop_back();
    switch (r.type) {
      case BackStorage::Object_Type::WeldObject:
        if (!splitWeld(r)) continue;  // a pick is gone: drop it, take back the next
        return;
      case BackStorage::Object_Type::DeleteObject:
        if (GameObject* obj = r.obj_1.get(); obj && !obj->isDestroying()) {
          obj->scene().destroy(obj);
          return;
        }
        continue;
      case BackStorage::Object_Type::ToolsObject:
        return;
    }
    return;
  }
}

}  // namespace bw
