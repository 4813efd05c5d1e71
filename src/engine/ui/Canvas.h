#pragma once
// The root of a UI tree: a screen-overlay canvas drawn over the 3D scene,
// canvases of higher sortOrder on top. Its RectTransform covers the screen;
// with a CanvasScaler its units are reference pixels, else screen pixels.
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"

namespace bw {

class Canvas : public Component {
  BW_COMPONENT(Canvas)

 public:
  int sortOrder = 0;
  // A nested canvas is part of its parent's tree unless it overrides sorting.
  bool overrideSorting = false;

  // Screen pixels per canvas unit (set by the UI system from the scaler).
  float scaleFactor() const { return scaleFactor_; }
  // Not below another canvas: it covers the screen.
  bool isRootCanvas() const;
  // Drawn as a layer of its own: a root canvas, or one overriding the sorting.
  bool drawsSeparately() const { return overrideSorting || isRootCanvas(); }
  // Sizes and places the canvas for a screen of `screen` pixels.
  void fitScreen(Vec2 screen);

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class UiWorld;
  float scaleFactor_ = 1;
  int uiWorldIndex_ = -1;
};

}  // namespace bw
