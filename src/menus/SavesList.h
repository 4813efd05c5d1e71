#pragma once
// The main menu's saves panel: one entry a save file of the saves folder,
// showing the save's name; a click opens the map the save was made on with
// the save loaded, and each entry's delete control removes its file. Sits on
// the menu's object beside MainMenuManager, which rebuilds it whenever the
// saves panel opens. Each entry shows the save's thumbnail when it has one.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Button;
class SavesList;
class Texture;

// One entry of the saves list.
class LoadButton : public Component {
  BW_COMPONENT(LoadButton)

 public:
  Ref<SavesList> saveList;  // the list that made the entry
  std::string save_name;    // shown: the file name up to its first period (see EntryLabel)
  std::string file_name;    // extension included
  std::string map;          // the save's document element: the map it was made on
  int objects = 0;          // the saved roots (objects, groups and ragdolls)
  std::shared_ptr<Texture> picture;  // the save's thumbnail; null: none readable

  // Shows the name (and, in a text named "Details", the map and the number
  // of objects; in a raw image named "Thumbnail", the picture, or that
  // image's plain colour without one) and registers the click that opens
  // the save.
  void start() override;
  // Registers on `b` a click that opens the save `file` on this entry's map.
  void AddListener(Button& button, const std::string& file);
  // Deletes this entry's file; bound to the entry's delete control.
  void DeleteSave();
};

class SavesList : public Component {
  BW_COMPONENT(SavesList)

 public:
  // Set in the scene: the entry template (a button with a LoadButton, a text
  // among its children and a delete control bound to DeleteSave), and the
  // container whose layout places the entries.
  Ref<Button> button;
  Ref<GameObject> parentButton;
  // Shown while the list has no entry: a line that says so, and how to save.
  Ref<GameObject> empty_note;

  void start() override;
  // Throws away the entries on show and makes one a save file, the newest
  // first (by modification time).
  void GetListSaves();
  // Deletes `filename` from the saves folder with its backup and its
  // thumbnail, then rebuilds the list.
  void DeleteFile(std::string filename);
  // The characters of `str` before its first period; all of it without one.
  static std::string ReadStringWithoutPoint(const std::string& str);
  // What an entry shows for the file `file`: ReadStringWithoutPoint of it,
  // or, when that leaves nothing (".xml", ".hidden.xml"), the file name
  // without its extension.
  static std::string EntryLabel(const std::string& file);
  // The file name without its ".xml": the name the save was made with.
  static std::string ReadStringWithoutExtension(const std::string& file);

  const std::vector<Ref<Button>>& entries() const { return buttons_; }
  const std::string& folder() const { return folder_; }

  // A deletion rebuilds the list at once and moves the next entry under the
  // pointer: for a double click's time after it, the entries take no click,
  // so that the second click of a double click on Delete cannot delete the
  // next save too. Seconds, real time (SDL's double-click time).
  static constexpr double kDoubleClickSeconds = 0.5;
  // Whether the entries take a click now; logs the click refused when not.
  bool takesClick(const std::string& file) const;

 private:
  std::string folder_;
  std::vector<Ref<Button>> buttons_;
  double settles_at_ = 0;  // unscaled time from which the entries take clicks
};

}  // namespace bw
