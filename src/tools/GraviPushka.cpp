/*
 * Holds one body at a time through two shared fields, `take` and `curObject`; the methods that act
 * on a held object first ask nullObject() about both. GetObject takes an object by the routine of
 * the current mode, update() moves it every frame through MoveObject, and DropObject or
 * FreezObject ends the hold. The mode decides both how a body is held and how it must be let go.
 * start() has to run before building mode can take anything, since it makes the carry anchor and
 * the layer mask.
 */
#include "tools/GraviPushka.h"

#include <algorithm>

#include "core/ObjectModel.h"
#include "core/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw {

BW_REFLECT(GraviPushka, Component,
           field("mode", &GraviPushka::mode),
           field("player_controller", &GraviPushka::player_controller),
           field("gun_distance", &GraviPushka::gun_distance),
           field("rotation", &GraviPushka::rotation),
           field("curObject", &GraviPushka::curObject),
           field("take", &GraviPushka::take),
           field("hitPoint", &GraviPushka::hitPoint),
           field("deltaPoint", &GraviPushka::deltaPoint),
           field("mask", &GraviPushka::mask),
           field("distance", &GraviPushka::distance),
           field("PointTransform", &GraviPushka::PointTransform),
           readonly("nullObject", &GraviPushka::nullObject),
           op("GetObject", &GraviPushka::GetObject),
           op("MoveObject", &GraviPushka::MoveObject),
           op("DropObject", &GraviPushka::DropObject),
           op("FreezObject", &GraviPushka::FreezObject),
           op("StopRotation", &GraviPushka::StopRotation),
           op("DistancePlus", &GraviPushka::DistancePlus),
           op("ChangeMode", &GraviPushka::ChangeMode))

namespace {
// Carry pull, per second: the velocity that closes the gap to the carry point.
constexpr float kPullRate = 3.0f;
// The anchor covers this fraction of its way to the carry point per second.
constexpr float kAnchorFollowRate = 8.0f;
// Degrees of turn per unit of look input and of camSpeed, as the view takes.
constexpr float kLookScale = PlayerControllerRigidbody::kLookScale;
}  // namespace

bool GraviPushka::nullObject() const { return !take || !curObject; }

Vec2 GraviPushka::lookInput() const {
  ScriptHelper* services = ScriptHelper::Instance();
  if (!services || !services->platform_manager) return {};
  return services->platform_manager->Rotation();
}

// Without a player controller the speed is 0, which makes every turn angle 0: the object is still
// carried but not turned.
float GraviPushka::camSpeed() const { return player_controller ? player_controller->camSpeed : 0.0f; }

void GraviPushka::start() {
  GameObject* anchor = scene().createObject(kAnchorName);
  anchor->transform().setPositionAndRotation(Vec3::zero(), Quat::identity());
  PointTransform.reset(anchor);
  // Set at every start, so a `mask` value from the scene data does not last.
  mask = static_cast<int>(Layers::mask(kObjectLayer));
}

// In rotate mode MoveObject leaves out its own yaw step, so the look input turns the object once
// per frame, never twice.
void GraviPushka::update() {
  MoveObject();
  if (rotation) RotaionObject(lookInput());
}

// Whatever is still held is dropped first, so its physics settings are restored before `curObject`
// is overwritten. After a freeze `take` is false, so DropObject returns at once and the frozen
// body stays as it is.
void GraviPushka::GetObject() {
  if (curObject) DropObject();
  if (mode == Mode::Bulding)
    takeBuilding();
  else
    takeGravity();
}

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
  // The anchor must be at the hit point before the object becomes its child. The parenting keeps
  // the world pose, so the object does not jump, and later turns of the anchor pivot about the
  // grabbed point. Moving the anchor after the parenting would drag the object along.
  anchor->transform().setPositionAndRotation(hit.point, gun.rotation());
  curObject.reset(body);
  body->setKinematic(true);
  hitObject->transform().setParent(anchor, true);
  take = true;
  // With this distance the carry point starts exactly at the hit point: an object hit 12 m away is
  // carried 12 m away until DistancePlus changes it.
  distance = hit.distance;
  hitPoint = hit.point;
}

