#pragma once
// The map scene's undo history: one record for every object the player
// created (spawn, duplicate, attachment) and one for every weld, oldest
// first. Deletions, gravity-gun moves and loading record nothing.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

struct Rigidbody_Properties {
  BW_RECORD(Rigidbody_Properties)
  float mass = 0;  // kg; 0 when the object had no rigid body
};

struct BackStorage {
  BW_RECORD(BackStorage)
  enum class Object_Type { WeldObject = 0, ToolsObject = 1, DeleteObject = 2 };

  Object_Type type = Object_Type::WeldObject;
  Ref<GameObject> obj_1;  // weld: the first pick; created object: the object
  Ref<GameObject> obj_2;  // weld: the second pick
  Rigidbody_Properties rig_prop_1;  // weld: a's rigid body at the weld
  Rigidbody_Properties rig_prop_2;  // weld: b's rigid body at the weld
  std::vector<Ref<GameObject>> childrens_1;  // weld: a's direct children at the weld
  std::vector<Ref<GameObject>> childrens_2;  // weld: b's direct children at the weld
};
BW_ENUM_RANGE(BackStorage::Object_Type, WeldObject, DeleteObject);

class BackManager : public Component {
  BW_COMPONENT(BackManager)

 public:
  // Records a created object; taking it back destroys it.
  void AddDelete(GameObject* g1);
  // Records a weld of g1 (first pick) into g2's group, before the weld
  // changes anything: both picks' rigid-body masses and direct children.
  void AddWeldObject(GameObject* g1, GameObject* g2);
  // A press of Z takes back one record.
  void update() override;
  // Takes back the last record that still has its objects; records whose
  // objects are gone are dropped on the way.
  void Back();

  const std::vector<BackStorage>& history() const { return back_storage; }

 private:
  std::vector<BackStorage> back_storage;  // oldest first, no size limit
};

}  // namespace bw
