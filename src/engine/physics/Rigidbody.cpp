/*
 * Gives a game object simulated motion by pairing settings and a starting state kept in the
 * component with a Bullet body held by the scene's PhysicsWorld. Enabling adds the body and
 * disabling removes it; between the two, setters check their input, store it and tell the world,
 * while velocity, force and teleport calls act on the Bullet body directly, building it first if
 * it is still waiting. Without a body, velocities go to the starting state and poses to the
 * transform. Kinematic bodies ignore forces and sleep calls. For drawing, renderPose blends the
 * poses before and after the last step.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace bw {

using namespace physics_detail;

// A value written through one of these properties goes through the same setter as a call from game
// code, so the same checks and limits apply to it. "sleeping" can only be read; the two ops change
// it.
BW_REFLECT(Rigidbody, Component,
           property("mass", &Rigidbody::mass, &Rigidbody::setMass),
           property("drag", &Rigidbody::drag, &Rigidbody::setDrag),
           property("angular_drag", &Rigidbody::angularDrag, &Rigidbody::setAngularDrag),
           property("rolling_friction", &Rigidbody::rollingFriction, &Rigidbody::setRollingFriction),
           property("use_gravity", &Rigidbody::useGravity, &Rigidbody::setUseGravity),
           property("is_kinematic", &Rigidbody::isKinematic, &Rigidbody::setKinematic),
           property("freeze_rotation", &Rigidbody::freezeRotation, &Rigidbody::setFreezeRotation),
           property("interpolation", &Rigidbody::interpolation, &Rigidbody::setInterpolation),
           property("remove_below_fall_depth", &Rigidbody::removeBelowFallDepth,
                    &Rigidbody::setRemoveBelowFallDepth),
           property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity),
           property("angular_velocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity),
           readonly("sleeping", &Rigidbody::isSleeping),
           op("WakeUp", &Rigidbody::wakeUp), op("Sleep", &Rigidbody::sleep))

namespace {

// Returns true when the caller must give up. The caller passes the result of its own finiteness
// test, so one helper serves floats, vectors and quaternions.
bool refuse(const Rigidbody& rb, const char* what, bool finite) {
  if (finite) return false;
  logNonFinite(refusalSubject("Rigidbody", rb.gameObject().name()), what);
  return true;
}

// A finite value past the physical range: refused, with the limit named.
bool refuseBeyond(const Rigidbody& rb, const char* what, double value, float limit, const char* unit) {
  // A value exactly at the limit is accepted.
  if (value <= limit) return false;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.7g", value);
  Log::warning(std::string("Rigidbody on \"") + rb.gameObject().name() + "\": " + what + " " + shown + " " + unit +
               " refused (at most " + std::to_string(limit) + " " + unit + ")");
  return true;
}

// The length in double precision: finite parts near the float's limit have
// a float length of infinity, which would be logged as "inf".
double lengthOf(const Vec3& v) {
  // With three parts of 3e38 a float square overflows, while the double sum gives about
  // 5.196152e+38, which the warning can print.
  return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// The Bullet body, built now if it is still waiting for the next flush.
btRigidBody* bulletBody(Body* body, const Rigidbody& rb) {
  // Null means the component has no body in the world, and callers then skip the work or keep the
  // value on the component.
  if (!body) return nullptr;
  if (!body->rigid) PhysicsWorld::of(rb.scene()).impl().buildPending();
  return body->rigid.get();
}

}  // namespace

// The description is split in two: settings_ takes the lasting properties and initial_ the
// velocities to start with. The named refusals can't be used here because they ask the object for
// its name.
Rigidbody::Rigidbody(const RigidbodyDesc& desc) : settings_(desc), initial_(desc) {
  // Not on an object yet: bad numbers fall back to the defaults.
  RigidbodySettings fallback;
  auto fix = [](float& v, float def, bool isMass) {
    // The mass test is written as a negated range so that NaN, which fails every comparison,
    // counts as bad.
    const bool bad = isMass ? !(v >= kMinMass && v <= kMaxMass) : !(std::isfinite(v) && v >= 0.0f);
    if (bad) {
      Log::warning("RigidbodyDesc: value " + std::to_string(v) + " refused; default " + std::to_string(def) + " used");
      v = def;
    }
  };
  fix(settings_.mass, fallback.mass, true);
  fix(settings_.drag, fallback.drag, false);
  fix(settings_.angularDrag, fallback.angularDrag, false);
  fix(settings_.rollingFriction, fallback.rollingFriction, false);
  fix(settings_.friction, fallback.friction, false);
  fix(settings_.restitution, fallback.restitution, false);
  // Excessive speeds become zero rather than being cut to the limit. Finite parts whose float
  // length overflows to infinity are caught by the same comparison.
  if (!initial_.velocity.isFinite() || initial_.velocity.length() > kMaxSpeed) initial_.velocity = Vec3{};
  if (!initial_.angularVelocity.isFinite() || initial_.angularVelocity.length() > kMaxAngularSpeed)
    initial_.angularVelocity = Vec3{};
}

Rigidbody::~Rigidbody() = default;

// The state half is initial_, not the Bullet body's present motion; velocity() and
// angularVelocity() read that.
RigidbodyDesc Rigidbody::desc() const {
  RigidbodyDesc d;
  static_cast<RigidbodySettings&>(d) = settings_;
  static_cast<RigidbodyState&>(d) = initial_;
  return d;
}

PhysicsWorld* Rigidbody::world() const { return &PhysicsWorld::of(scene()); }

// A zero bodyId_ means there is no body, and the world is then not looked up at all.
Body* Rigidbody::simBody() const { return bodyId_ ? world()->impl_->bodyOf(*this) : nullptr; }

void Rigidbody::onEnable() { world()->impl_->addBody(*this); }

void Rigidbody::onDisable() {
  // Enabled again, it comes back at rest where its object is.
  if (bodyId_) world()->impl_->removeBody(*this);
}

// A mass out of range is refused and the old one kept, unlike drag or friction, which are clamped.
void Rigidbody::setMass(float kg) {
  if (refuse(*this, "mass", std::isfinite(kg))) return;
  if (kg < kMinMass || kg > kMaxMass) {
    Log::warning("Rigidbody on \"" + gameObject().name() + "\": mass " + std::to_string(kg) + " kg refused (" +
                 std::to_string(kMinMass) + " to " + std::to_string(kMaxMass) + " kg); kept " +
                 std::to_string(settings_.mass));
    return;
  }
  if (kg == settings_.mass) return;
  settings_.mass = kg;
  if (Body* body = simBody()) world()->impl_->bodySettingsChanged(*body, true);
}

void Rigidbody::setDrag(float drag) {
  if (refuse(*this, "drag", std::isfinite(drag))) return;
  // Negative drag becomes 0, so -0.5 is stored as 0; there is no upper limit.
  settings_.drag = std::max(0.0f, drag);
  if (Body* body = simBody()) world()->impl_->bodySettingsChanged(*body, false);
}

void Rigidbody::setAngularDrag(float drag) {
  if (refuse(*this, "angular drag", std::isfinite(drag))) return;
  settings_.angularDrag = std::max(0.0f, drag);
  if (Body* body = simBody()) world()->impl_->bodySettingsChanged(*body, false);
}

void Rigidbody::setRollingFriction(float metres) {
  if (refuse(*this, "rolling friction", std::isfinite(metres))) return;
  settings_.rollingFriction = std::clamp(metres, 0.0f, kMaxRollingFriction);
  if (Body* body = simBody()) world()->impl_->bodySettingsChanged(*body, false);
}

void Rigidbody::setSurface(float friction, float restitution) {
  // Both numbers must be finite or neither is applied. After that each is clamped on its own, so a
  // restitution of 1.4 is stored as 1.
  if (refuse(*this, "surface", std::isfinite(friction) && std::isfinite(restitution))) return;
  settings_.friction = std::clamp(friction, 0.0f, kMaxFriction);
  settings_.restitution = std::clamp(restitution, 0.0f, 1.0f);
  if (Body* body = simBody()) world()->impl_->bodySettingsChanged(*body, false);
}

void Rigidbody::setUseGravity(bool on) {
  if (on == settings_.useGravity) return;
  settings_.useGravity = on;
  if (Body* body = simBody()) world()->impl_->bodySettingsChanged(*body, false);
}

void Rigidbody::setKinematic(bool kinematic) {
  if (kinematic == settings_.isKinematic) return;
  settings_.isKinematic = kinematic;
  Body* body = simBody();
  if (!body) return;
  PhysicsWorld::Impl& w = *world()->impl_;
  w.bodySettingsChanged(*body, true);
  // The switch takes effect at once, so that velocities set right after it hold.
  w.buildPending();
}

void Rigidbody::setFreezeRotation(bool freeze) {
  if (freeze == settings_.freezeRotation) return;
  settings_.freezeRotation = freeze;
  if (Body* body = simBody()) world()->impl_->bodySettingsChanged(*body, false);
}

// Making the previous pose equal to the current one leaves nothing to blend, so switching on does
// not show a stretch of motion from an older step.
void Rigidbody::setInterpolation(bool on) {
  settings_.interpolation = on;
  Body* body = simBody();
  if (body) {
    body->prevPosition = body->currPosition;
    body->prevRotation = body->currRotation;
  }
}

// Until the Bullet body is built this answers with the starting velocity.
Vec3 Rigidbody::velocity() const {
  Body* body = simBody();
  if (body && body->rigid) return fromBt(body->rigid->getLinearVelocity());
  return initial_.velocity;
}

void Rigidbody::setVelocity(const Vec3& v) {
  if (refuse(*this, "velocity", v.isFinite()) || refuseBeyond(*this, "speed", lengthOf(v), kMaxSpeed, "m/s")) return;
  Body* body = simBody();
  if (btRigidBody* r = bulletBody(body, *this)) {
    r->setLinearVelocity(toBt(v));
    PhysicsWorld::of(scene()).impl().stirred = true;  // a kinematic body's stays unwoken
    // Setting a zero velocity does not wake a sleeping body.
    if (!body->builtKinematic && v.sqrLength() > 0.0f) r->activate(true);
  } else {
    initial_.velocity = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  Body* body = simBody();
  // Bullet works in radians per second and this class in degrees, so a spin of pi in Bullet reads
  // as 180 here. The setter converts the other way.
  if (body && body->rigid) return fromBt(body->rigid->getAngularVelocity()) * kRadToDeg;
  return initial_.angularVelocity;
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
  if (refuse(*this, "angular velocity", w.isFinite()) ||
      refuseBeyond(*this, "angular speed", lengthOf(w), kMaxAngularSpeed, "deg/s"))
    return;
  Body* body = simBody();
  if (btRigidBody* r = bulletBody(body, *this)) {
    r->setAngularVelocity(toBt(w * kDegToRad));
    PhysicsWorld::of(scene()).impl().stirred = true;
    if (!body->builtKinematic && w.sqrLength() > 0.0f) r->activate(true);
  } else {
    initial_.angularVelocity = w;
  }
}

// Bullet places a body by its centre of mass, so objectPoseOf turns that back into the pose of the
// object. The transform answers only while no Bullet body exists.
Vec3 Rigidbody::position() const {
  Body* body = simBody();
  if (body && body->rigid) {
    Vec3 p;
    Quat q;
    world()->impl_->objectPoseOf(*body, p, q);
    return p;
  }
  return transform().position();
}

Quat Rigidbody::rotation() const {
  Body* body = simBody();
  if (body && body->rigid) {
    Vec3 p;
    Quat q;
    world()->impl_->objectPoseOf(*body, p, q);
    return q;
  }
  return transform().rotation();
}

void Rigidbody::setPosition(const Vec3& p) {
  if (refuse(*this, "position", p.isFinite())) return;
  // Taken from the Bullet body when there is one, so the teleport changes the position and keeps
  // the simulated rotation.
  Quat q = rotation();
  transform().setPosition(p);
  teleportBody(p, q);
}

void Rigidbody::setRotation(const Quat& qIn) {
  if (refuse(*this, "rotation", qIn.isFinite())) return;
  // Normalised once, so that the transform, the Bullet body and the remembered poses all get the
  // same unit rotation.
  Quat q = qIn.normalized();
  Vec3 p = position();
  transform().setRotation(q);
  teleportBody(p, q);
}

// Puts the Bullet body at the pose the transform was just given, with no
// interpolation from where it was.
void Rigidbody::teleportBody(const Vec3& p, const Quat& q) {
  Body* body = simBody();
  if (btRigidBody* r = bulletBody(body, *this)) {
    Body& b = *body;
    r->setCenterOfMassTransform(world()->impl_->bodyTransformFor(b, p, q));
    if (!b.builtKinematic) r->activate(true);
    // Read after the caller has written the transform. renderPose compares this version and would
    // otherwise take the teleport for a later move by the game.
    b.seenVersion = transform().version();
    b.seenPosition = p;
    b.seenRotation = q;
    b.prevPosition = b.currPosition = p;
    b.prevRotation = b.currRotation = q;
    // A teleport cancels a target left by movePosition or moveRotation.
    b.hasMove = false;
  }
}

// With a body this only records a target and leaves the transform alone; without one the object
// moves at once.
void Rigidbody::movePosition(const Vec3& p) {
  if (refuse(*this, "position", p.isFinite())) return;
  Body* body = simBody();
  if (!body) {
    transform().setPosition(p);
    return;
  }
  // The first move call fills in the other half from the present pose. A moveRotation followed by
  // movePosition finds hasMove set, so the requested rotation survives.
  if (!body->hasMove) body->moveRotation = rotation();
  body->hasMove = true;
  body->movePosition = p;
}

void Rigidbody::moveRotation(const Quat& q) {
  if (refuse(*this, "rotation", q.isFinite())) return;
  Body* body = simBody();
  if (!body) {
    transform().setRotation(q);
    return;
  }
  // The mirror of movePosition: the present position is taken only if no target is waiting.
  if (!body->hasMove) body->movePosition = position();
  body->hasMove = true;
  body->moveRotation = q.normalized();
}

Vec3 Rigidbody::worldCenterOfMass() const {
  Body* body = simBody();
  if (body && body->rigid) return fromBt(body->rigid->getCenterOfMassPosition());
  // The body is registered but not built, so its local centre offset is turned and added by hand.
  // An object at (5, 0, 0) turned 180 degrees about z with an offset of (0, 1, 0) gives (5, -1,
  // 0).
  if (body) return transform().position() + transform().rotation() * fromBt(body->com);
  return transform().position();
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
  if (refuse(*this, "force", f.isFinite())) return;
  Body* body = simBody();
  btRigidBody* r = bulletBody(body, *this);
  if (!r || body->builtKinematic) return;
  float m = settings_.mass;
  // Bullet divides by mass, so the two modes that ignore mass multiply by it first. For 2 kg and f
  // = 10, Force accelerates by 5 m/s² and Acceleration by 10; Impulse adds 5 m/s and
  // VelocityChange 10.
  switch (mode) {
    case ForceMode::Force: r->applyCentralForce(toBt(f)); break;
    case ForceMode::Acceleration: r->applyCentralForce(toBt(f * m)); break;
    case ForceMode::Impulse: r->applyCentralImpulse(toBt(f)); break;
    case ForceMode::VelocityChange: r->applyCentralImpulse(toBt(f * m)); break;
  }
  if (f.sqrLength() > 0.0f) r->activate(true);
}

void Rigidbody::addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
  if (refuse(*this, "force", f.isFinite() && worldPoint.isFinite())) return;
  Body* body = simBody();
  btRigidBody* r = bulletBody(body, *this);
  if (!r || body->builtKinematic) return;
  // Bullet wants the point relative to the centre of mass, in world axes. At the centre itself the
  // arm is zero and no spin results.
  btVector3 rel = toBt(worldPoint) - r->getCenterOfMassPosition();
  float m = settings_.mass;
  switch (mode) {
    case ForceMode::Force: r->applyForce(toBt(f), rel); break;
    case ForceMode::Acceleration: r->applyForce(toBt(f * m), rel); break;
    case ForceMode::Impulse: r->applyImpulse(toBt(f), rel); break;
    case ForceMode::VelocityChange: r->applyImpulse(toBt(f * m), rel); break;
  }
  if (f.sqrLength() > 0.0f) r->activate(true);
}

void Rigidbody::addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
  if (refuse(*this, "explosion", std::isfinite(force) && centre.isFinite() && std::isfinite(radius) &&
                                     std::isfinite(upwardsModifier)))
    return;
  Body* body = simBody();
  // A body still waiting to be built is enough here: worldCenterOfMass copes with it and addForce
  // builds it.
  if (!body || settings_.isKinematic) return;
  Vec3 com = worldCenterOfMass();
  float distance = Vec3::distance(com, centre);
  if (radius > 0.0f && distance >= radius) return;
  // Strength falls off linearly: force 100 with radius 10 at distance 4 gives 60. A radius of zero
  // or less means full force at any distance.
  float strength = radius > 0.0f ? force * (1.0f - distance / radius) : force;
  // Lowering the source tilts the push upwards without changing its strength, which uses the true
  // centre. A body 3 m to the side with a modifier of 4 is pushed along (0.6, 0.8).
  Vec3 from = centre - Vec3{0, upwardsModifier, 0};
  Vec3 dir = (com - from).normalized();
  // A body exactly at the lowered source has no direction to be pushed in.
  if (dir.sqrLength() == 0.0f) return;
  addForce(dir * strength, mode);
}

bool Rigidbody::isSleeping() const {
  Body* body = simBody();
  // False for a kinematic body and when nothing has been built.
  return body && body->rigid && !body->builtKinematic && !body->rigid->isActive();
}

void Rigidbody::wakeUp() {
  Body* body = simBody();
  if (btRigidBody* r = bulletBody(body, *this); r && !body->builtKinematic) r->activate(true);
}

void Rigidbody::sleep() {
  Body* body = simBody();
  if (btRigidBody* r = bulletBody(body, *this); r && !body->builtKinematic) {
    // Motion is cleared first, so the body does not resume its old velocity when something wakes
    // it.
    r->setLinearVelocity(btVector3(0, 0, 0));
    r->setAngularVelocity(btVector3(0, 0, 0));
    r->setActivationState(ISLAND_SLEEPING);
  }
}

// The transform's pose is written first, so each early return leaves a usable result.
void Rigidbody::renderPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  position = t.position();
  rotation = t.rotation();
  Body* body = simBody();
  if (!settings_.interpolation || !body || !body->rigid || body->builtKinematic) return;
  if (t.version() != body->seenVersion) return;  // moved by the game since the step
  const Time* clock = scene().clock();
  // Without a clock the fraction is 1, which shows the pose after the last step.
  float f = clock ? clamp01(clock->fixedStepFraction()) : 1.0f;
  // With x going from 2 to 4 in the last step and a fraction of 0.25, the object is drawn at 2.5,
  // so the picture trails the simulation by up to one step.
  position = Vec3::lerpUnclamped(body->prevPosition, body->currPosition, f);
  rotation = Quat::slerp(body->prevRotation, body->currRotation, f);
}

}  // namespace bw
