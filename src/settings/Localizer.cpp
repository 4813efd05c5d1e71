#include "settings/Localizer.h"

#include <algorithm>
#include <unordered_set>

#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "settings/Language.h"

namespace bw {

BW_REFLECT(Localizer, Component, field("players_own", &Localizer::players_own))

void Localizer::start() { refresh(); }

void Localizer::lateUpdate() {
  if (version_ != languageVersion()) {
    refresh();
    return;
  }
  // Captions made since (a list filled by code: the catalogue's pictures,
  // the quality list) join in a few times a second; captions that code has
  // rewritten (the key hints of another body) are shown translated at once.
  if (++framesSinceGather_ >= kGatherEveryFrames) {
    framesSinceGather_ = 0;
    gather();
  }
  const Language language = currentLanguage();
  for (Caption& c : captions_) {
    Text* text = c.text.get();
    if (!text || text->text == c.shown) continue;
    c.source = text->text;
    c.shown = translate(c.source, language);
    text->text = c.shown;
  }
}

void Localizer::gather() {
  // What the player types is never translated.
  std::vector<const Text*> typed;
  for (InputField* field : gameObject().getComponentsInChildren<InputField>(true))
    if (const Text* t = field->textComponent.get()) typed.push_back(t);
  for (const Ref<GameObject>& own : players_own)
    if (GameObject* o = own.get())
      for (const Text* t : o->getComponentsInChildren<Text>(true)) typed.push_back(t);
  std::erase_if(captions_, [](const Caption& c) { return !c.text; });
  std::unordered_set<const Text*> known;
  for (const Caption& c : captions_) known.insert(c.text.get());
  for (Text* text : gameObject().getComponentsInChildren<Text>(true)) {
    if (known.count(text) || std::find(typed.begin(), typed.end(), text) != typed.end()) continue;
    // Shown as nothing yet: the next pass translates it.
    captions_.push_back({Ref<Text>(text), text->text, std::string()});
  }
}

void Localizer::refresh() {
  version_ = languageVersion();
  framesSinceGather_ = 0;
  const Language language = currentLanguage();
  gather();
  for (Caption& c : captions_) {
    Text& text = *c.text;
    if (text.text != c.shown) c.source = text.text;
    c.shown = translate(c.source, language);
    text.text = c.shown;
  }
}

}  // namespace bw