// This ray uses the default mask instead of `mask`, so objects outside the layer "Object" can stop
// it too.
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
  // A body frozen earlier is still kinematic and would ignore the velocity MoveObject sets; taking
  // it here frees it again.
  body->setKinematic(false);
  body->setUseGravity(false);
  body->setInterpolation(true);
  distance = hit.distance;
  hitPoint = hit.point;
  GameObject* hitObject = hit.gameObject;
  deltaPoint = (hitObject ? hitObject->transform().position() : carrier->transform().position()) - hitPoint;
}

// Gravity mode steers by velocity: a gap of 2 m gives 6 m/s, and the speed shrinks as the gap
// closes. Subtracting deltaPoint turns the body's position back into the grabbed point: position z
// 10 with offset 1 gives 9. Building mode moves the anchor instead, by dt * 8 of the remaining
// way, about 0.13 per frame at 60 frames per second.
void GraviPushka::MoveObject() {
  if (nullObject()) return;
  const Transform& gun = transform();
  Vec3 target = gun.position() + gun.forward() * distance;
  if (mode == Mode::Gravity) {
    Rigidbody& body = *curObject;
    Vec3 grab = body.gameObject().transform().position() - deltaPoint;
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

// Both turns are multiplied on the left, so they act about the gun's right and up axes in world
// space, not the object's own: the object follows the look input the same way however it already
// lies.
void GraviPushka::RotaionObject(Vec2 rot) {
  Vec2 k = rot * (camSpeed() * kLookScale);
  if (nullObject() || mode != Mode::Bulding) return;
  GameObject* anchor = PointTransform.get();
  if (!anchor) return;
  Transform& a = anchor->transform();
  a.setRotation(Quat::angleAxis(-k.y, transform().right()) * a.rotation());
  a.setRotation(Quat::angleAxis(-k.x, transform().up()) * a.rotation());
}

// Undoes what taking did, by mode. In gravity mode the velocity is left alone, so the body flies
// on. In building mode the object leaves the anchor before the anchor's rotation is reset, or it
// would turn with it. Gravity is switched on here too, because a body frozen in gravity mode still
// has it off when building mode takes it.
void GraviPushka::DropObject() {
  if (nullObject()) return;
  Rigidbody& body = *curObject;
  take = false;
  if (mode == Mode::Gravity) {
    body.setFreezeRotation(false);
    body.setUseGravity(true);
    body.setInterpolation(false);
  } else {
    body.gameObject().transform().setParent(nullptr, true);
    body.setKinematic(false);
    body.setUseGravity(true);
    rotation = false;
    if (GameObject* anchor = PointTransform.get()) anchor->transform().setRotation(Quat::identity());
  }
  curObject.reset();
}

// Clearing `take` stops the carrying although `curObject` stays set. The body hangs where it is,
// kinematic, until it is taken again.
void GraviPushka::FreezObject() {
  if (nullObject()) return;
  Rigidbody& body = *curObject;
  take = false;
  if (mode == Mode::Bulding) body.gameObject().transform().setParent(nullptr, true);
  body.setKinematic(true);
}

void GraviPushka::StopRotation() {
  if (!nullObject() && mode == Mode::Bulding) rotation = false;
}

// With gun_distance 80, a distance of 79 plus 5 ends at 80. The inner max keeps the upper bound
// from falling below the lower one, which std::clamp does not allow.
void GraviPushka::DistancePlus(float d) { distance = std::clamp(distance + d, 0.0f, std::max(gun_distance, 0.0f)); }

// Refused while something is held, because DropObject and FreezObject choose their steps by the
// current mode: a building-mode object dropped as a gravity one would stay kinematic under the
// anchor.
void GraviPushka::ChangeMode() {
  if (!nullObject()) return;
  mode = mode == Mode::Gravity ? Mode::Bulding : Mode::Gravity;
}

}  // namespace bw
