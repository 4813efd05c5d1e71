#pragma once
// A one-line text entry. A click focuses it; while focused it takes the
// typing of the frame in the order it came (Input::textEdits): text, each
// Backspace deleting the last character (a held Backspace repeats after a
// pause, as desktop keyboards do), Ctrl+A selecting the whole text, which the
// next character or Backspace replaces. Return ends the edit (onEndEdit); a
// press elsewhere ends it too. onValueChanged is raised on every change of
// the text.
#include <string>

#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace bw {

class Input;

class InputField : public Selectable, public PointerClickHandler {
  BW_COMPONENT(InputField)

 public:
  Ref<Text> textComponent;   // shows the text
  Ref<Graphic> placeholder;  // shown while the text is empty
  int characterLimit = 0;    // characters (code points); 0: no limit
  Color caretColor{0.2f, 0.2f, 0.2f, 1};
  float caretBlinkRate = 0.85f;  // blinks a second
  Color selectionColor{0.23f, 0.47f, 0.85f, 0.45f};
  // A held Backspace deletes once, then again after this delay, then at this rate.
  static constexpr float kRepeatDelay = 0.5f;  // s
  static constexpr float kRepeatRate = 25.0f;  // deletions a second
  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;

  const std::string& text() const { return text_; }
  // Raises onValueChanged if the text changed.
  void setText(std::string text);
  void setTextWithoutNotify(std::string text);

  bool isFocused() const { return focused_; }
  void activateInputField();
  // Ends the edit: raises onEndEdit with the text.
  void deactivateInputField();

  // Applies this frame's typing (the UI system calls it while focused).
  void processInput(const Input& input);
  // Shows the text or the placeholder, and draws nothing itself.
  void updateVisuals();
  // The caret's quad in screen pixels while focused and visible.
  bool caretScreenRect(UiRect& out) const;
  // Whether the whole text is selected (Ctrl+A), and its quad on screen then.
  bool allSelected() const { return selectedAll_; }
  bool selectionScreenRect(UiRect& out) const;

  void awake() override;
  void onDisable() override;
  void onPointerClick(const PointerEventData& data) override;

 private:
  std::string text_;
  bool focused_ = false;
  bool selectedAll_ = false;
  float blinkStart_ = 0;
  double nextRepeat_ = 0;  // unscaled seconds: when a held Backspace deletes again
};

}  // namespace bw
