#pragma once
// Sizes its rectangle to what its layout or text needs (a scroll list's content).
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace bw {

class ContentSizeFitter : public Component {
  BW_COMPONENT(ContentSizeFitter)

 public:
  enum class FitMode { Unconstrained = 0, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::PreferredSize;

  // Resizes the rectangle (the UI system calls it every frame, children first).
  void fit();
};
// Not a run: 1 is no fit mode.
template <>
struct EnumRange<ContentSizeFitter::FitMode> {
  static constexpr bool valid(long long v) {
    return v == static_cast<int>(ContentSizeFitter::FitMode::Unconstrained) ||
           v == static_cast<int>(ContentSizeFitter::FitMode::PreferredSize);
  }
};

}  // namespace bw
