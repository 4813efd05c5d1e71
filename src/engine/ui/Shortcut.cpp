/*
 * Turns the binding text into a key, mouse button or wheel direction and answers from the frame's
 * input whether it was used. The queries go through kind(), which parses again only when the text
 * has changed. Enabling and disabling enter and remove the shortcut in the scene's UiWorld.
 */
#include "engine/ui/Shortcut.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiWorld.h"

namespace bw {

BW_REFLECT(Shortcut, Component, field("binding", &Shortcut::binding), readonly("held", &Shortcut::isHeld))

void Shortcut::onEnable() { scene().extension<UiWorld>().add(*this); }

void Shortcut::onDisable() {
  // Looks the UiWorld up without relying on it being there.
  if (auto* world = scene().findExtension<UiWorld>()) world->remove(*this);
}

void Shortcut::parse() const {
  if (parsed_ == binding) return;  // an unknown name is logged once
  parsed_ = binding;
  // Reset first, so a binding that names nothing doesn't keep the kind of the previous one.
  kind_ = Kind::None;
  if (binding.empty()) return;
  if (binding == "WheelUp") {
    kind_ = Kind::WheelUp;
  } else if (binding == "WheelDown") {
    kind_ = Kind::WheelDown;
  } else if (binding.size() == 6 && binding.rfind("Mouse", 0) == 0 && binding[5] >= '0' && binding[5] <= '2') {
    kind_ = Kind::Mouse;
    mouseButton_ = binding[5] - '0';
  } else if (Key k = keyFromName(binding); k != Key::Unknown) {
    kind_ = Kind::Key;
    key_ = k;
  } else {
    Log::warning("Shortcut on " + gameObject().path() + ": \"" + binding +
                 "\" names no key, mouse button (Mouse0..Mouse2) or wheel (WheelUp, WheelDown)");
  }
}

Shortcut::Kind Shortcut::kind() const {
  parse();
  return kind_;
}

bool Shortcut::wentDown(const Input& input) const {
  switch (kind()) {
    case Kind::Key: return input.getKeyDown(key_);
    case Kind::Mouse: return input.getMouseButtonDown(mouseButton_);
    default: return false;
  }
}

bool Shortcut::wentUp(const Input& input) const {
  switch (kind()) {
    // Also true whenever the key is simply not down, so a missed release event can't leave the
    // shortcut held. The answer means a release only for a shortcut that is held.
    case Kind::Key: return input.getKeyUp(key_) || !input.getKey(key_);
    case Kind::Mouse: return input.getMouseButtonUp(mouseButton_) || !input.getMouseButton(mouseButton_);
    default: return false;
  }
}

int Shortcut::wheelNotches(const Input& input) const {
  const float w = input.wheelDelta();
  // Movement against the bound direction gives 0. A small step of 0.3 still counts as one notch,
  // and 2.6 rounds to 3.
  const Kind k = kind();
  if ((k == Kind::WheelUp && w > 0) || (k == Kind::WheelDown && w < 0))
    return std::max(1, static_cast<int>(std::lround(std::fabs(w))));
  return 0;
}

}  // namespace bw
