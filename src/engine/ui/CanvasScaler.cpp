/*
 * Computes the pixels per canvas unit, falling back to 1 for sizes or factors that are not
 * positive.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/math/Scalar.h"

namespace bw {

BW_REFLECT(CanvasScaler, Component, field("uiScaleMode", &CanvasScaler::uiScaleMode),
           field("referenceResolution", &CanvasScaler::referenceResolution),
           field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight),
           field("scaleFactor", &CanvasScaler::scaleFactor))

float CanvasScaler::scaleFor(Vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  if (!(screen.x > 0 && screen.y > 0 && referenceResolution.x > 0 && referenceResolution.y > 0)) return 1;
  float m = clamp01(matchWidthOrHeight);
  // With m at 0.5 and a 1920x1080 reference, a 3840x1080 screen gives logs 1 and 0, so the scale
  // is 2^0.5, about 1.41, where a plain average would give 1.5.
  float logW = std::log2(screen.x / referenceResolution.x);
  float logH = std::log2(screen.y / referenceResolution.y);
  return std::exp2((1 - m) * logW + m * logH);
}

}  // namespace bw
