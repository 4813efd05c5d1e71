/*
 * Formats a number and writes it, with the suffix, into the Text on the same object.
 */
#include "engine/ui/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace bw {

BW_REFLECT(ValueText, Component, field("decimals", &ValueText::decimals), field("suffix", &ValueText::suffix),
           op("Show", &ValueText::Show))

void ValueText::Show(float value) {
  Text* text = gameObject().getComponent<Text>();
  if (!text) {
    Log::warning("ValueText on \"" + gameObject().path() + "\": no Text beside it");
    return;
  }
  // NaN or infinity leaves the previous text standing.
  if (!std::isfinite(value)) return;
  // The longest float takes 47 characters at six places: sign, 39 digits, point, 6 decimals.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 6), static_cast<double>(value));
  text->text = buf + suffix;
}

}  // namespace bw
