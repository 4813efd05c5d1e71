/*
 * Reads the persistent calls on each button's click to work out which button of a group stands for
 * the current state, then makes the group's selection and the outlines agree with it. Enabling and
 * every lateUpdate run refresh, which hands each group it finds to follow; that asks isChoice and
 * isChosen about the buttons. The choice itself is read anew each time from the panels and the
 * tool gun, and only the images' original outlines are kept between frames.
 */
#include "menus/SelectionHighlight.h"

#include "hud/CategoryChange.h"
#include "flow/GameManager.h"
#include "services/ScriptHelper.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tools/ToolGun.h"
#include "widgets/ButtonGroup.h"

namespace bw {

BW_REFLECT(SelectionHighlight, Component, field("selectedOutline", &SelectionHighlight::selectedOutline),
           field("outlineWidth", &SelectionHighlight::outlineWidth))

namespace {

enum class Choice { None, Panel, ToolMode };

Choice choiceOf(const PersistentCall& call) {
  // Callers read the argument as an int once a call counts as a choice, so anything but an integer
  // is ruled out here.
  if (!call.argument.is_number_integer()) return Choice::None;
  if (call.component == "CategoryChange" && call.operation == "ChangeCategory") return Choice::Panel;
  if (call.component == "GUIManager" && call.operation == "SetToolMode") return Choice::ToolMode;
  return Choice::None;
}

bool panelShown(const PersistentCall& call) {
  GameObject* target = call.target.get();
  const CategoryChange* tabs = target ? target->getComponent<CategoryChange>() : nullptr;
  if (!tabs) return false;
  const int n = call.argument.get<int>();
  if (n < 0 || n >= static_cast<int>(tabs->category.size())) return false;
  const GameObject* panel = tabs->category[static_cast<size_t>(n)].get();
  // The panel's own flag is tested, so a panel inside a hidden menu still counts as shown.
  return panel && panel->activeSelf();
}

bool toolModeIs(int mode) {
  ScriptHelper* helper = ScriptHelper::Instance();
  GameManager* gm = helper ? helper->game_manager.get() : nullptr;
  const ToolGun* gun = gm ? gm->toolGun.get() : nullptr;
  return gun && static_cast<int>(gun->mode) == mode;
}

}  // namespace

bool SelectionHighlight::isChoice(const Button& button) {
  for (const PersistentCall& call : button.onClick.persistentCalls())
    if (choiceOf(call) != Choice::None) return true;
  return false;
}

bool SelectionHighlight::isChosen(const Button& button) {
  for (const PersistentCall& call : button.onClick.persistentCalls()) {
    switch (choiceOf(call)) {
      case Choice::Panel:
        if (panelShown(call)) return true;
        break;
      case Choice::ToolMode:
        if (toolModeIs(call.argument.get<int>())) return true;
        break;
      case Choice::None:
        break;
    }
  }
  return false;
}

SelectionHighlight::Authored& SelectionHighlight::authoredOf(Image& image) {
  for (Authored& a : authored_)
    if (a.image.get() == &image) return a;
  // The first request for an image records its outline, so it must come before follow writes one.
  // The push may move the vector's elements, so a returned reference holds only until the next
  // call.
  authored_.push_back({Ref<Image>(&image), image.outlineColor, image.outlineWidth});
  return authored_.back();
}

void SelectionHighlight::onEnable() { refresh(); }

void SelectionHighlight::lateUpdate() { refresh(); }

void SelectionHighlight::refresh() {
  // Hidden groups (a category not shown) keep their choice for when they show.
  for (ButtonGroup* group : gameObject().getComponentsInChildren<ButtonGroup>()) follow(*group);
}

void SelectionHighlight::follow(ButtonGroup& group) {
  int chosen = -1;
  bool holdsChoices = false;
  for (size_t n = 0; n < group.buttons.size(); ++n) {
    const Button* button = group.buttons[n].get();
    if (!button || !isChoice(*button)) continue;
    holdsChoices = true;
    if (chosen < 0 && isChosen(*button)) chosen = static_cast<int>(n);
  }
  if (!holdsChoices) return;  // a group of something else: its clicks are all it shows
  if (chosen < 0 && group.selectionShown()) group.ClearSelection();
  // Acts only on a difference: with button 2 chosen and 0 selected it clicks 2, and once 2 is
  // selected and shown, later frames skip the click.
  if (chosen >= 0 && (chosen != group.selected || !group.selectionShown())) group.ClickButton(chosen);

  for (size_t n = 0; n < group.buttons.size(); ++n) {
    Button* button = group.buttons[n].get();
    Image* image = button ? dynamic_cast<Image*>(button->targetGraphic.get()) : nullptr;
    if (button && !image) image = button->gameObject().getComponent<Image>();
    if (!image) continue;
    const Authored& authored = authoredOf(*image);
    // With nothing chosen, -1 matches no index, so each image gets its recorded outline back.
    const bool marked = static_cast<int>(n) == chosen;
    image->outlineColor = marked ? selectedOutline : authored.outlineColor;
    image->outlineWidth = marked ? outlineWidth : authored.outlineWidth;
  }
}

}  // namespace bw
