#pragma once
// A drop-down list built from plain UI pieces: the head button shows the
// chosen entry and opens or closes the list panel; the list holds one button
// per element, each with a check mark shown on the chosen entry only.
// Choosing an entry closes the list and raises onValueChange with its index.
//
// The entry template `button` is entry 0 itself; entries 1 and up are its
// clones, named Item1, Item2, ..., under `button_parent`. An entry's first
// text shows its element; its second image (its own image counted first) is
// its check mark.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Button;
class Image;
class Text;

class DropDownMy : public Component {
  BW_COMPONENT(DropDownMy)

 public:
  // ---- set in the scene ----
  std::vector<std::string> elements;  // the entries' texts, in index order
  Ref<Button> button;                 // the entry template, entry 0
  Ref<GameObject> button_parent;      // receives entries 1 and up
  Ref<GameObject> scroll_rect;        // the list panel
  int number = 0;                     // the chosen entry; a caller may set it before creation
  Event<int> onValueChange;           // raised with the chosen index on every choice

  void CreateButton();
  // Chooses entry `i`: shows it, closes the list, raises onValueChange(i).
  // An index outside `elements` is refused (logged) and changes nothing.
  void SetNumber(int entry);
  void AddListener(Button& button, int entry);
  // Opens the list when closed, closes it when open: the head button's click.
  void ActiveMainPanel();

  // Read-outs for tests and the scene dump.
  bool listOpen() const;

  void awake() override;
  void onDisable() override;

 private:
  void showCheckMark(int index);
  void closeList();

  Ref<Text> main_text;
  std::vector<Ref<Image>> toggles;  // check mark of each entry, by index (null when it has none)
};

}  // namespace bw
