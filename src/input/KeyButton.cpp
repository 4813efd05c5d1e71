/*
 * Keeps a held flag for each key 0 to 9 and turns the flags into hub events. ButtonDown only sets
 * a flag; update raises Press for every set flag each frame, and ButtonUp clears the flag and
 * raises Up at once. Under Pc control the key objects stay active and Click only draws or hides
 * them; otherwise Click activates or deactivates them.
 */
#include "input/KeyButton.h"

#include "services/ScriptHelper.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "input/ButtonEvent.h"
#include "input/PlatformManager.h"

namespace bw {

BW_REFLECT(KeyButton, Component,
           field("buttons", &KeyButton::buttons),
           field("active", &KeyButton::active),
           field("buttons_down", &KeyButton::buttons_down),
           op("Click", &KeyButton::Click),
           op("ButtonDown", &KeyButton::ButtonDown),
           op("ButtonUp", &KeyButton::ButtonUp))

::ButtonEvent* KeyButton::hub() {
  ScriptHelper* services = ScriptHelper::Instance();
  // Null without a services object or hub; callers then skip the events but still keep the flags
  // up to date.
  return services ? services->button_event.get() : nullptr;
}

bool KeyButton::validKey(int key, const char* what) {
  // Done before the range test, so that after a true result the caller can index the list
  // directly.
  buttons_down.resize(kKeys, false);  // a data file may have given a shorter list
  if (key >= 0 && key < kKeys) return true;
  Log::warning(std::string("KeyButton on \"") + gameObject().path() + "\": " + what + " of key " +
               std::to_string(key) + ", which the keypad does not have (0 to 9)");
  return false;
}

void KeyButton::awake() {
  buttons_down.resize(kKeys, false);
  // Hidden until start knows the input mode; under touch control they wait for the first Click.
  setButtonsActive(false);
}

void KeyButton::start() {
  // The input mode is settled before any first frame (the touch switch runs
  // at creation), and the locator is there from now on.
  ScriptHelper* services = ScriptHelper::Instance();
  PlatformManager* platform = services ? services->platform_manager.get() : nullptr;
  keysAlwaysLive_ = platform && platform->control == PlatformManager::Control::Pc;
  if (!keysAlwaysLive_) return;
  setButtonsActive(true);
  // Under Pc control the loaded value of active decides only whether the keys are drawn, not
  // whether they work.
  setKeysDrawn(active);
}

void KeyButton::update() {
  // Comes before the hub test, so keys light up even when nobody receives their events.
  lightHeldKeys();
  ::ButtonEvent* events = hub();
  if (!events) return;
  for (int n = 0; n < kKeys && n < static_cast<int>(buttons_down.size()); ++n)
    if (buttons_down[static_cast<size_t>(n)]) events->Press(n);
}

void KeyButton::lightHeldKeys() {
  // Only keys whose held state changed are retinted: this runs every frame.
  lit_.resize(buttons_down.size(), false);
  // Bounded by both lists, since a scene may assign fewer key graphics than there are flags.
  for (size_t n = 0; n < buttons.size() && n < buttons_down.size(); ++n) {
    GameObject* key = buttons[n].get();
    if (!key || lit_[n] == buttons_down[n]) continue;
    lit_[n] = buttons_down[n];
    const Color tint = lit_[n] ? kHeldTint : Color::white();
    for (Graphic* g : key->getComponentsInChildren<Graphic>(true)) g->tint = tint;
  }
}

void KeyButton::ButtonDown(int key) {
  if (!validKey(key, "press")) return;
  buttons_down[static_cast<size_t>(key)] = true;
}

void KeyButton::ButtonUp(int key) {
  if (!validKey(key, "release")) return;
  buttons_down[static_cast<size_t>(key)] = false;
  if (::ButtonEvent* events = hub()) events->Up(key);
}

void KeyButton::Click() {
  if (keysAlwaysLive_) {
    active = !active;
    setKeysDrawn(active);
    return;
  }
  if (active) {
    setButtonsActive(false);
    ::ButtonEvent* events = hub();
    buttons_down.resize(kKeys, false);
    for (int n = 0; n < kKeys; ++n) {
      // Every number is released, held or not: a key deactivated under the finger may send no
      // release of its own, and its flag would go on raising Press each frame.
      buttons_down[static_cast<size_t>(n)] = false;
      if (events) events->Up(n);
    }
    active = false;
  } else {
    setButtonsActive(true);
    active = true;
  }
}

// Unlike setButtonsActive, this leaves the objects active and changes only their graphics,
// including those on inactive children.
void KeyButton::setKeysDrawn(bool drawn) {
  for (auto& b : buttons)
    if (GameObject* key = b.get())
      for (Graphic* g : key->getComponentsInChildren<Graphic>(true)) {
        g->drawn = drawn;
        g->raycastTarget = drawn;  // no clicks on keys nobody can see
      }
}

void KeyButton::setButtonsActive(bool shown) {
  for (auto& b : buttons)
    if (GameObject* key = b.get()) key->setActive(shown);
}

}  // namespace bw
