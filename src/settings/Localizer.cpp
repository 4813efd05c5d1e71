/*
 * Keeps a source text for each caption and translates from that, never from the translation on
 * show, so repeated switching cannot garble a caption.
 */
#include "settings/Localizer.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "settings/Language.h"

namespace bw {

BW_REFLECT(Localizer, Component)

void Localizer::start() { refresh(); }

void Localizer::lateUpdate() {
  if (version_ != languageVersion()) refresh();
}

void Localizer::refresh() {
  version_ = languageVersion();
  const Language language = currentLanguage();
  // Captions made since the last time (a list filled by code) join in.
  for (Text* text : gameObject().getComponentsInChildren<Text>(true)) {
    bool known = false;
    for (const Caption& c : captions_) known = known || c.text.get() == text;
    if (!known) captions_.push_back({Ref<Text>(text), text->text, text->text});
  }
  // Drops captions whose Text is gone before the loop below dereferences them.
  std::erase_if(captions_, [](const Caption& c) { return !c.text; });
  for (Caption& c : captions_) {
    Text& text = *c.text;
    // A text differing from what was last shown was rewritten by code, so it becomes the new
    // source.
    if (text.text != c.shown) c.source = text.text;
    c.shown = translate(c.source, language);
    text.text = c.shown;
  }
}

}  // namespace bw
