#include "walkers/GravityFPSWalker.h"

#include <cmath>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "player/WalkStep.h"
#include "walkers/MouseLook.h"

namespace bw {

BW_REFLECT(GravityFPSWalker, Component, field("LookTransform", &GravityFPSWalker::LookTransform),
           field("Gravity", &GravityFPSWalker::Gravity), field("RotationRate", &GravityFPSWalker::RotationRate),
           field("Velocity", &GravityFPSWalker::Velocity), field("GroundControl", &GravityFPSWalker::GroundControl),
           field("AirControl", &GravityFPSWalker::AirControl), field("JumpVelocity", &GravityFPSWalker::JumpVelocity),
           field("GroundHeight", &GravityFPSWalker::GroundHeight), field("camSpeed", &GravityFPSWalker::camSpeed),
           field("jump", &GravityFPSWalker::jump), field("rigidbody", &GravityFPSWalker::rigidbody),
           field("rotation", &GravityFPSWalker::rotation), readonly("grounded", &GravityFPSWalker::grounded),
           op("Jump", &GravityFPSWalker::Jump))

namespace {
constexpr float kPitchLimit = 90.0f;  // degrees
// Below this (m/s^2) a gravity gives no direction: no righting, no ground.
constexpr float kNoGravity = 1e-5f;
}  // namespace

void GravityFPSWalker::start() {
  rigidbody.reset(gameObject().getComponent<Rigidbody>());
  if (Rigidbody* body = rigidbody.get()) {
    body->setFreezeRotation(true);
    body->setUseGravity(false);
  } else {
    Log::warning("GravityFPSWalker on \"" + gameObject().path() + "\" has no Rigidbody; it cannot move");
  }
}

void GravityFPSWalker::update() {
  const Input& input = Engine::current().input();
  jump = jump || input.getKeyDown(Key::Space, keys_);  // held until a physics step takes it
  const Vec2 look = bodyLook() * (camSpeed * lookSensitivityFactor());
  const float lookX = look.x, lookY = look.y;
  if (std::isfinite(lookX) && std::isfinite(lookY)) {
    rotation.x -= lookY;
    rotation.y += lookX;
    rotation.x = std::clamp(rotation.x, -kPitchLimit, kPitchLimit);
  }
  if (GameObject* look = LookTransform.get()) look->transform().setLocalRotation(Quat::euler(rotation.x, rotation.y, 0));
}

Quat GravityFPSWalker::uprightFor(const Quat& body, const Vec3& gravity) {
  const Vec3 up = -gravity.normalized();
  Vec3 forward = Vec3::cross(gravity, body * Vec3::right());
  // A gravity along the body's own right axis leaves no such cross product:
  // the body's forward, already square to that gravity, is kept instead.
  if (forward.sqrLength() < 1e-10f) forward = Vec3::projectOnPlane(body * Vec3::forward(), up);
  if (forward.sqrLength() < 1e-10f) return body;
  return Quat::lookRotation(forward.normalized(), up);
}

void GravityFPSWalker::fixedUpdate() {
  Rigidbody* body = rigidbody.get();
  if (!body) return;
  const bool hasDown = Gravity.isFinite() && Gravity.length() > kNoGravity;
  const Transform& bodyFrame = transform();
  grounded_ = hasDown && Physics::raycast(scene(), bodyFrame.position(), Gravity.normalized(), GroundHeight,
                                          Layers::kDefaultRaycastMask)
                             .has_value();

  // A fixed fraction of the remaining turn each step, not scaled by time.
  if (hasDown) body->setRotation(Quat::nlerp(body->rotation(), uprightFor(body->rotation(), Gravity), RotationRate));

  const Vec2 move = bodyMove(true);
  const Vec3 axes{move.x, 0, move.y};
  const Transform& lookFrame = LookTransform ? LookTransform->transform() : bodyFrame;
  Vec3 target = lookFrame.transformDirection(axes).normalized() * Velocity;
  // Walking stays in the ground's plane: the part along the walker's own
  // gravity goes (the world's vertical, as long as gravity points down).
  target = hasDown ? Vec3::projectOnPlane(target, Gravity.normalized()) : Vec3{target.x, 0, target.z};

  stepWalkVelocity(*body, bodyFrame, target, grounded_ ? GroundControl : AirControl, jump && grounded_, JumpVelocity);
  if (Gravity.isFinite()) body->addForce(Gravity * body->mass(), ForceMode::Force);
  jump = false;  // a press made in the air is dropped
}

// Space is its own while it is the body in use.
void GravityFPSWalker::onEnable() { keys_ = Engine::current().input().reserveKeys({Key::Space}); }

void GravityFPSWalker::onDisable() {
  if (Engine* engine = Engine::currentOrNull()) engine->input().releaseKeys(keys_);
  keys_ = 0;
}

void GravityFPSWalker::Jump() { jump = true; }

void GravityFPSWalker::face(float yawDegrees) {
  if (!std::isfinite(yawDegrees)) return;
  // The body stays as it is (it rights itself); the look takes the heading
  // relative to the body's own.
  const float bodyYaw = transform().eulerAngles().y;
  rotation = {0, yawDegrees - bodyYaw, 0};
  if (GameObject* look = LookTransform.get()) look->transform().setLocalRotation(Quat::euler(rotation));
}

}  // namespace bw
