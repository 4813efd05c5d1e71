#include "tools/ToolTips.h"

#include "engine/ui/Text.h"
#include "settings/Language.h"
#include "tools/ToolModes.h"

namespace bw {

BW_REFLECT(ToolTips, Component,
           field("panel", &ToolTips::panel),
           field("main_name", &ToolTips::main_name),
           field("hint", &ToolTips::hint),
           field("gravity_panel", &ToolTips::gravity_panel),
           field("gravity_caption", &ToolTips::gravity_caption),
           field("gravity_hint", &ToolTips::gravity_hint),
           op("SetGravityActive", &ToolTips::SetGravityActive),
           op("SetActive", &ToolTips::SetActive),
           op("SetMode", &ToolTips::SetMode),
           op("SetHint", &ToolTips::SetHint))

std::string ToolTips::caption(int mode) {
  // Each mode names itself as the language table knows it (the modes the
  // game was made with in Chinese); the table gives the chosen language.
  const ToolMode* m = ToolModes::find(mode);
  return m ? translate(m->caption()) : std::string();
}

void ToolTips::SetActive(bool active) {
  GameObject* p = panel.get();
  if (p && p->activeSelf() != active) p->setActive(active);
}

void ToolTips::SetMode(int mode) {
  if (Text* text = main_name.get()) text->text = caption(mode);
}

void ToolTips::SetGravityActive(bool active) {
  GameObject* p = gravity_panel.get();
  if (p && p->activeSelf() != active) p->setActive(active);
}

void ToolTips::SetGravity(const std::string& caption, const std::string& hintText) {
  // Set every frame by the gun: only a change touches the texts.
  if (Text* line = gravity_caption.get(); line && line->text != caption) line->text = caption;
  if (Text* line = gravity_hint.get(); line && line->text != hintText) line->text = hintText;
}

void ToolTips::SetHint(std::string text) {
  // Set every frame by the gun: only a change touches the text.
  if (Text* line = hint.get(); line && line->text != text) line->text = std::move(text);
}

}  // namespace bw
