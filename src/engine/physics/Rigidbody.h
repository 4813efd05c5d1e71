#pragma once
// A rigid body. It owns every collider on its object and below it, down to
// the next rigid body, as one compound shape; its mass is its own and never
// the sum of its colliders. Poses come back to the scene once per fixed step;
// the game may still move the transform directly (a teleport).
//
// Units: metres, kilograms, seconds; angular velocity in degrees per second.
// Every setter refuses non-finite numbers with a log line and keeps the old
// value.
#include "engine/math/Math.h"
#include "engine/physics/SlotPool.h"
#include "engine/scene/Component.h"

namespace bw {

namespace physics_detail {
struct Body;
}
class PhysicsWorld;

// How a force argument is applied.
enum class ForceMode {
  Force,           // newtons, over the next fixed step (mass matters)
  Acceleration,    // metres per second squared, over the next fixed step (mass ignored)
  Impulse,         // newton seconds, at once (mass matters)
  VelocityChange,  // metres per second, at once (mass ignored)
};

// What a rigid body is, with the defaults in one place: kept for its whole
// life and changed only through its setters.
struct RigidbodySettings {
  float mass = 1.0f;          // kg, > 0
  float drag = 0.0f;          // linear damping, 1/s: v *= max(0, 1 - drag * dt) every step
  float angularDrag = 0.05f;  // angular damping, 1/s, the same rule
  // Resistance to rolling and to spinning on the spot where it touches, in
  // metres (the lever arm of the resisting torque per newton pressing it
  // down, before the other side's friction scales it): what brings a ball or
  // a drum lying on its side to rest. 0 rolls for ever.
  float rollingFriction = 0.0f;
  // The surface: Coulomb friction (multiplied with the other side's: 0.5 on
  // 0.5 slides at 0.25) and restitution, the share of the closing speed a hit
  // gives back (the livelier side's counts: 0 stays where it lands, 1 bounces
  // back as fast as it came).
  float friction = 0.5f;
  float restitution = 0.0f;
  bool useGravity = true;
  bool isKinematic = false;     // moved only by the game (transform, movePosition)
  bool freezeRotation = false;  // the solver never turns it
  bool interpolation = false;   // renderPose blends the last two fixed-step poses
  bool removeBelowFallDepth = true;  // leaves the scene below the scene's fall depth
};

// How a rigid body moves when it enters the simulation; from then on the
// simulation owns its motion.
struct RigidbodyState {
  Vec3 velocity;         // m/s
  Vec3 angularVelocity;  // deg/s
};

// Both, to create a body from one struct.
struct RigidbodyDesc : RigidbodySettings, RigidbodyState {};

class Rigidbody : public Component {
  BW_COMPONENT(Rigidbody)
 public:
  // The physical range a body may be given: beyond it the solver loses all
  // precision and the body freezes or leaves the world. Values outside are
  // refused with a log line and the old value is kept.
  static constexpr float kMinMass = 1e-3f, kMaxMass = 1e6f;  // kg
  static constexpr float kMaxSpeed = 1000.0f;                 // m/s
  static constexpr float kMaxAngularSpeed = 36000.0f;         // deg/s, 100 turns a second
  static constexpr float kMaxRollingFriction = 1.0f;          // m: more stops anything rolling at once

  Rigidbody() = default;
  explicit Rigidbody(const RigidbodyDesc& desc);
  ~Rigidbody() override;

  const RigidbodySettings& settings() const { return settings_; }
  RigidbodyDesc desc() const;

  float mass() const { return settings_.mass; }
  void setMass(float kg);
  float drag() const { return settings_.drag; }
  void setDrag(float drag);
  float angularDrag() const { return settings_.angularDrag; }
  void setAngularDrag(float drag);
  float rollingFriction() const { return settings_.rollingFriction; }
  void setRollingFriction(float metres);
  float friction() const { return settings_.friction; }
  float restitution() const { return settings_.restitution; }
  // friction 0..kMaxFriction, restitution 0..1; held to them.
  void setSurface(float friction, float restitution);
  static constexpr float kMaxFriction = 2.0f;
  bool useGravity() const { return settings_.useGravity; }
  void setUseGravity(bool on);
  bool isKinematic() const { return settings_.isKinematic; }
  void setKinematic(bool kinematic);
  bool freezeRotation() const { return settings_.freezeRotation; }
  void setFreezeRotation(bool freeze);
  bool interpolation() const { return settings_.interpolation; }
  void setInterpolation(bool on);
  // Whether the body and its object are removed when it falls below the
  // scene's fall depth (off for a body the game brings back itself).
  bool removeBelowFallDepth() const { return settings_.removeBelowFallDepth; }
  void setRemoveBelowFallDepth(bool on) { settings_.removeBelowFallDepth = on; }

  // Linear velocity of the body's centre of mass, m/s.
  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  // Degrees per second about world axes.
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& w);

  // The body's object pose as the physics sees it (world space).
  Vec3 position() const;
  Quat rotation() const;
  // Teleports: the object and the body jump there now, keeping their velocity.
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  // Kinematic bodies travel to the pose during the next fixed step, pushing
  // what is in the way; dynamic bodies are placed there at that step.
  void movePosition(const Vec3& p);
  void moveRotation(const Quat& q);

  // World-space centre of mass (the volume centroid of its solid colliders,
  // or the object's origin when it has none).
  Vec3 worldCenterOfMass() const;

  // Forces act on dynamic bodies only; kinematic ones ignore them.
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // Pushes the body away from `centre` along the line from the centre to its
  // centre of mass, with `force` × (1 − distance / radius): full strength at the
  // centre, nothing at or beyond `radius` (a radius of 0 or less: no fall-off).
  // `upwardsModifier` lowers the centre by that many metres for the direction
  // only, which lifts what it throws; 0 is no upward bias.
  void addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  bool isSleeping() const;
  void wakeUp();
  void sleep();

  // Pose for drawing this frame: with interpolation on, the blend of the last
  // two fixed-step poses by the engine's fixed-step fraction; otherwise (or
  // when the game has moved the object since the step) the object's pose.
  void renderPose(Vec3& position, Quat& rotation) const;

  // In the physics world (enabled on an active object).
  bool isSimulated() const { return static_cast<bool>(bodyId_); }

 private:
  friend class PhysicsWorld;
  void onEnable() final;
  void onDisable() final;
  PhysicsWorld* world() const;
  void teleportBody(const Vec3& position, const Quat& rotation);
  // Its record in the scene's PhysicsWorld, null while not simulated.
  physics_detail::Body* simBody() const;

  RigidbodySettings settings_;
  // The motion it starts with when it enters the simulation, and holds while
  // it is out of it.
  RigidbodyState initial_;
  physics_detail::SlotId bodyId_;  // in the scene's PhysicsWorld while simulated
};

}  // namespace bw
