#include "settings/CustomSettings.h"

#include <cmath>

#include "core/GUIManager.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"

namespace bw {

BW_REFLECT(CustomSettings, Component, op("SetPhysicsX", &CustomSettings::SetPhysicsX),
           op("SetPhysicsY", &CustomSettings::SetPhysicsY), op("SetPhysicsZ", &CustomSettings::SetPhysicsZ))

namespace {
constexpr float kXKeyGravity = 20;  // m/s², along x, on the key X
}  // namespace

void CustomSettings::awake() { Engine::current().setGravity({0, -9.81f, 0}); }

void CustomSettings::update() {
  // Behind the pause menu X is a letter of the save name.
  if (GUIManager::scenePauseMenuOpen()) return;
  if (Engine::current().input().getKeyDown(Key::X)) SetPhysicsX(kXKeyGravity);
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
  Vec3 g = Engine::current().gravity();
  (axis == 0 ? g.x : axis == 1 ? g.y : g.z) = value;
  Engine::current().setGravity(g);
}

}  // namespace bw
