#pragma once
// The map scene's undo history: one record for every object the player
// created (spawn, duplicate, attachment), one for every weld and one for
// every paint or material change, oldest first. Deletions, gravity-gun moves and loading record nothing.
//
// Beside it, the redo list: what taking back undid, newest last. A created
// object taken back leaves an inactive copy of its whole hierarchy (its
// template's components, its attachments with their settings) on a shelf
// that never runs; a weld taken back leaves its two picks. Redoing makes
// the object again, or welds the pair again, and records it as new. Any
// new record (spawn, duplicate, attachment, weld) empties the redo list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "objects/ObjectModel.h"
#include "objects/Surface.h"

namespace bw {

// A weld's record as the weld returned it; for a created object only obj_1,
// the object, is set; for a paint or a material (SurfaceObject) obj_1 is the
// object changed and look_before how it was.
struct BackStorage : WeldRecord {
  BW_RECORD(BackStorage)
  enum class Object_Type { WeldObject = 0, ToolsObject = 1, DeleteObject = 2, SurfaceObject = 3 };

  Object_Type type = Object_Type::WeldObject;
  SurfaceLook look_before;
};
BW_ENUM_RANGE(BackStorage::Object_Type, WeldObject, SurfaceObject);

// One step that taking back undid. Objects are named by id, not by handle:
// an object taken back is made again as a new object with a new id, and
// the later steps that name it (an attachment on it, a weld of it) are
// pointed at the new one.
struct RedoStorage {
  BW_RECORD(RedoStorage)
  BackStorage::Object_Type type = BackStorage::Object_Type::DeleteObject;
  std::string name;  // the object made again, or "first > second" for a weld

  // DeleteObject: the copy on the shelf, with its local pose and active flag.
  Ref<GameObject> shelved;
  bool active_self = true;
  uint32_t parent = 0;             // id of the object it stood under; 0 for a root
  std::vector<uint32_t> tree_ids;  // ids of the taken-back hierarchy, depth first
  // WeldObject: the first and the second pick, and the first's pose in the
  // frame of the second as the split left them (metres, rotation), so that
  // the weld joins them as they were however they have moved since.
  uint32_t pick_1 = 0;
  uint32_t pick_2 = 0;
  Vec3 relative_position;
  Quat relative_rotation = Quat::identity();
  // SurfaceObject: the object (pick_1) and its look before the change was taken back.
  SurfaceLook look_after;
};

class BackManager : public Component {
  BW_COMPONENT(BackManager)

 public:
  // Records a created object; taking it back destroys it.
  void AddDelete(GameObject* created);
  // Records a weld of g1 (first pick) into g2's group, before the weld
  // changes anything: both picks' rigid-body masses and direct children.
  void AddWeldObject(GameObject* g1, GameObject* g2);
  // Records a weld that has been made, by the record it returned.
  void AddWeld(WeldRecord weld);
  // Records a paint or material change of `obj`, by its look before it.
  void AddSurface(GameObject* obj, SurfaceLook before);
  BackManager();
  ~BackManager() override;
  // Z takes back one record; Shift+Z or Ctrl+Y redoes one.
  void update() override;
  // Takes back the last record that still has its objects; records whose
  // objects are gone are dropped on the way.
  void Back();
  // Redoes the last step taken back that can still be made: its parent (for
  // an attachment) or both picks (for a weld) still exist. Steps that cannot
  // are dropped on the way, as taking back drops records.
  void Redo();

  const std::vector<BackStorage>& history() const { return back_storage; }
  const std::vector<RedoStorage>& redoHistory() const { return redo_storage_; }

 private:
  void clearRedo();
  // A holder (the gravity gun) that holds the group of either pick of `weld` drops it.
  void dropIfCarried(const BackStorage& weld);
  // Keeps what it takes to make `obj` again, before it is destroyed.
  void shelve(GameObject& obj);
  bool remake(RedoStorage& step);
  bool reweld(const RedoStorage& step);
  bool relook(const RedoStorage& step);

  std::vector<BackStorage> back_storage;  // oldest first, no size limit
  std::vector<RedoStorage> redo_storage_;  // oldest first; emptied by any new record
  std::unique_ptr<Scene> shelf_;  // holds the taken-back copies, inactive; never runs
  bool redoing_ = false;  // a redo records its step without emptying the redo list
};

// Welds a's group into b's group and records the weld in `history` (when
// given); false, changing and recording nothing, when the weld refuses.
bool WeldObjects(GameObject* a, GameObject* b, BackManager* history);

}  // namespace bw
