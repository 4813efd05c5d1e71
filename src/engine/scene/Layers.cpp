/*
 * Translates between layer numbers and names through a table built once, in which unnamed layers
 * hold an empty string.
 */
#include "engine/scene/Layers.h"

#include <array>
#include <charconv>

namespace bw::Layers {

namespace {
const std::array<const char*, 32>& names() {
  static const std::array<const char*, 32> table = [] {
    std::array<const char*, 32> t{};
    t.fill("");
    t[kDefault] = "Default";
    t[kTransparentFX] = "TransparentFX";
    t[kIgnoreRaycast] = "Ignore Raycast";
    t[kWater] = "Water";
    t[kUI] = "UI";
    t[kObject] = "Object";
    return t;
  }();
  return table;
}
}  // namespace

int fromName(std::string_view name) {
  // Without the empty test, "" would match the first unnamed layer, 3.
  for (int i = 0; i < 32; ++i)
    if (name == names()[i] && !name.empty()) return i;
  // Digits work too: "12" gives 12, while "12a" and "32" give -1.
  int n = -1;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec == std::errc() && p == name.data() + name.size() && n >= 0 && n < 32) return n;
  return -1;
}

std::string name(int layer) {
  if (layer < 0 || layer >= 32) return "";
  return names()[layer];
}

}  // namespace bw::Layers
