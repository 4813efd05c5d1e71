#pragma once
// How a canvas's units map to screen pixels: constant, or scaled with the
// screen against a reference resolution.
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace bw {

class CanvasScaler : public Component {
  BW_COMPONENT(CanvasScaler)

 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1920, 1080};
  // 0 follows the width, 1 the height, in between a blend in log space.
  float matchWidthOrHeight = 0.5f;
  float scaleFactor = 1;  // ConstantPixelSize

  // scale = 2^((1 - m)·log2(w / refW) + m·log2(h / refH)).
  float scaleFor(Vec2 screen) const;
};
BW_ENUM_RANGE(CanvasScaler::ScaleMode, ConstantPixelSize, ScaleWithScreenSize);

}  // namespace bw
