#pragma once
// The world's gravity from the settings panel: reset to Earth's at the
// scene's creation, then changed one axis at a time by the panel's sliders;
// the key X sets the x axis to 20 m/s².
#include "engine/scene/Component.h"

namespace bw {

class CustomSettings : public Component {
  BW_COMPONENT(CustomSettings)

 public:
  // m/s²; a value that is not a number is refused (logged).
  void SetPhysicsX(float x);
  void SetPhysicsY(float y);
  void SetPhysicsZ(float z);

  void awake() override;
  void update() override;

 private:
  void setAxis(int axis, float value);
};

}  // namespace bw
