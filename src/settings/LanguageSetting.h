#pragma once
// The settings' language choice: button n of `buttons` picks language n
// (0 English, 1 Chinese), bound to SetLanguage in the scene; the group shows
// the language in use when the panel is made.
#include "engine/scene/Component.h"

namespace bw {

class ButtonGroup;

class LanguageSetting : public Component {
  BW_COMPONENT(LanguageSetting)

 public:
  Ref<ButtonGroup> buttons;

  // 0 English, 1 Chinese; any other number is refused with a log line.
  void SetLanguage(int language);

  void awake() override;
};

}  // namespace bw
