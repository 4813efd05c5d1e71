#include "walkers/PlayerControllerRigidbody1.h"

#include <cmath>

#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "player/WalkStep.h"
#include "walkers/MouseLook.h"

namespace bw {

BW_REFLECT(PlayerControllerRigidbody1, Component, field("camera", &PlayerControllerRigidbody1::camera),
           field("playerSpeed", &PlayerControllerRigidbody1::playerSpeed),
           field("camSpeed", &PlayerControllerRigidbody1::camSpeed),
           field("smooth_time", &PlayerControllerRigidbody1::smooth_time),
           field("fly_speed", &PlayerControllerRigidbody1::fly_speed),
           field("Gravity", &PlayerControllerRigidbody1::Gravity),
           field("GroundHeight", &PlayerControllerRigidbody1::GroundHeight),
           field("GroundControl", &PlayerControllerRigidbody1::GroundControl),
           field("AirControl", &PlayerControllerRigidbody1::AirControl),
           field("JumpVelocity", &PlayerControllerRigidbody1::JumpVelocity),
           field("rotate", &PlayerControllerRigidbody1::rotate), field("jump", &PlayerControllerRigidbody1::jump),
           field("fly", &PlayerControllerRigidbody1::fly), field("ragdoll", &PlayerControllerRigidbody1::ragdoll),
           field("rotation", &PlayerControllerRigidbody1::rotation),
           field("m_rigidbody", &PlayerControllerRigidbody1::m_rigidbody),
           readonly("grounded", &PlayerControllerRigidbody1::grounded),
           op("Jump", &PlayerControllerRigidbody1::Jump), op("Fly", &PlayerControllerRigidbody1::Fly),
           op("Ragdoll", &PlayerControllerRigidbody1::Ragdoll))

namespace {

constexpr float kPitchLimit = 90.0f;        // degrees
constexpr float kMaxTurnPerFrame = 720.0f;  // degrees
constexpr float kStandUpTime = 0.5f;        // seconds from the fallen pose to upright

PlatformManager* platformManager() {
  ScriptHelper* services = ScriptHelper::Instance();
  return services ? services->platform_manager.get() : nullptr;
}

}  // namespace

void PlayerControllerRigidbody1::start() {
  rotate = true;
  m_rigidbody.reset(gameObject().getComponent<Rigidbody>());
  if (Rigidbody* body = m_rigidbody.get()) {
    body->setFreezeRotation(true);
    body->setUseGravity(false);  // Gravity below is applied by hand
  } else {
    Log::warning("PlayerControllerRigidbody1 on \"" + gameObject().path() + "\" has no Rigidbody; it cannot move");
  }
  if (!camera) Log::warning("PlayerControllerRigidbody1 on \"" + gameObject().path() + "\" has no camera");
}

void PlayerControllerRigidbody1::update() {
  if (!rotate) return;
  PlatformManager* platform = platformManager();
  if (!platform) {
    if (!warnedNoInput_) Log::warning("PlayerControllerRigidbody1: the scene has no input switch (ScriptHelper.platform_manager)");
    warnedNoInput_ = true;
    return;
  }
  // The same look as the regular player's: one sensitivity for both bodies,
  // and a burst of device input capped to a finite turn.
  // A free cursor on the desktop points at an open menu, not at the view.
  const Vec2 look = mouseSteersBody() ? platform->Rotation() : Vec2{};
  // camSpeed is the look at the default sensitivity; the player's setting scales it.
  auto turn = [scale = camSpeed * lookSensitivityFactor() * PlayerControllerRigidbody::kLookScale](float axis) {
    const float degrees = axis * scale;
    return std::isfinite(degrees) ? std::clamp(degrees, -kMaxTurnPerFrame, kMaxTurnPerFrame) : 0.0f;
  };
  rotation.x += turn(look.y);
  rotation.y += turn(look.x);
  rotation.x = std::clamp(rotation.x, -kPitchLimit, kPitchLimit);

  const float t = clamp01(Engine::current().time().deltaTime() * smooth_time);
  Rigidbody* body = m_rigidbody.get();
  if (body && !standingUp_) {
    // The body keeps whatever pitch and roll it has (none while frozen) and
    // takes the look's yaw.
    const Quat current = body->rotation();
    const Vec3 e = current.eulerAngles();
    body->moveRotation(Quat::nlerp(current, Quat::euler(e.x, rotation.y, e.z), t));
  }
  if (GameObject* cam = camera.get())
    cam->transform().setLocalRotation(Quat::nlerp(cam->transform().localRotation(), Quat::euler(rotation.x, 0, 0), t));
}

void PlayerControllerRigidbody1::fixedUpdate() {
  standUpStep();
  Move();
}

void PlayerControllerRigidbody1::standUpStep() {
  if (!standingUp_) return;
  Rigidbody* body = m_rigidbody.get();
  if (!body) {
    standingUp_ = false;
    return;
  }
  // Progress is measured from the stored start pose, not from the current rotation, so the turn
  // takes the same time from any angle: 0.1 s in, t is 0.2 and a 90 degree tilt has closed by 18
  // degrees.
  standUpElapsed_ += Engine::current().time().fixedDeltaTime();
  const float t = clamp01(standUpElapsed_ / kStandUpTime);
  body->moveRotation(Quat::slerp(standUpFrom_, standUpTo_, t));
  // Spin left over from the fall would otherwise keep turning the body against the planned pose.
  body->setAngularVelocity({});
  if (t >= 1.0f) {
    standingUp_ = false;
    rotation.y = standUpTo_.eulerAngles().y;  // the look goes on from the heading it got up with
  }
}

void PlayerControllerRigidbody1::Move() {
  Rigidbody* body = m_rigidbody.get();
  if (!body) return;
  PlatformManager* platform = platformManager();
  const Transform& bodyFrame = transform();
  grounded_ =
      Physics::raycast(scene(), bodyFrame.position(), Gravity.normalized(), GroundHeight, Layers::kDefaultRaycastMask)
          .has_value();
  const Vec2 move = platform ? platform->Move(false) : Vec2{};
  const Vec3 input{move.x, 0, move.y};

  if (fly) {
    // Along the camera's frame, so pitch climbs and dives; fly_speed is a
    // factor on the walking speed.
    const Transform& frame = camera ? camera->transform() : bodyFrame;
    body->setVelocity(frame.transformDirection(input).normalized() * playerSpeed * fly_speed);
    return;  // no gravity; a pending jump waits for the ground
  }

  // Any input at all walks at full speed.
  const Vec3 target = bodyFrame.transformDirection(input).normalized() * playerSpeed;
  stepWalkVelocity(*body, bodyFrame, target, grounded_ ? GroundControl : AirControl, jump && grounded_, JumpVelocity);
  body->addForce(Gravity * body->mass(), ForceMode::Force);
  jump = false;  // a request made in the air is dropped
}

void PlayerControllerRigidbody1::face(float yawDegrees) {
  if (!std::isfinite(yawDegrees)) return;
  // Without the new yaw in rotation, the next update would turn the body back.
  rotation = {0, yawDegrees, 0};
  const Quat heading = Quat::euler(0, yawDegrees, 0);
  if (Rigidbody* body = m_rigidbody.get(); body && body->isSimulated())
    body->setRotation(heading);
  else
    transform().setRotation(heading);
  if (GameObject* cam = camera.get()) cam->transform().setLocalRotation(Quat::identity());
}

// The request waits for the next Move that is not flying, so several calls before it make one jump
// at most.
void PlayerControllerRigidbody1::Jump() { jump = true; }

void PlayerControllerRigidbody1::Fly() { fly = !fly; }

void PlayerControllerRigidbody1::Ragdoll() {
  ragdoll = !ragdoll;
  Rigidbody* body = m_rigidbody.get();
  if (!body) return;
  // The freeze is flipped, not set from ragdoll, so the two stay in step only while nothing else
  // changes the freeze; start freezes it for the upright state.
  body->setFreezeRotation(!body->freezeRotation());
  if (ragdoll) {
    // Falling again ends an unfinished stand-up, which would otherwise keep pulling the body
    // upright.
    standingUp_ = false;
    return;
  }
  standUpFrom_ = body->rotation();
  standUpTo_ = PlayerControllerRigidbody::uprightWithHeading(standUpFrom_);
  standUpElapsed_ = 0;
  // A body already upright to within 0.01 needs no stand-up, so update keeps control of its yaw.
  standingUp_ = Quat::angle(standUpFrom_, standUpTo_) > 0.01f;
}

}  // namespace bw
