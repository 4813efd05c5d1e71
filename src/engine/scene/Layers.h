#pragma once
// The 32 named collision and ray layers.
#include <cstdint>
#include <string>
#include <string_view>

namespace bw {

namespace Layers {
constexpr int kDefault = 0;
constexpr int kTransparentFX = 1;
constexpr int kIgnoreRaycast = 2;  // the built-in layer that ray casts skip by default
constexpr int kWater = 4;
constexpr int kUI = 5;
constexpr int kObject = 8;  // buildable objects, attachments, ragdolls
constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr uint32_t kDefaultRaycastMask = ~(1u << kIgnoreRaycast);

// -1 for an unknown name.
int fromName(std::string_view name);
// Empty for an unnamed layer.
std::string name(int layer);
constexpr uint32_t mask(int layer) { return 1u << layer; }
}  // namespace Layers

}  // namespace bw
