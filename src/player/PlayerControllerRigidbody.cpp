#include "player/PlayerControllerRigidbody.h"

#include <cmath>
#include <string>

#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "input/PlatformManager.h"
#include "player/WalkStep.h"

namespace bw {

BW_REFLECT(PlayerControllerRigidbody, Component, field("camera", &PlayerControllerRigidbody::camera).required(),
           field("playerSpeed", &PlayerControllerRigidbody::playerSpeed),
           field("camSpeed", &PlayerControllerRigidbody::camSpeed),
           field("smooth_time", &PlayerControllerRigidbody::smooth_time),
           field("fly_speed", &PlayerControllerRigidbody::fly_speed),
           field("Gravity", &PlayerControllerRigidbody::Gravity),
           field("GroundHeight", &PlayerControllerRigidbody::GroundHeight),
           field("GroundControl", &PlayerControllerRigidbody::GroundControl),
           field("AirControl", &PlayerControllerRigidbody::AirControl),
           field("JumpVelocity", &PlayerControllerRigidbody::JumpVelocity),
           field("rotate", &PlayerControllerRigidbody::rotate),
           field("deathMenu", &PlayerControllerRigidbody::deathMenu).required(),
           field("getDamageImg", &PlayerControllerRigidbody::getDamageImg).required(),
           field("jump", &PlayerControllerRigidbody::jump), field("fly", &PlayerControllerRigidbody::fly),
           field("ragdoll", &PlayerControllerRigidbody::ragdoll),
           field("rotation", &PlayerControllerRigidbody::rotation), field("life", &PlayerControllerRigidbody::life),
           field("collider", &PlayerControllerRigidbody::collider),
           field("m_rigidbody", &PlayerControllerRigidbody::m_rigidbody),
           readonly("grounded", &PlayerControllerRigidbody::grounded),
           readonly("standing_up", &PlayerControllerRigidbody::standingUp),
           readonly("spawn_position", &PlayerControllerRigidbody::spawnPosition),
           op("Jump", &PlayerControllerRigidbody::Jump), op("Fly", &PlayerControllerRigidbody::Fly),
           op("Ragdoll", &PlayerControllerRigidbody::Ragdoll),
           op("GetDamage", &PlayerControllerRigidbody::GetDamage),
           op("TakeLife", &PlayerControllerRigidbody::TakeLife), op("Respawn", &PlayerControllerRigidbody::Respawn))

namespace {

constexpr float kPitchLimit = 90.0f;   // degrees
constexpr float kMaxTurnPerFrame = 720.0f;  // degrees
constexpr float kFadeRate = 2.0f;      // overlay alpha per second
constexpr float kStandUpTime = 0.5f;   // seconds from the fallen pose to upright

PlatformManager* platformManager() {
  ScriptHelper* services = ScriptHelper::Instance();
  return services ? services->platform_manager.get() : nullptr;
}

Vec2 flat(const Vec3& v) { return {v.x, v.z}; }

void logFall(float depth) {
  Log::info("player: fell below " + std::to_string(static_cast<int>(depth)) + " m and is back at the map's spawn point");
}

float unsignedAngle(Vec2 a, Vec2 b) {
  const float denom = std::sqrt(a.sqrLength() * b.sqrLength());
  if (denom < 1e-15f) return 0.0f;
  return std::acos(std::clamp(Vec2::dot(a, b) / denom, -1.0f, 1.0f)) * kRadToDeg;
}

}  // namespace

void PlayerControllerRigidbody::start() {
  life = 3;
  rotate = true;
  spawnPosition_ = transform().position();
  spawnRotation_ = transform().rotation();
  spawnKnown_ = true;
  collider.reset(gameObject().getComponent<CapsuleCollider>());
  m_rigidbody.reset(gameObject().getComponent<Rigidbody>());
  if (Rigidbody* body = m_rigidbody.get()) {
    body->setFreezeRotation(true);
    body->setUseGravity(false);  // the controller applies its own Gravity
  } else {
    Log::warning("PlayerControllerRigidbody on \"" + gameObject().path() + "\" has no Rigidbody; it cannot move");
  }
  if (!camera) Log::warning("PlayerControllerRigidbody on \"" + gameObject().path() + "\" has no camera");
}

void PlayerControllerRigidbody::update() {
  if (!rotate) return;
  GameObject* cam = camera.get();
  PlatformManager* platform = platformManager();
  if (!platform && !warnedNoInput_) {
    Log::warning("PlayerControllerRigidbody: the scene has no input switch (ScriptHelper.platform_manager)");
    warnedNoInput_ = true;
  }
  if (!cam || !platform) return;

  // A turn of more than two revolutions in one frame is no look a hand
  // makes: a burst of device input (or a broken one) is capped, so the view
  // stays finite and the unwrapped yaw keeps its precision.
  const Vec2 look = platform->Rotation();
  auto turn = [this](float axis) {
    const float degrees = axis * camSpeed * PlayerControllerRigidbody::kLookScale;
    return std::isfinite(degrees) ? std::clamp(degrees, -kMaxTurnPerFrame, kMaxTurnPerFrame) : 0.0f;
  };
  rotation.x += turn(look.y);
  rotation.y += turn(look.x);  // never wrapped
  rotation.x = std::clamp(rotation.x, -kPitchLimit, kPitchLimit);

  const float t = clamp01(Engine::current().time().deltaTime() * smooth_time);
  const Quat target = Quat::euler(rotation.x, rotation.y, 0);
  cam->transform().setLocalRotation(Quat::slerp(cam->transform().localRotation(), target, t));
}

void PlayerControllerRigidbody::fixedUpdate() {
  // The map keeps this body when it falls off (its physics leaves it in the
  // scene): below the map's fall depth it comes back where the map put it.
  // Seated, the body waits inactive; the seat that falls off the map is
  // removed and hands the player back, below the depth, so the same rule
  // brings a driver home.
  if (transform().position().y < scene().fallDepth()) {
    logFall(scene().fallDepth());
    Respawn();
  }
  StandUpStep();
  Move();
}

void PlayerControllerRigidbody::onEnable() {
  // A seat stands the player up 2 m above itself; one removed below the
  // fall depth leaves the player within that of it.
  constexpr float kStandUpHeight = 2.5f;  // m
  if (spawnKnown_ && transform().position().y < scene().fallDepth() + kStandUpHeight) {
    logFall(scene().fallDepth());
    Respawn();
  }
}

void PlayerControllerRigidbody::Respawn() {
  standingUp_ = false;
  transform().setPositionAndRotation(spawnPosition_, spawnRotation_);
  if (Rigidbody* body = m_rigidbody.get()) {
    body->setVelocity({});
    body->setAngularVelocity({});
  }
  jump = false;
  face(transform().eulerAngles().y);
}

Quat PlayerControllerRigidbody::uprightWithHeading(const Quat& fallen) {
  // The shortest swing that brings the body's up back to the world's up: the
  // heading the body fell along is kept and the result turns about y only.
  const Vec3 up = fallen * Vec3::up();
  Quat swing;
  if (Vec3::dot(up, Vec3::up()) < -0.9999f) {
    // Upside down: no shortest swing; roll over the body's own forward axis,
    // which keeps the forward's heading.
    Vec3 axis = fallen * Vec3::forward();
    axis.y = 0;
    if (axis.sqrLength() < 1e-8f) axis = Vec3::forward();
    swing = Quat::angleAxis(180.0f, axis.normalized());
  } else {
    swing = Quat::fromToRotation(up, Vec3::up());
  }
  const Quat upright = swing * fallen;
  // Drop the rounding that the swing leaves in x and z.
  Vec3 forward = upright * Vec3::forward();
  forward.y = 0;
  if (forward.sqrLength() < 1e-8f) return Quat::identity();
  return Quat::lookRotation(forward.normalized(), Vec3::up());
}

void PlayerControllerRigidbody::StandUpStep() {
  if (!standingUp_) return;
  Rigidbody* body = m_rigidbody.get();
  if (!body) {
    standingUp_ = false;
    return;
  }
  standUpElapsed_ += Engine::current().time().fixedDeltaTime();
  const float t = clamp01(standUpElapsed_ / kStandUpTime);
  body->moveRotation(Quat::slerp(standUpFrom_, standUpTo_, t));
  body->setAngularVelocity({});
  if (t >= 1.0f) standingUp_ = false;
}

bool PlayerControllerRigidbody::probeGround() const {
  return Physics::raycast(scene(), transform().position(), Gravity.normalized(), GroundHeight,
                         Layers::kDefaultRaycastMask)
      .has_value();
}

void PlayerControllerRigidbody::Move() {
  Rigidbody* body = m_rigidbody.get();
  PlatformManager* platform = platformManager();
  if (!body) return;
  grounded_ = probeGround();
  const Vec2 move = platform ? platform->Move(false) : Vec2{};

  if (fly) {
    // Follows the camera's pitch too; no input stops the body at once.
    const Vec3 local{move.x, 0, move.y};
    const Vec3 dir = (camera ? camera->transform().transformDirection(local) : transform().transformDirection(local))
                         .normalized();
    body->setVelocity(dir * fly_speed);
    return;  // no gravity; a pending jump waits for the ground
  }

  const Transform& bodyFrame = transform();
  const Vec3 target = CurDir() * playerSpeed;
  stepWalkVelocity(*body, bodyFrame, target, grounded_ ? GroundControl : AirControl, jump && grounded_, JumpVelocity);
  body->addForce(Gravity * body->mass(), ForceMode::Force);
  jump = false;  // a request made in the air is dropped
}

Vec3 PlayerControllerRigidbody::CurDir() const {
  PlatformManager* platform = platformManager();
  // Diagonal keys read (1, 1): walking never goes faster than straight ahead.
  const Vec2 move = Vec2::clampMagnitude(platform ? platform->Move(false) : Vec2{}, 1.0f);

  const Transform& camTr = camera ? camera->transform() : transform();
  const Vec3 camForward = camTr.forward();
  Vec2 c = flat(camForward).normalized();
  if (c.sqrLength() == 0.0f) {
    // Looking straight up or down: the camera's up points where it faces.
    c = flat(camTr.up());
    if (camForward.y > 0) c = -c;
  }
  const Vec2 f = flat(transform().forward()).normalized();
  const Vec2 r = flat(transform().right()).normalized();
  const float a = unsignedAngle(c, f);
  // A camera facing exactly backwards (dot 0) turns by a half turn, not by none.
  const float s = Vec2::dot(c, r) < 0.0f ? -1.0f : 1.0f;
  const float theta = -a * s * kDegToRad;
  const float cs = std::cos(theta), sn = std::sin(theta);
  return {move.x * cs - move.y * sn, 0, move.x * sn + move.y * cs};
}

void PlayerControllerRigidbody::face(float yawDegrees) {
  if (!std::isfinite(yawDegrees)) return;
  // The look is the camera's turn in the body's frame.
  rotation = {0, yawDegrees - transform().eulerAngles().y, 0};
  if (GameObject* cam = camera.get()) cam->transform().setLocalRotation(Quat::euler(rotation));
}

void PlayerControllerRigidbody::Jump() { jump = true; }

void PlayerControllerRigidbody::Fly() {
  fly = !fly;
  if (Collider* c = collider.get()) c->setTrigger(fly);  // flying passes through everything
}

void PlayerControllerRigidbody::Ragdoll() {
  ragdoll = !ragdoll;
  Rigidbody* body = m_rigidbody.get();
  if (!body) return;
  body->setFreezeRotation(!body->freezeRotation());
  if (ragdoll) {
    standingUp_ = false;  // falling again interrupts getting up
    return;
  }
  // Frozen where it fell, the body gets back on its feet over half a second
  // instead of lying there for good; the view levels with it.
  standUpFrom_ = body->rotation();
  standUpTo_ = uprightWithHeading(standUpFrom_);
  standUpElapsed_ = 0;
  standingUp_ = Quat::angle(standUpFrom_, standUpTo_) > 0.01f;
}

void PlayerControllerRigidbody::GetDamage() {
  life -= 1;
  startRoutine(ShowImgOfGetDamage());
  if (life > 0) return;
  Log::error("玩家受到3次伤害死亡,重新开始游戏");
  GameObject* panel = deathMenu.get();
  if (!panel) {
    Log::warning("PlayerControllerRigidbody: no death panel set");
    return;
  }
  panel->setActive(true);
  Button* button = panel->getComponentInChildren<Button>(true);
  if (!button) {
    Log::warning("PlayerControllerRigidbody: the death panel has no button");
    return;
  }
  // Listeners set up in the scene stay; ours is replaced, never stacked.
  button->onClick.removeAllListeners();
  button->onClick.addListener([] {
    SceneManager& scenes = Engine::current().scenes();
    scenes.loadScene(scenes.activeBuildIndex());
  });
}

void PlayerControllerRigidbody::TakeLife() {
  life += 1;
  Log::error("玩家吃到血包 = " + std::to_string(life));
}

Routine PlayerControllerRigidbody::ShowImgOfGetDamage() {
  if (!getDamageImg) co_return;
  // The overlay's own colour (a translucent red) at full strength, fading
  // out: the flash is what the overlay shows, never a white-out.
  if (!damageColourKept_) {
    damageColour_ = getDamageImg->color;
    damageColourKept_ = true;
  }
  const Color full = damageColour_;
  auto faded = [&full](float alpha) { return Color{full.r, full.g, full.b, full.a * std::clamp(alpha, 0.0f, 1.0f)}; };
  getDamageImg->color = faded(1);
  getDamageImg->gameObject().setActive(true);
  float alpha = 1;
  do {
    alpha -= Engine::current().time().deltaTime() * kFadeRate;
    co_await WaitFrame{};
    if (!getDamageImg) co_return;
    getDamageImg->color = faded(alpha);
  } while (alpha > 0);
  getDamageImg->color = faded(0);
  getDamageImg->gameObject().setActive(false);
}

}  // namespace bw
