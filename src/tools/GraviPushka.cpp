/*
 * Takes the object a ray from the gun meets, carries it at `distance` along the gun's forward
 * direction, and drops or freezes it. A hold is `take` together with `curObject`, which nullObject
 * tests. GetObject grabs by `mode`, and moving, turning and dropping branch on that same mode, so
 * it must stay the same during a hold. An update moves, then turns, then has showHold redraw tint,
 * beam and caption. start has to run before a building-mode grab, since it makes the anchor and
 * the ray mask.
 */
#include "tools/GraviPushka.h"

#include <algorithm>
#include <cmath>

#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "settings/Language.h"
#include "tools/ToolTips.h"

namespace bw {

BW_REFLECT(GraviPushka, Component,
           field("mode", &GraviPushka::mode),
           field("player_controller", &GraviPushka::player_controller).required(),
           field("gun_distance", &GraviPushka::gun_distance),
           field("rotation", &GraviPushka::rotation),
           field("curObject", &GraviPushka::curObject),
           field("take", &GraviPushka::take),
           field("hitPoint", &GraviPushka::hitPoint),
           field("deltaPoint", &GraviPushka::deltaPoint),
           field("mask", &GraviPushka::mask),
           field("distance", &GraviPushka::distance),
           field("PointTransform", &GraviPushka::PointTransform),
           field("tool_tips", &GraviPushka::tool_tips),
           field("beam", &GraviPushka::beam),
           field("muzzle", &GraviPushka::muzzle),
           field("audio_source", &GraviPushka::audio_source),
           readonly("nullObject", &GraviPushka::nullObject),
           op("GetObject", &GraviPushka::GetObject),
           op("MoveObject", &GraviPushka::MoveObject),
           op("DropObject", &GraviPushka::DropObject),
           op("FreezObject", &GraviPushka::FreezObject),
           op("StopRotation", &GraviPushka::StopRotation),
           op("DistancePlus", &GraviPushka::DistancePlus),
           op("ChangeMode", &GraviPushka::ChangeMode),
           op("RefuseSwitch", &GraviPushka::RefuseSwitch))

namespace {
// Carry pull, per second: the velocity that closes the gap to the carry point.
constexpr float kPullRate = 3.0f;
// The anchor covers this fraction of its way to the carry point per second.
constexpr float kAnchorFollowRate = 8.0f;
// Degrees of turn per unit of look input and of camSpeed, as the view takes.
constexpr float kLookScale = PlayerControllerRigidbody::kLookScale;
}  // namespace

// Both halves count: a freeze clears `take` but leaves `curObject` set, and a held body can be
// destroyed while `take` is still true.
bool GraviPushka::nullObject() const { return !take || !curObject; }

GameObject* GraviPushka::heldObject() const { return nullObject() ? nullptr : &curObject->gameObject(); }

Vec2 GraviPushka::lookInput() const {
  ScriptHelper* services = ScriptHelper::Instance();
  if (!services || !services->platform_manager) return {};
  return services->platform_manager->Rotation();
}

float GraviPushka::camSpeed() const { return player_controller ? player_controller->camSpeed : 0.0f; }

void GraviPushka::start() {
  GameObject* anchor = scene().createObject(kAnchorName);
  anchor->transform().setPositionAndRotation(Vec3::zero(), Quat::identity());
  PointTransform.reset(anchor);
  mask = static_cast<int>(Layers::mask(kObjectLayer));
  audio_source.reset(gameObject().getComponent<AudioSource>());
  showHold();
}

// With `rotation` set the look input goes to RotaionObject, and MoveObject leaves out its own yaw
// step, so one movement does not turn the anchor twice. showHold comes last so that the beam
// reaches the anchor's new place.
void GraviPushka::update() {
  MoveObject();
  if (rotation) RotaionObject(lookInput());
  showHold();
}

void GraviPushka::onEnable() {
  if (tool_tips) tool_tips->SetGravityActive(true);
  showHold();
}

void GraviPushka::onDisable() {
  if (tool_tips) tool_tips->SetGravityActive(false);
  marks_.clear();
  if (GameObject* b = beam.get(); b && b->activeSelf()) b->setActive(false);
}

void GraviPushka::GetObject() {
  // After a freeze curObject is still set though nothing is held, so DropObject returns at once
  // and the frozen body stays as it is.
  if (curObject) DropObject();
  if (mode == Mode::Bulding)
    takeBuilding();
  else
    takeGravity();
  if (!nullObject()) play("GravityGrab");
  showHold();
}

void GraviPushka::play(const char* clip) {
  AudioSource* sound = audio_source.get();
  if (!sound || !sound->isActiveAndEnabled()) return;
  sound->clip = clip;
  sound->Play();
}

Vec3 GraviPushka::holdPoint() const {
  if (nullObject()) return transform().position();
  if (mode == Mode::Bulding) {
    // The anchor was put at the hit point and carries the object by it.
    if (const GameObject* anchor = PointTransform.get()) return anchor->transform().position();
  }
  return curObject->gameObject().transform().position() - deltaPoint;
}

std::string GraviPushka::caption() const {
  return translate(mode == Mode::Bulding ? "Gravity gun: build" : "Gravity gun: carry");
}

std::string GraviPushka::hint() const {
  const bool touch = [] {
    ScriptHelper* services = ScriptHelper::Instance();
    return services && services->platform_manager && services->platform_manager->control == PlatformManager::Control::Mobile;
  }();
  if (Engine::current().time().unscaledTime() < refusedUntil_)
    return touch ? "Drop what you hold first: no weapon switch while holding"
                 : "Drop what you hold first (left button): no weapon switch while holding";
  const bool holding = !nullObject();
  if (holding && rotation)
    return touch ? "Look turns what you hold   Rotate: look again" : "The mouse turns what you hold   R: look again";
  if (holding)
    return touch ? "Fire: drop   Freeze: leave it here   Rotate: turn it   + -: farther/nearer"
                 : "Left: drop   Right: freeze   R: turn it   Wheel: farther/nearer";
  if (rotation)
    return touch ? "Rotate is on: what you grab turns as you look"
                 : "R is on: what you grab turns with the mouse; R again to look";
  if (mode == Mode::Bulding)
    return touch ? "Fire: grab, held still   Mode: carry mode" : "Left button: grab, held still   B: carry mode";
  return touch ? "Fire: grab, thrown when let go   Mode: build mode"
               : "Left button: grab, thrown when let go   B: build mode";
}

void GraviPushka::RefuseSwitch() {
  // Measured on the unscaled clock, so the notice runs out even when game time is slowed or
  // stopped: refused at 10.0 s, it shows until 12.5 s.
  refusedUntil_ = Engine::current().time().unscaledTime() + kRefusalShownFor;
  showHold();
}

void GraviPushka::showHold() {
  GameObject* held = nullObject() || !isActiveAndEnabled() ? nullptr : &curObject->gameObject();
  marks_.show({{held, kHeldMark}});
  if (GameObject* b = beam.get()) {
    const bool shown = held != nullptr;
    if (b->activeSelf() != shown) b->setActive(shown);
    if (shown) {
      const Vec3 from = muzzle ? muzzle->transform().position() : transform().position();
      const Vec3 span = holdPoint() - from;
      const float length = span.length();
      // A mesh along its own y axis, centred: stood between the two ends
      // and stretched to their distance, its thickness as the data has it.
      Transform& t = b->transform();
      t.setPosition(from + span * 0.5f);
      // Below this length the division would be by almost nothing, so the beam keeps its last
      // rotation; the floor on the scale below keeps the mesh from collapsing to zero.
      if (length > 1e-4f) t.setRotation(Quat::fromToRotation(Vec3::up(), span / length));
      const Vec3 scale = t.localScale();
      t.setLocalScale({scale.x, std::max(length, 1e-4f), scale.z});
    }
  }
  if (tool_tips && isActiveAndEnabled()) tool_tips->SetGravity(caption(), hint());
}

// Casts against the Object layer alone, so things on other layers do not block the ray, and
// accepts ragdoll parts besides buildable tags. The checks come first, so a refused grab leaves
// the object untouched.
void GraviPushka::takeBuilding() {
  const Transform& gun = transform();
  Physics::syncTransforms(scene());
  auto found = Physics::raycast(scene(), gun.position(), gun.forward(), gun_distance, static_cast<uint32_t>(mask));
  if (!found) return;
  const RaycastHit& hit = *found;
  GameObject* hitObject = hit.gameObject;
  if (!hitObject) return;
  const std::string& tag = hitObject->tag();
  if (!isBuildableTag(tag) && tag != Tags::kRagdollPart) return;
  auto* body = hitObject->getComponent<Rigidbody>();
  if (!body) {
    // A buildable tag on a static collider: there is nothing that could move.
    Log::warning("GraviPushka: \"" + hitObject->path() + "\" has no rigid body to carry");
    return;
  }
  GameObject* anchor = PointTransform.get();
  if (!anchor) {
    Log::warning("GraviPushka: the carry anchor is gone");
    return;
  }
  // The anchor goes to the hit point before the object becomes its child; moved afterwards, it
  // would drag the object along.
  anchor->transform().setPositionAndRotation(hit.point, gun.rotation());
  curObject.reset(body);
  body->setKinematic(true);
  hitObject->transform().setParent(anchor, true);
  take = true;
  // Taking the ray's length as the carry distance puts the first target on the hit point itself,
  // so the object does not jump when grabbed.
  distance = hit.distance;
  hitPoint = hit.point;
}

// Unlike takeBuilding, this casts with the default mask, refuses ragdoll parts and looks for the
// body on the collider's parent; the collider's own object is tried only when it has no parent.
void GraviPushka::takeGravity() {
  const Transform& gun = transform();
  Physics::syncTransforms(scene());
  auto found = Physics::raycast(scene(), gun.position(), gun.forward(), gun_distance, Layers::kDefaultRaycastMask);
  if (!found) return;
  const RaycastHit& hit = *found;
  Collider* collider = hit.collider;
  if (!collider) return;
  GameObject& colliderObject = collider->gameObject();
  if (!isBuildableTag(colliderObject.tag())) return;
  // One level up, not the root: a member's parent is its group root.
  GameObject* carrier = colliderObject.transform().parent();
  if (!carrier) carrier = &colliderObject;
  auto* body = carrier->getComponent<Rigidbody>();
  if (!body) return;
  curObject.reset(body);
  take = true;
  body->setKinematic(false);
  // Gravity would add to the velocity that MoveObject sets and make the body sag below the carry
  // point.
  body->setUseGravity(false);
  body->setInterpolation(true);
  distance = hit.distance;
  hitPoint = hit.point;
  GameObject* hitObject = hit.gameObject;
  deltaPoint = (hitObject ? hitObject->transform().position() : carrier->transform().position()) - hitPoint;
}

void GraviPushka::MoveObject() {
  if (nullObject()) return;
  const Transform& gun = transform();
  Vec3 target = gun.position() + gun.forward() * distance;
  if (mode == Mode::Gravity) {
    Rigidbody& body = *curObject;
    Vec3 grab = body.gameObject().transform().position() - deltaPoint;
    // The velocity is set outright, not added, and shrinks with the gap: 2 m away gives 6 m/s, 0.5
    // m gives 1.5 m/s.
    body.setVelocity((target - grab) * kPullRate);
    return;
  }
  GameObject* anchor = PointTransform.get();
  if (!anchor) return;
  Transform& a = anchor->transform();
  float dt = Engine::current().time().deltaTime();
  a.setPosition(Vec3::lerp(a.position(), target, dt * kAnchorFollowRate));
  if (!rotation) {
    // The same yaw step the player's view takes this frame, so the held
    // object keeps the face it shows the player.
    float yaw = lookInput().x * camSpeed() * kLookScale;
    a.setRotation(Quat::angleAxis(yaw, Vec3::up()) * a.rotation());
  }
}

// Works in both modes: pitch is applied first, about the gun's right, then yaw, about its up.
// Gravity mode makes a spin of that turn, building mode turns the anchor directly.
void GraviPushka::RotaionObject(Vec2 rot) {
  Vec2 k = rot * (camSpeed() * kLookScale);
  if (nullObject()) return;
  if (mode == Mode::Gravity) {
    // The carried body stays dynamic: it is spun by this frame's turn, the
    // same turn as the anchor takes in building mode, and stops when the
    // look does.
    const float dt = Engine::current().time().deltaTime();
    if (dt <= 0) return;
    Quat turn = (Quat::angleAxis(-k.x, transform().up()) * Quat::angleAxis(-k.y, transform().right())).normalized();
    // A quaternion and its negative are the same rotation; a positive w picks the shorter way, so
    // a 350 degree turn becomes 10 degrees the other way.
    if (turn.w < 0) turn = {-turn.x, -turn.y, -turn.z, -turn.w};
    const Vec3 v{turn.x, turn.y, turn.z};
    const float half = std::sin(std::acos(std::clamp(turn.w, -1.0f, 1.0f)));
    const float degrees = 2.0f * std::acos(std::clamp(turn.w, -1.0f, 1.0f)) * 57.29578f;
    // v / half is the unit axis and degrees / dt the speed: a 3 degree turn in a 0.02 s frame asks
    // for 150 degrees per second. Without a turn half is near 0, so the spin is set to zero
    // instead of dividing by it.
    curObject->setAngularVelocity(half > 1e-6f ? v * (degrees / (half * dt)) : Vec3::zero());
    return;
  }
  GameObject* anchor = PointTransform.get();
  if (!anchor) return;
  Transform& a = anchor->transform();
  a.setRotation(Quat::angleAxis(-k.y, transform().right()) * a.rotation());
  a.setRotation(Quat::angleAxis(-k.x, transform().up()) * a.rotation());
}

void GraviPushka::DropObject() {
  if (nullObject()) return;
  play("GravityDrop");
  Rigidbody& body = *curObject;
  take = false;
  if (mode == Mode::Gravity) {
    body.setFreezeRotation(false);
    body.setUseGravity(true);
    body.setInterpolation(false);
  } else {
    // Unparented before it turns dynamic, so that the anchor no longer moves a body the physics
    // drives.
    body.gameObject().transform().setParent(nullptr, true);
    body.setKinematic(false);
    body.setUseGravity(true);
    rotation = false;
    if (GameObject* anchor = PointTransform.get()) anchor->transform().setRotation(Quat::identity());
  }
  curObject.reset();
}

// `take` alone is cleared, so curObject goes on naming the frozen body until another grab replaces
// it. Being kinematic holds the body in place; in building mode it already is, but has to leave
// the anchor as well.
void GraviPushka::FreezObject() {
  if (nullObject()) return;
  play("GravityFreeze");
  Rigidbody& body = *curObject;
  take = false;
  if (mode == Mode::Bulding) body.gameObject().transform().setParent(nullptr, true);
  body.setKinematic(true);
}

void GraviPushka::StopRotation() {
  if (!nullObject() && mode == Mode::Bulding) rotation = false;
}

void GraviPushka::DistancePlus(float metres) {
  // A negative value brings the object nearer. With gun_distance 80, 78 + 5 stops at 80. The inner
  // max keeps the upper bound from falling below the lower one, which std::clamp does not allow.
  distance = std::clamp(distance + metres, 0.0f, std::max(gun_distance, 0.0f));
}

void GraviPushka::ChangeMode() {
  // Letting go follows the current mode: an object taken in building mode and dropped in gravity
  // mode would stay kinematic and a child of the anchor.
  if (!nullObject()) return;
  mode = mode == Mode::Gravity ? Mode::Bulding : Mode::Gravity;
}

}  // namespace bw
