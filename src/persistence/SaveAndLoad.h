#pragma once
// Saving a map's build into a save file and rebuilding it. One per map
// scene. At creation it settles the saves folder and, when the preference
// "Level" names a save, rebuilds it in the fresh scene, before any object of
// the scene has had its first frame.
//
// A save holds, under a document element named after the map, one element a
// root: the "WeldObject" roots, then the "NotWeldObject" roots (each with its
// pose, velocity, mass, flags, a dynamite's button and fuse, its paint and
// material when the tools gave it any, and one element a member or
// attachment with its local pose, settings, paint and material), then the
// ragdolls (the world pose and kinematic flag of each body part), then one
// "Constraint" element a rope, axis, ball socket, slider, winch or elastic
// between two roots (or a root and the world), which names its ends by their
// places among the document's elements, then one "NoCollide" element a pair
// of roots that do not collide with each other (A and B: the places of the
// two among the root elements, from 0), then one "Balloon" element a balloon
// tied to a root (A its place, P the rope's end in its frame, B the
// balloon's position, Force, Length). Beside it lies its thumbnail.
//
// The map's own buildable objects (Town's parked cars) are saved like any
// other, and on such a map the document element says so (MapObjects="1";
// maps that bring none write no mark). A save with the mark replaces the
// map's copies with its own, so nothing stands twice and a car the player
// moved or deleted stays so. Saves without it (made before the mark, or on
// a map without objects of its own) leave the map's objects where the map
// puts them.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class SaveAndLoad : public Component {
  BW_COMPONENT(SaveAndLoad)

 public:
  // The roots collected for the save under way; empty before and after.
  std::vector<Ref<GameObject>> objsSave;
  // Whether saving also writes "NAME.png", the player's view without the
  // HUD, beside the save.
  bool thumbnail = true;

  void awake() override;

  // Rebuilds the save named by the preference "Level", if any.
  void LoadLevelOnStart();
  // Writes the scene's roots to the saves folder as `fileName` + ".xml".
  void Save(std::string fileName);
  // Rebuilds the objects of the save file `fileName` (extension included).
  void Load(std::string fileName);
  // Rebuilds the objects of a save read into `doc`; `what` names it in the
  // log. Nothing is built when it holds more than save::kMaxLoadedElements.
  void LoadDocument(const pugi::xml_document& doc, const std::string& what);

  const std::string& folder() const { return folder_; }
  // How the last Save ended: written, or why not in a few words for the
  // player ("the name is empty", "cannot write the file: ...").
  bool lastSaveWritten() const { return last_save_written_; }
  const std::string& lastSaveFailure() const { return last_save_failure_; }

 private:
  void writePicture(const std::string& fileName);
  void writeRoot(GameObject& root, pugi::xml_node parent);
  void writeRagdoll(GameObject& root, pugi::xml_node parent);
  void writeMembers(GameObject& obj, pugi::xml_node element);
  // False when the load is to stop (a ragdoll element with surplus parts).
  bool rebuildRagdoll(pugi::xml_node element, const GameObject& prefab);
  // The group built, or null.
  GameObject* rebuildGroup(pugi::xml_node element, const GameObject& prefab);
  void writeConstraints(const std::map<const GameObject*, int>& written, pugi::xml_node top);
  // `built`: what each element of the document built, by place.
  void rebuildConstraint(pugi::xml_node element, const std::vector<GameObject*>& built);
  void writeNoCollidePairs(const std::vector<std::pair<GameObject*, int>>& written, pugi::xml_node top);
  // A "NoCollide" element: the pair of the roots it names by their places.
  void rebuildNoCollide(pugi::xml_node element, const std::vector<GameObject*>& built);
  void writeBalloons(const std::vector<std::pair<GameObject*, int>>& written, pugi::xml_node top);
  // A "Balloon" element: a balloon tied to the root it names by its place.
  void rebuildBalloon(pugi::xml_node element, const std::vector<GameObject*>& built);

  // The body of Save: empty when the file was written, else why not.
  std::string saveFile(const std::string& fileName);

  std::string folder_;
  bool last_save_written_ = false;
  std::string last_save_failure_;
  // The buildable roots and ragdolls that came with the map, as they stood
  // before any load: what a save holding the map's objects replaces.
  std::vector<Ref<GameObject>> mapObjects_;
  bool mapHasObjects_ = false;
};

}  // namespace bw
