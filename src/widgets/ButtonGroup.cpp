/*
 * Marks one button of a group as chosen by overwriting its colours and keeping the old ones to
 * hand back. Awake gathers the buttons and ties each click to an index; start draws the initial
 * choice unless one is already drawn. There is room for just one saved pair of colours, so a
 * choice must be hidden before the next is shown, and shown_ records whether that pair is in use.
 */
#include "widgets/ButtonGroup.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bw {

BW_REFLECT(ButtonGroup, Component, field("with_text", &ButtonGroup::with_text),
           field("selected", &ButtonGroup::selected),
           field("select_button_color", &ButtonGroup::select_button_color),
           field("select_text_color", &ButtonGroup::select_text_color), field("buttons", &ButtonGroup::buttons),
           field("last_button_color", &ButtonGroup::last_button_color),
           field("last_text_color", &ButtonGroup::last_text_color), field("texts", &ButtonGroup::texts),
           op("ClickButton", &ButtonGroup::ClickButton))

namespace {

// The image a button is drawn with: its target graphic, else the image on its object.
Image* imageOf(const Button* button) {
  if (!button) return nullptr;
  if (auto* image = dynamic_cast<Image*>(button->targetGraphic.get())) return image;
  return button->gameObject().getComponent<Image>();
}

}  // namespace

void ButtonGroup::awake() {
  if (buttons.empty())
    for (Button* b : gameObject().getComponentsInChildren<Button>()) buttons.emplace_back(b);
  if (with_text)
    for (const Ref<Button>& b : buttons)
      texts.emplace_back(b ? b->gameObject().getComponentInChildren<Text>(true) : nullptr);
  // The listener holds the position in `buttons`, not the button, so reordering the list after
  // this point would make clicks choose the wrong entry.
  for (int n = 0; n < count(); ++n)
    if (Button* b = buttons[static_cast<size_t>(n)].get()) AddListener(*b, n);
}

void ButtonGroup::start() {
  // Drawing a choice that is already shown would save the highlight colours as the originals.
  if (buttons.empty() || selected == -1 || shown_) return;
  // With three buttons, 7 becomes 2 and -4 becomes 0; only -1 means no choice.
  selected = std::clamp(selected, 0, count() - 1);
  showSelection();
}

void ButtonGroup::ClickButton(int index) {
  if (index < 0 || index >= count()) {
    Log::warning("ButtonGroup \"" + gameObject().path() + "\": no button " + std::to_string(index) + " among " +
                 std::to_string(count()) + "; the choice stays " + std::to_string(selected));
    return;
  }
  // Has to run before `selected` changes, since it finds the button to restore through the old
  // index.
  hideSelection();
  selected = index;
  showSelection();
}

void ButtonGroup::ClearSelection() {
  hideSelection();
  selected = -1;
}

void ButtonGroup::AddListener(Button& button, int index) {
  button.onClick.addListener([this, index] { ClickButton(index); });
}

void ButtonGroup::hideSelection() {
  if (!shown_ || selected < 0 || selected >= count()) return;
  shown_ = false;
  const size_t s = static_cast<size_t>(selected);
  if (Image* image = imageOf(buttons[s].get())) image->color = last_button_color;
  if (with_text && s < texts.size())
    if (Text* text = texts[s].get()) text->color = last_text_color;
}

void ButtonGroup::showSelection() {
  const size_t s = static_cast<size_t>(selected);
  shown_ = true;
  if (Image* image = imageOf(buttons[s].get())) {
    last_button_color = image->color;
    image->color = select_button_color;
  }
  if (with_text && s < texts.size())
    if (Text* text = texts[s].get()) {
      last_text_color = text->color;
      text->color = select_text_color;
    }
}

}  // namespace bw
