#include "walkers/PlayerController.h"

#include <cmath>

#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "input/PlatformManager.h"
#include "walkers/MouseLook.h"

namespace bw {

BW_REFLECT(PlayerController, Component, field("controller", &PlayerController::controller),
           field("cam", &PlayerController::cam), field("speedPlayer", &PlayerController::speedPlayer),
           field("speedCam", &PlayerController::speedCam), field("gravity", &PlayerController::gravity),
           field("jumpSpeed", &PlayerController::jumpSpeed), field("speedSprint", &PlayerController::speedSprint),
           field("timeSprint", &PlayerController::timeSprint),
           field("recoverySprint", &PlayerController::recoverySprint), field("flight", &PlayerController::flight),
           field("jump", &PlayerController::jump), field("currentSpeed", &PlayerController::currentSpeed),
           field("currentTimeSprint", &PlayerController::currentTimeSprint),
           field("rotation", &PlayerController::rotation), field("velectoly", &PlayerController::velectoly),
           op("Jump", &PlayerController::Jump), op("Fly", &PlayerController::Fly))

namespace {
constexpr float kPitchLimit = 90.0f;  // degrees
}  // namespace

void PlayerController::start() {
  // std::clamp in update needs an upper bound that is not below 0, so a negative or non-finite
  // stamina becomes 0 here.
  if (!std::isfinite(timeSprint) || timeSprint < 0) {
    Log::warning("PlayerController on \"" + gameObject().path() + "\": timeSprint " + std::to_string(timeSprint) +
                 " is no stamina; no sprint");
    timeSprint = 0;
  }
  currentTimeSprint = timeSprint;
  if (!controller) controller.reset(gameObject().getComponent<CharacterController>());
  if (!controller) Log::warning("PlayerController on \"" + gameObject().path() + "\" has no CharacterController; it cannot move");
  // On a touch screen the pointer is the player's finger (with --mobile the
  // mouse stands in for it): locking it would leave the HUD unreachable.
  ScriptHelper* services = ScriptHelper::Instance();
  PlatformManager* platform = services ? services->platform_manager.get() : nullptr;
  if (platform && platform->control == PlatformManager::Control::Mobile) return;
  Input& input = Engine::current().input();
  input.setCursorLocked(true);
  input.setCursorVisible(false);
}

// Every frame while enabled, also after the body was switched off and on again.
void PlayerController::update() {
  const Input& input = Engine::current().input();
  const float dt = Engine::current().time().deltaTime();

  if (input.getKeyDown(Key::V, keys_) || flightRequested_) {
    flight = !flight;
    velectoly = {};
  }
  flightRequested_ = false;

  // One degree per unit of the mouse axes at the default sensitivity.
  const Vec2 look = bodyLook() * lookSensitivityFactor();
  if (std::isfinite(look.x) && std::isfinite(look.y)) {
    rotation.x -= look.y;
    rotation.y += look.x;
    rotation.x = std::clamp(rotation.x, -kPitchLimit, kPitchLimit);
  }
  const float t = clamp01(dt * speedCam);
  transform().setRotation(Quat::nlerp(transform().rotation(), Quat::euler(0, rotation.y, 0), t));
  GameObject* camera = cam.get();
  if (camera)
    camera->transform().setLocalRotation(Quat::nlerp(camera->transform().localRotation(), Quat::euler(rotation.x, 0, 0), t));

  const Vec2 move = bodyMove(false);
  const Vec3 axes{move.x, 0, move.y};
  const Transform& frame = (flight && camera) ? camera->transform() : transform();
  const Vec3 dir = frame.transformDirection(axes);

  CharacterController* capsule = controller.get();
  if (capsule && capsule->isGrounded()) {
    currentSpeed = speedPlayer;
    if (!input.getKey(Key::LeftShift)) {
      currentTimeSprint = std::clamp(currentTimeSprint + dt * recoverySprint, 0.0f, timeSprint);
    } else if (currentTimeSprint > 0) {
      currentSpeed = speedSprint;
      currentTimeSprint -= dt;  // a whole frame: the last one may end just below 0
    }
    // Every landing ends the fall, after a jump or a walk off an edge: the
    // speed gathered on the way down never carries into the next fall.
    if (jump || velectoly.y < 0) velectoly.y = 0;
    jump = false;
    if (!flight && (input.getKeyDown(Key::Space, keys_) || jumpRequested_)) {
      jump = true;
      velectoly.y = jumpSpeed;
    }
  } else {
    currentSpeed = speedPlayer * (flight ? 2.0f : 0.5f);
    if (!flight) velectoly.y += Physics::gravity().y * dt * gravity;
  }

  jumpRequested_ = false;  // a request made in the air is dropped

  if (capsule) capsule->move((dir * currentSpeed + velectoly) * dt);
}

// Its jump and flight keys are its own while it is the body in use.
void PlayerController::onEnable() { keys_ = Engine::current().input().reserveKeys({Key::Space, Key::V}); }

void PlayerController::onDisable() {
  if (Engine* engine = Engine::currentOrNull()) engine->input().releaseKeys(keys_);
  keys_ = 0;
}

void PlayerController::Jump() { jumpRequested_ = true; }
void PlayerController::Fly() { flightRequested_ = true; }

void PlayerController::face(float yawDegrees) {
  if (!std::isfinite(yawDegrees)) return;
  // rotation is set too, or the next update would blend back to the old look.
  rotation = {0, yawDegrees, 0};
  transform().setRotation(Quat::euler(0, yawDegrees, 0));
  if (GameObject* camera = cam.get()) camera->transform().setLocalRotation(Quat::identity());
}

}  // namespace bw
