/*
 * Gives walkers their look, movement and sensitivity without their having to know which services
 * exist. Each helper looks the services up again on every call and keeps no state, falling back to
 * the engine's input or stored settings when one is absent.
 */
#include "walkers/MouseLook.h"

#include <cmath>

#include "flow/GameManager.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "settings/GameSettings.h"

namespace bw {

namespace {

PlatformManager* platformManager() {
  ScriptHelper* services = ScriptHelper::Instance();
  return services ? services->platform_manager.get() : nullptr;
}

}  // namespace

// Only desktop control depends on the cursor lock; with touch control or no platform manager the
// answer is true.
bool mouseSteersBody() {
  PlatformManager* platform = platformManager();
  if (!platform || platform->control != PlatformManager::Control::Pc) return true;
  return Engine::current().input().cursorLocked();
}

bool touchPlay() {
  PlatformManager* platform = platformManager();
  return platform && platform->control == PlatformManager::Control::Mobile;
}

Vec2 bodyLook() {
  if (!mouseSteersBody()) return {};
  if (PlatformManager* platform = platformManager()) {
    // Rotation() gives the upward movement negated unless inverted; the
    // mouse axes' convention is upward positive.
    const Vec2 r = platform->Rotation();
    // Without inversion, an upward movement of 2 arrives as -2 and leaves as 2.
    return {r.x, -r.y};
  }
  const Input& input = Engine::current().input();
  return {input.getAxis("Mouse X"), input.getAxis("Mouse Y")};
}

// The cursor lock is not checked here, unlike in bodyLook.
Vec2 bodyMove(bool raw) {
  if (PlatformManager* platform = platformManager()) return platform->Move(raw);
  const Input& input = Engine::current().input();
  return raw ? Vec2{input.getAxisRaw("Horizontal"), input.getAxisRaw("Vertical")}
             : Vec2{input.getAxis("Horizontal"), input.getAxis("Vertical")};
}

// The regular player's live camSpeed comes first, then the stored setting. With a default of 4, a
// sensitivity of 6 would give 1.5.
float lookSensitivityFactor() {
  const float reference = static_cast<float>(settings::sensitivity.defaultValue);
  float sensitivity = reference;
  ScriptHelper* services = ScriptHelper::Instance();
  GameManager* game = services ? services->game_manager.get() : nullptr;
  if (PlayerControllerRigidbody* player = game ? game->playerController.get() : nullptr) {
    sensitivity = player->camSpeed;
  } else if (Engine* engine = Engine::currentOrNull()) {
    sensitivity = static_cast<float>(settings::sensitivity.read(engine->prefs()));
  }
  const float factor = sensitivity / reference;
  // A zero default would make the division infinite or NaN; 1 keeps the body's own speed.
  return std::isfinite(factor) ? factor : 1.0f;
}

}  // namespace bw
