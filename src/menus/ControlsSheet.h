#pragma once
// The controls sheet: a panel of the tool menu that lists, for each of the
// numbered buttons 0 to 9, what it drives in the build standing in the scene
// now: each thruster's push or pull, each hover ball's up or down, each
// dynamite charge, each axis motor's, piston's and winch's two ways, with the group each belongs to (named after its root;
// groups of one name are numbered in scene order). Numbers that drive
// nothing are greyed. F1 opens the tool menu on the sheet, and closes it
// when the sheet is shown.
//
// On the HUD's root, which stays active: the key works with the tool menu
// closed. The sheet is read again every frame while it is shown.
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class CategoryChange;
class Text;

class ControlsSheet : public Component {
  BW_COMPONENT(ControlsSheet)

 public:
  static constexpr int kNumbers = 10;

  // ---- set in the scene ----
  Ref<GameObject> tool_menu;
  Ref<CategoryChange> catalogue;  // the tool menu's panels
  int sheet_panel = -1;           // index of the sheet in `catalogue`
  std::vector<Ref<Text>> numbers;  // the ten number labels, 0 first
  std::vector<Ref<Text>> drives;   // the ten lines of what each drives
  Color used_color = Color::white();
  Color unused_color{0.45f, 0.48f, 0.52f, 1};

  void update() override;

  // F1: the tool menu on the sheet, or closed when the sheet is shown.
  void ShowControls();
  // Reads the build again and fills the ten lines.
  void Refresh();

  // What number n drives, one entry a part ("Thruster push — Block_1x1");
  // empty for a number that drives nothing.
  const std::vector<std::vector<std::string>>& lines() const { return lines_; }
  // The ten lines as shown, for dumps.
  std::vector<std::string> shownLines() const;

 private:
  bool sheetShown() const;
  std::vector<std::vector<std::string>> lines_ = std::vector<std::vector<std::string>>(kNumbers);
};

}  // namespace bw
