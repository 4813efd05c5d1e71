#include "settings/CustomSettings.h"

#include <cmath>

#include "services/HudState.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Slider.h"
#include "engine/ui/ValueText.h"

namespace bw {

BW_REFLECT(CustomSettings, Component, field("gravity_sliders", &CustomSettings::gravity_sliders),
           field("gravity_values", &CustomSettings::gravity_values), op("SetPhysicsX", &CustomSettings::SetPhysicsX),
           op("SetPhysicsY", &CustomSettings::SetPhysicsY), op("SetPhysicsZ", &CustomSettings::SetPhysicsZ))

namespace {
constexpr float kXKeyGravity = 20;  // m/s², along x, on the key X
}  // namespace

void CustomSettings::awake() { Engine::current().setGravity({0, -9.81f, 0}); }

void CustomSettings::update() {
  // Behind the pause menu X is a letter of the save name.
  if (HudState::scenePauseMenuOpen()) return;
  if (Engine::current().input().getKeyDown(Key::X)) SetPhysicsX(kXKeyGravity);
  showGravity();
}

void CustomSettings::showGravity() {
  const Vec3 g = Engine::current().gravity();
  for (size_t axis = 0; axis < 3 && axis < gravity_sliders.size(); ++axis) {
    Slider* slider = gravity_sliders[axis].get();
    const float value = axis == 0 ? g.x : axis == 1 ? g.y : g.z;
    if (!slider || !std::isfinite(value)) continue;
    // Without the slider's event: showing the gravity must not set it (a
    // value beyond the slider's range would be clamped into it).
    if (std::fabs(slider->value() - value) > 1e-4f) slider->setValueWithoutNotify(value);
    if (axis < gravity_values.size())
      if (ValueText* text = gravity_values[axis].get()) text->Show(value);
  }
}

void CustomSettings::SetPhysicsX(float x) { setAxis(0, x); }
void CustomSettings::SetPhysicsY(float y) { setAxis(1, y); }
void CustomSettings::SetPhysicsZ(float z) { setAxis(2, z); }

void CustomSettings::setAxis(int axis, float value) {
  if (!std::isfinite(value)) {
    Log::warning(std::string("CustomSettings: gravity along ") + "xyz"[axis] +
                 " must be a number; gravity stays as it was");
    return;
  }
  // Starts from the gravity in force, so the other two axes keep their values, whoever set them.
  Vec3 g = Engine::current().gravity();
  (axis == 0 ? g.x : axis == 1 ? g.y : g.z) = value;
  Engine::current().setGravity(g);
}

}  // namespace bw
