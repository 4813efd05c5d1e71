/*
 * Builds the list's entries from a template at creation and keeps the chosen index, the check
 * marks and the head text in step. Awake finds the head text, binds the head button and creates
 * the entries, then applies a preset choice. Entry clicks and a valid non-zero preset both go
 * through SetNumber, which updates the display before telling listeners.
 */
#include "widgets/DropDownMy.h"

#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bw {

BW_REFLECT(DropDownMy, Component, field("elements", &DropDownMy::elements), field("button", &DropDownMy::button),
           field("button_parent", &DropDownMy::button_parent), field("scroll_rect", &DropDownMy::scroll_rect),
           field("number", &DropDownMy::number), field("onValueChange", &DropDownMy::onValueChange),
           field("main_text", &DropDownMy::main_text), field("toggles", &DropDownMy::toggles),
           op("CreateButton", &DropDownMy::CreateButton), op("SetNumber", &DropDownMy::SetNumber),
           op("ActiveMainPanel", &DropDownMy::ActiveMainPanel))

namespace {

// The first text on `entry` or below it, in depth-first order.
Text* firstText(const GameObject& entry) { return entry.getComponentInChildren<Text>(true); }

}  // namespace

void DropDownMy::awake() {
  // Must precede CreateButton, which writes the first element into this text.
  main_text = Ref<Text>(firstText(gameObject()));
  if (Button* head = gameObject().getComponent<Button>())
    head->onClick.addListener([this] { ActiveMainPanel(); });
  CreateButton();
  if (number == 0) return;  // entry 0 is shown already; nothing is raised
  if (number < 0 || number >= static_cast<int>(elements.size())) {
    Log::warning("DropDownMy \"" + gameObject().path() + "\": entry " + std::to_string(number) +
                 " does not exist; entry 0 stays shown");
    number = 0;
    return;
  }
  // A preset such as 2 raises onValueChange during awake, so only listeners bound by then hear it.
  SetNumber(number);
}

void DropDownMy::CreateButton() {
  Button* entryTemplate = button.get();
  if (!entryTemplate) {
    if (!elements.empty()) Log::warning("DropDownMy \"" + gameObject().path() + "\": no entry template");
    closeList();
    return;
  }
  for (size_t idx = 0; idx < elements.size(); ++idx) {
    // Entry 0 reuses the template in place; only later entries are cloned, so three elements need
    // two clones.
    GameObject* entry = &entryTemplate->gameObject();
    if (idx == 0) {
      if (Text* t = main_text.get()) t->text = elements[0];
    } else {
      entry = scene().instantiate(entryTemplate->gameObject(), button_parent.get());
      entry->transform().setLocalScale({1, 1, 1});
      entry->setName("Item" + std::to_string(idx));
    }
    if (Text* t = firstText(*entry)) t->text = elements[idx];
    const std::vector<Image*> images = entry->getComponentsInChildren<Image>(true);
    if (images.size() < 2)
      Log::warning("DropDownMy \"" + gameObject().path() + "\": entry " + std::to_string(idx) +
                   " has no check mark (a second image)");
    // A null is stored for an entry without a mark, so that the marks after it keep their index.
    toggles.push_back(Ref<Image>(images.size() >= 2 ? images[1] : nullptr));
    if (Button* b = entry->getComponent<Button>()) AddListener(*b, static_cast<int>(idx));
    // Repeated per entry so that the mark just added is switched off at once unless it belongs to
    // entry 0.
    showCheckMark(0);
  }
  closeList();
}

void DropDownMy::SetNumber(int entry) {
  if (entry < 0 || entry >= static_cast<int>(elements.size())) {
    Log::warning("DropDownMy \"" + gameObject().path() + "\": no entry " + std::to_string(entry) + " among " +
                 std::to_string(elements.size()) + "; the choice stays " + std::to_string(number));
    return;
  }
  number = entry;
  showCheckMark(entry);
  if (Text* t = main_text.get()) t->text = elements[static_cast<size_t>(entry)];
  closeList();
  // Raised last, so a listener finds the new number, mark and text in place and the list closed.
  onValueChange.invoke(number);
}

void DropDownMy::AddListener(Button& button, int entry) {
  button.onClick.addListener([this, entry] { SetNumber(entry); });
}

void DropDownMy::ActiveMainPanel() {
  if (GameObject* list = scroll_rect.get()) list->setActive(!list->activeSelf());
}

bool DropDownMy::listOpen() const {
  const GameObject* list = scroll_rect.get();
  return list && list->activeSelf();
}

// Without this, a list left open would still be marked active when the drop-down is enabled again.
void DropDownMy::onDisable() { closeList(); }

void DropDownMy::showCheckMark(int index) {
  // Marks are matched by position and null ones skipped, so choosing an entry without a mark still
  // clears the others.
  for (size_t k = 0; k < toggles.size(); ++k)
    if (Image* mark = toggles[k].get()) mark->gameObject().setActive(static_cast<int>(k) == index);
}

void DropDownMy::closeList() {
  if (GameObject* list = scroll_rect.get()) list->setActive(false);
}

}  // namespace bw
