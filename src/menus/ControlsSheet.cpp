/*
 * Works out which parts of the standing build answer to each number button and writes the result
 * into the tool menu's sheet. update() handles F1 and, while the sheet shows, calls Refresh, which
 * walks the scene, gathers phrases by button in lines_, then copies the joined text and the
 * colours to the labels. The phrases are rebuilt from nothing each time, so a part that was
 * destroyed or given another button is right again at the next refresh.
 */
#include "menus/ControlsSheet.h"

#include <map>

#include "contraptions/Dynamite.h"
#include "contraptions/HoverBall.h"
#include "contraptions/Thruster.h"
#include "mechanisms/Constraint.h"
#include "hud/CategoryChange.h"
#include "hud/GUIManager.h"
#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"

namespace bw {

BW_REFLECT(ControlsSheet, Component, field("tool_menu", &ControlsSheet::tool_menu),
           field("catalogue", &ControlsSheet::catalogue), field("sheet_panel", &ControlsSheet::sheet_panel),
           field("numbers", &ControlsSheet::numbers), field("drives", &ControlsSheet::drives),
           field("used_color", &ControlsSheet::used_color), field("unused_color", &ControlsSheet::unused_color),
           readonly("lines", &ControlsSheet::shownLines), op("ShowControls", &ControlsSheet::ShowControls),
           op("Refresh", &ControlsSheet::Refresh))

namespace {
constexpr const char* kNothing = "\xE2\x80\x94";    // —
constexpr const char* kBetween = " \xE2\x80\x94 ";  // " — "
}  // namespace

// False when a reference is unset or sheet_panel lies outside the catalogue, as its default of -1
// does. The menu is tested through its whole hierarchy and the panel by its own flag: that flag
// alone can stay set while the menu above it is closed.
bool ControlsSheet::sheetShown() const {
  const GameObject* menu = tool_menu.get();
  const CategoryChange* panels = catalogue.get();
  if (!menu || !menu->activeInHierarchy() || !panels) return false;
  if (sheet_panel < 0 || sheet_panel >= static_cast<int>(panels->category.size())) return false;
  const GameObject* sheet = panels->category[static_cast<size_t>(sheet_panel)].get();
  return sheet && sheet->activeSelf();
}

void ControlsSheet::update() {
  if (Engine::current().input().getKeyDown(Key::F1)) ShowControls();
  if (sheetShown()) Refresh();
}

void ControlsSheet::ShowControls() {
  ScriptHelper* services = ScriptHelper::Instance();
  GUIManager* gui = services ? services->gui_manager.get() : nullptr;
  CategoryChange* panels = catalogue.get();
  if (!gui || !panels || !tool_menu) {
    Log::warning("ControlsSheet on \"" + gameObject().path() + "\": no tool menu to show the controls in");
    return;
  }
  // Behind the pause menu the clock stands; the tool menu would start it.
  if (GameObject* pause = gui->pauseMenu.get(); pause && pause->activeSelf()) return;
  // ToolMenu is used as a toggle, so the menu's state is read before the call. Open on the sheet,
  // it is closed; open on another panel, only the panel changes; closed, it is opened first and
  // then switched to the sheet.
  const bool open = tool_menu->activeSelf();
  if (open && sheetShown()) {
    gui->ToolMenu();  // closes it
    return;
  }
  if (!open) gui->ToolMenu();
  panels->ChangeCategory(sheet_panel);
  Refresh();
}

void ControlsSheet::Refresh() {
  // Empties the ten inner lists but keeps the lists themselves, since add and the label loop index
  // lines_ by button number.
  for (auto& line : lines_) line.clear();

  // Group names: the root's name, numbered when several roots share it.
  std::map<const GameObject*, std::string> groupNames;
  std::map<std::string, int> seen;
  // Names are remembered by root object, so all parts of one build share a name, and a number is
  // used up only when a root is first met here. With two roots called Block_1x1, the first stays
  // "Block_1x1" and the second becomes "Block_1x1 2". A part that is its own root takes no number.
  auto groupOf = [&](GameObject& part) -> std::string {
    GameObject* root = GetParentObject(&part);
    if (root == &part) return "on its own";
    auto it = groupNames.find(root);
    if (it != groupNames.end()) return it->second;
    int n = ++seen[root->name()];
    std::string name = n == 1 ? root->name() : root->name() + " " + std::to_string(n);
    groupNames[root] = name;
    return name;
  };
  auto add = [this](int button, const std::string& what) {
    // A button outside 0 to 9 is dropped here, so callers pass their fields unchecked.
    if (button >= 0 && button < kNumbers) lines_[static_cast<size_t>(button)].push_back(what);
  };

  // In scene order, so that the group numbers follow the hierarchy.
  scene().forEachObject([&](GameObject& obj) {
    // Parts that are inactive or on their way out drive nothing and must not use up a group number
    // either.
    if (!obj.activeInHierarchy() || obj.isDestroying()) return;
    for (const auto& c : obj.components()) {
      if (!c->enabled() || c->isDestroyed()) continue;
      if (auto* t = dynamic_cast<Thruster*>(c.get())) {
        const std::string group = groupOf(obj);
        add(t->push_button, std::string("Thruster push") + kBetween + group);
        add(t->pull_button, std::string("Thruster pull") + kBetween + group);
      } else if (auto* h = dynamic_cast<HoverBall*>(c.get())) {
        const std::string group = groupOf(obj);
        add(h->up_button, std::string("Hover ball up") + kBetween + group);
        add(h->down_button, std::string("Hover ball down") + kBetween + group);
      } else if (auto* d = dynamic_cast<Dynamite*>(c.get())) {
        // groupOf is called only for a charge that has not gone off, so a spent one does not shift
        // the numbering of the groups after it.
        if (!d->exploded()) add(d->butNum, std::string("Dynamite") + kBetween + groupOf(obj));
      } else if (auto* k = dynamic_cast<Constraint*>(c.get())) {
        // A motor, a piston or a winch, on the object it hangs below.
        if (!k->settings.keyed(k->kind)) continue;
        const std::string group = groupOf(obj);
        // Any keyed kind other than Axis and Slider is worded as a winch, so a new keyed kind
        // needs its own case here and in the backward wording below.
        const char* forward = k->kind == ConstraintKind::Axis     ? "Axis motor forward"
                              : k->kind == ConstraintKind::Slider ? "Piston out"
                                                                  : "Winch in";
        const char* back = k->kind == ConstraintKind::Axis     ? "Axis motor back"
                           : k->kind == ConstraintKind::Slider ? "Piston in"
                                                               : "Winch out";
        add(k->settings.forward_button, std::string(forward) + kBetween + group);
        add(k->settings.back_button, std::string(back) + kBetween + group);
      }
    }
  });

  const std::vector<std::string> shown = shownLines();
  // Both label lists may be shorter than ten or hold unset references; those places are skipped.
  for (int n = 0; n < kNumbers; ++n) {
    const bool used = !lines_[static_cast<size_t>(n)].empty();
    const Color color = used ? used_color : unused_color;
    if (static_cast<size_t>(n) < drives.size())
      if (Text* text = drives[static_cast<size_t>(n)].get()) {
        // Only changes are written: the line's layout is kept while it stays.
        if (text->text != shown[static_cast<size_t>(n)]) text->text = shown[static_cast<size_t>(n)];
        if (!(text->color == color)) text->color = color;
      }
    if (static_cast<size_t>(n) < numbers.size())
      if (Text* text = numbers[static_cast<size_t>(n)].get(); text && !(text->color == color)) text->color = color;
  }
}

// Joins each button's phrases with a comma and two spaces, for example "Thruster push — Block_1x1,
// Hover ball up — on its own". A button without phrases gives a lone dash, so the result has one
// line per button and can be indexed by its number.
std::vector<std::string> ControlsSheet::shownLines() const {
  std::vector<std::string> out;
  for (const auto& parts : lines_) {
    std::string line;
    for (const std::string& p : parts) line += (line.empty() ? "" : ",  ") + p;
    out.push_back(line.empty() ? kNothing : line);
  }
  return out;
}

}  // namespace bw
