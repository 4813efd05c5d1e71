#pragma once
// The world's gravity from the settings panel: reset to Earth's at the
// scene's creation, then changed one axis at a time by the panel's sliders;
// the key X sets the x axis to 20 m/s². The sliders and their value texts
// show the world's gravity however it was set (after X too).
#include <vector>

#include "engine/scene/Component.h"

namespace bw {

class Slider;
class ValueText;

class CustomSettings : public Component {
  BW_COMPONENT(CustomSettings)

 public:
  // ---- set in the scene: the sliders and value texts of x, y and z ----
  std::vector<Ref<Slider>> gravity_sliders;
  std::vector<Ref<ValueText>> gravity_values;

  // m/s²; a value that is not a number is refused (logged).
  void SetPhysicsX(float x);
  void SetPhysicsY(float y);
  void SetPhysicsZ(float z);

  void awake() override;
  void update() override;

 private:
  void setAxis(int axis, float value);
  void showGravity();
};

}  // namespace bw
