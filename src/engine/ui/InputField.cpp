/*
 * Keeps the text of an entry field, edits it from the frame's typing and works out where its caret
 * goes. A click leads to activateInputField, which registers the field with the UiSystem;
 * processInput then builds the new text and hands it to setText, which limits, stores, shows and
 * announces it. Return or disabling leads to deactivateInputField. focused_ guards both ends, so
 * each edit starts and ends once.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/UiSystem.h"

namespace bw {

BW_REFLECT(InputField, Selectable, field("textComponent", &InputField::textComponent),
           field("placeholder", &InputField::placeholder), field("characterLimit", &InputField::characterLimit),
           field("caretColor", &InputField::caretColor), field("caretBlinkRate", &InputField::caretBlinkRate),
           property("text", &InputField::text, &InputField::setTextWithoutNotify),
           field("onValueChanged", &InputField::onValueChanged), field("onEndEdit", &InputField::onEndEdit),
           readonly("isFocused", &InputField::isFocused), op("SetText", &InputField::setText))

namespace {

// Counts the bytes that start a UTF-8 character; continuation bytes (10xxxxxx) are passed over.
size_t codePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts `s` to at most `limit` code points.
void limitTo(std::string& s, int limit) {
  if (limit <= 0) return;
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // The cut falls on the first byte of the character after the limit, so no character is split.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == static_cast<size_t>(limit)) {
      s.resize(i);
      return;
    }
  }
}

// Drops continuation bytes from the end until the lead byte is gone too.
void popCodePoint(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}


// Real seconds by the scene's clock: the caret blinks while the game is paused.
double unscaledNow(const Scene& scene) {
  const Time* clock = scene.clock();
  return clock ? clock->unscaledTime() : 0.0;
}

}  // namespace

void InputField::setTextWithoutNotify(std::string text) {
  limitTo(text, characterLimit);
  text_ = std::move(text);
  updateVisuals();
}

void InputField::setText(std::string text) {
  limitTo(text, characterLimit);
  // Compared after limiting, so text that only differs beyond the limit raises no event.
  if (text == text_) return;
  text_ = std::move(text);
  updateVisuals();
  // Raised last, so a handler that reads text() finds the new value.
  onValueChanged.invoke(text_);
}

void InputField::activateInputField() {
  if (focused_ || !interactable || !isActiveAndEnabled()) return;
  focused_ = true;
  blinkStart_ = static_cast<float>(unscaledNow(scene()));
  if (const EngineContext* e = EngineContext::current())
    if (UiSystem* ui = e->findSystem<UiSystem>()) ui->setFocused(this);
}

void InputField::deactivateInputField() {
  if (!focused_) return;
  // Cleared before the calls below: if one of them comes back here, it returns at once and
  // onEndEdit is not raised twice.
  focused_ = false;
  if (const EngineContext* e = EngineContext::current())
    if (UiSystem* ui = e->findSystem<UiSystem>(); ui && ui->focusedInputField() == this) ui->setFocused(nullptr);
  onEndEdit.invoke(text_);
}

void InputField::processInput(const Input& input) {
  if (!focused_ || !interactable) return;
  std::string next = text_;
  // Typed text, without control characters.
  for (unsigned char c : input.textInput())
    if (c >= 0x20 && c != 0x7F) next.push_back(static_cast<char>(c));
  // The limit applies before Backspace: at limit 3, "abc" with "d" and Backspace in one frame ends
  // as "ab".
  if (characterLimit > 0 && codePoints(next) > static_cast<size_t>(characterLimit)) limitTo(next, characterLimit);
  if (input.getKeyDownUnfiltered(Key::Backspace)) popCodePoint(next);
  if (next != text_) {
    // Restarting the blink keeps the caret visible while typing.
    blinkStart_ = static_cast<float>(unscaledNow(scene()));
    setText(std::move(next));
  }
  // Handled last, so onEndEdit gets what was typed in the same frame.
  if (input.getKeyDownUnfiltered(Key::Return)) deactivateInputField();
}

void InputField::updateVisuals() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
}

bool InputField::caretScreenRect(UiRect& out) const {
  if (!focused_) return false;
  const Text* t = textComponent.get();
  const RectTransform* rt = t ? t->rectTransform() : gameObject().getComponent<RectTransform>();
  if (!rt) return false;
  if (caretBlinkRate > 0) {
    const double period = 1.0 / caretBlinkRate;
    // The caret shows in the first half of each period: at 0.85 blinks a second, about 0.59 of
    // 1.18 seconds.
    if (std::fmod(unscaledNow(scene()) - blinkStart_, period) > period * 0.5) return false;
  }
  const UiRect sr = rt->screenRect();
  const float scale = std::fabs(rt->gameObject().transform().lossyScale().y);
  const float height = t ? static_cast<float>(t->fontSize) * scale * 1.2f : sr.height() * 0.8f;
  float x = sr.min.x;
  const UiRect glyphs = t ? t->glyphScreenBounds() : UiRect{};
  if (!text_.empty() && glyphs.width() > 0) x = glyphs.max.x + 1;
  else if (t) {
    // With no glyphs to follow, the caret stands where the alignment would start the text:
    // remainder 0 left, 1 centre, 2 right.
    const int column = static_cast<int>(t->alignment) % 3;
    x = column == 0 ? sr.min.x : column == 1 ? sr.center().x : sr.max.x;
  }
  const float cy = sr.center().y;
  out = {{std::round(x), std::round(cy - height * 0.5f)}, {std::round(x) + std::max(1.0f, scale * 2), std::round(cy + height * 0.5f)}};
  return true;
}

void InputField::awake() {
  Selectable::awake();
  if (!textComponent) {
    for (Text* t : gameObject().getComponentsInChildren<Text>(true))
      if (static_cast<Graphic*>(t) != placeholder.get()) {
        textComponent.reset(t);
        break;
      }
  }
  // characterLimit is a plain field and may have changed since the text was set, so the limit is
  // applied again.
  limitTo(text_, characterLimit);
  updateVisuals();
}

void InputField::onDisable() {
  Selectable::onDisable();
  deactivateInputField();
}

void InputField::onPointerClick(const PointerEventData&) { activateInputField(); }

}  // namespace bw
