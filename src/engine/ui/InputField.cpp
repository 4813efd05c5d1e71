/*
 * Keeps the text of an entry field and turns each frame's typing into changes of it. processInput
 * works on a copy of the text and hands the result to setText once, so several keystrokes in one
 * frame raise a single onValueChanged. Focus is held twice, in focused_ and in the UI system, and
 * the activate and deactivate methods keep the two in step. The two screen rectangles are computed
 * on request from the text component's glyph bounds, so they follow what was last drawn.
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
           field("selectionColor", &InputField::selectionColor), readonly("allSelected", &InputField::allSelected),
           property("text", &InputField::text, &InputField::setTextWithoutNotify),
           field("onValueChanged", &InputField::onValueChanged), field("onEndEdit", &InputField::onEndEdit),
           readonly("isFocused", &InputField::isFocused), op("SetText", &InputField::setText))

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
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
    // The cut falls on the first byte of the character past the limit, never inside one: "aéb"
    // with limit 2 stops at byte 3 and leaves "aé".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == static_cast<size_t>(limit)) {
      s.resize(i);
      return;
    }
  }
}

// Drops continuation bytes from the end up to and including the lead byte, so no half character
// stays behind. Empty text is left alone.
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
  selectedAll_ = false;
  updateVisuals();
}

void InputField::setText(std::string text) {
  limitTo(text, characterLimit);
  // Compared after the limit is applied, so typing into a full field raises no event. This return
  // also leaves the selection as it was.
  if (text == text_) return;
  text_ = std::move(text);
  selectedAll_ = false;
  updateVisuals();
  onValueChanged.invoke(text_);
}

void InputField::activateInputField() {
  if (focused_ || !interactable || !isActiveAndEnabled()) return;
  focused_ = true;
  // Blinking counts from here, so the caret starts in its visible half.
  blinkStart_ = static_cast<float>(unscaledNow(scene()));
  if (const EngineContext* e = EngineContext::current())
    if (UiSystem* ui = e->findSystem<UiSystem>()) ui->setFocused(this);
}

void InputField::deactivateInputField() {
  if (!focused_) return;
  // Cleared before the calls below, so a call back into this method from one of them returns at
  // once and onEndEdit is raised once.
  focused_ = false;
  selectedAll_ = false;
  // Another field may hold the focus by now; only our own is given up.
  if (const EngineContext* e = EngineContext::current())
    if (UiSystem* ui = e->findSystem<UiSystem>(); ui && ui->focusedInputField() == this) ui->setFocused(nullptr);
  onEndEdit.invoke(text_);
}

void InputField::processInput(const Input& input) {
  if (!focused_ || !interactable) return;
  std::string next = text_;
  bool selected = selectedAll_;
  // A selection goes as a whole with the next character or Backspace.
  auto replaceSelection = [&] {
    if (selected) next.clear();
    selected = false;
  };
  for (const Input::TextEdit& edit : input.textEdits()) {
    switch (edit.kind) {
      case Input::TextEdit::Kind::Text: {
        // Typed text, without control characters.
        std::string typed;
        // Bytes from 0x80 up pass, which keeps multi-byte characters whole; tabs and line breaks
        // are dropped.
        for (unsigned char c : edit.text)
          if (c >= 0x20 && c != 0x7F) typed.push_back(static_cast<char>(c));
        // Input of control characters alone must not delete the selection.
        if (typed.empty()) break;
        replaceSelection();
        next += typed;
        // Limited at each edit, not at the end, so a later Backspace in the frame acts on what
        // fitted: "abc" with limit 3, then "d" and Backspace, gives "ab".
        if (characterLimit > 0 && codePoints(next) > static_cast<size_t>(characterLimit)) limitTo(next, characterLimit);
        break;
      }
      case Input::TextEdit::Kind::Backspace:
        if (selected)
          replaceSelection();
        else
          popCodePoint(next);
        // The keyboard repeats the held key itself: ours waits.
        if (edit.repeat) nextRepeat_ = unscaledNow(scene()) + kRepeatDelay;
        break;
      case Input::TextEdit::Kind::SelectAll:
        selected = !next.empty();
        break;
    }
  }
  // A held Backspace repeats: once on the press (above), again after the
  // delay, then at the rate, by the real clock (a paused game types too);
  // where the keyboard sends repeats of its own (above), they count instead.
  const double now = unscaledNow(scene());
  // The press only starts the delay here, as its deletion came with the text edits.
  if (input.getKeyDownUnfiltered(Key::Backspace)) {
    nextRepeat_ = now + kRepeatDelay;
  } else if (input.getKeyUnfiltered(Key::Backspace)) {
    // Catches up after a slow frame: at 25 a second a deletion is due every 0.04 s, so a 0.1 s
    // frame makes two or three. The cap of 60 bounds the work after a long stall.
    for (int i = 0; i < 60 && now >= nextRepeat_; ++i) {
      if (selected)
        replaceSelection();
      else
        popCodePoint(next);
      nextRepeat_ += 1.0 / kRepeatRate;
    }
  }
  if (next != text_) {
    blinkStart_ = static_cast<float>(now);
    setText(std::move(next));
  }
  // Set after setText, which clears the selection. Reads text_ rather than the copy, since a
  // listener may have changed the text.
  selectedAll_ = selected && !text_.empty();
  // Handled last, so onEndEdit gets the text with this frame's typing in it.
  if (input.getKeyDownUnfiltered(Key::Return)) deactivateInputField();
}

bool InputField::selectionScreenRect(UiRect& out) const {
  if (!focused_ || !selectedAll_ || text_.empty()) return false;
  const Text* t = textComponent.get();
  if (!t) return false;
  const RectTransform* rt = t->rectTransform();
  const UiRect sr = rt ? rt->screenRect() : UiRect{};
  // The glyphs' bounds once drawn; before that the text's whole rectangle.
  UiRect glyphs = t->glyphScreenBounds();
  if (glyphs.width() <= 0) glyphs = sr;
  if (glyphs.width() <= 0) return false;
  const float scale = std::fabs(t->gameObject().transform().lossyScale().y);
  const float height = static_cast<float>(t->fontSize) * scale * 1.2f;
  const float cy = sr.center().y;
  out = {{std::round(glyphs.min.x) - 1, std::round(cy - height * 0.5f)}, {std::round(glyphs.max.x) + 1, std::round(cy + height * 0.5f)}};
  return true;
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
    // Visible for the first half of each period: at 0.85 blinks a second that is about 0.59 s of
    // 1.18 s.
    const double period = 1.0 / caretBlinkRate;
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
    // remainder 0 is the left edge, 1 the centre, 2 the right edge.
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
  // characterLimit is a plain field, so it may have been set after the text was.
  limitTo(text_, characterLimit);
  updateVisuals();
}

void InputField::onDisable() {
  Selectable::onDisable();
  // Disabling a focused field ends its edit, onEndEdit included.
  deactivateInputField();
}

void InputField::onPointerClick(const PointerEventData&) {
  selectedAll_ = false;  // a click puts the caret back at the end
  activateInputField();
}

}  // namespace bw
