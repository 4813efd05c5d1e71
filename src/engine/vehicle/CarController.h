#pragma once
// A wheeled car on Bullet's ray-cast vehicle: the rigid body on the same
// object (or, welded into a group, the group's body above it) is the
// chassis, each wheel a suspension ray cast down from its
// connection point. Data files set the wheels and the tuning; the game drives
// it with Move() once a frame, and the last input stays in force until the
// next call. Between the physics steps the wheel visuals follow the wheels:
// steering, suspension travel and rolling.
//
// Axes are the car object's: x right, y up, z forward. Units: metres,
// kilograms, seconds, newton metres, degrees.
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class btRaycastVehicle;
class btRigidBody;

namespace bw {

class Rigidbody;

struct CarWheel {
  BW_RECORD(CarWheel)
  Vec3 position;         // suspension top (connection point), car object frame, metres
  bool steer = false;    // turned by the steering
  bool drive = false;    // takes the engine's torque
  bool handBrake = false;  // held by the hand brake
  Ref<GameObject> visual;  // the wheel's model; may be unset
};

class CarController : public Component, private PhysicsWorld::StepHook {
  BW_COMPONENT(CarController)

 public:
  std::vector<CarWheel> wheels;
  float wheelRadius = 0.34f;           // m
  float suspensionRestLength = 0.3f;   // m, from the connection point to the wheel's centre at rest
  float suspensionTravel = 0.25f;      // m, the most the wheel moves up from rest
  float suspensionStiffness = 30.0f;   // spring, N/m per kg of the car
  float suspensionDamping = 4.0f;      // damper while the spring stretches, N·s/m per kg
  float suspensionCompression = 2.5f;  // damper while it compresses, N·s/m per kg
  float frictionSlip = 1.6f;           // tyre grip: the most sideways and driving force per newton of load
  float rollInfluence = 0.1f;          // 0: side forces at the ground (tips over), 1: at the centre of mass
  float maxSteerAngle = 32.0f;         // deg
  float engineTorque = 1600.0f;        // N·m at the driven wheels, shared among them
  float reverseTorque = 900.0f;        // N·m backwards at full reverse
  float brakeTorque = 2400.0f;         // N·m for each braked wheel at full foot brake
  float handBrakeTorque = 3000.0f;     // N·m for each hand-brake wheel
  float rollingTorque = 25.0f;         // N·m for each wheel always: rolling resistance
  float topSpeed = 28.0f;              // m/s forward; the engine gives nothing beyond
  float reverseTopSpeed = 8.0f;        // m/s backward
  int gears = 5;                       // for the revolutions only
  float idleRevs = 0.15f;              // revolutions at standstill, 0 .. 1 of the range

  // The drive input. Steering -1 (full left) .. 1 (full right), throttle
  // 0 .. 1, foot brake -1 .. 0 (its magnitude brakes while the car rolls
  // forward and drives it backwards otherwise), hand brake 0 .. 1; each
  // clamped, a non-finite value taken as 0 with a log line. Kept until the
  // next call; a second call in the same frame replaces the first.
  void Move(float steering, float throttle, float footBrake, float handBrake);

  // The input in force, after clamping.
  float steering() const { return steerInput_; }
  float throttle() const { return throttleInput_; }
  float footBrake() const { return footBrakeInput_; }
  float handBrake() const { return handBrakeInput_; }

  // Speed of the chassis along its forward axis, m/s (negative backwards),
  // and its whole speed.
  float forwardSpeed() const { return forwardSpeed_; }
  float speed() const { return speed_; }
  // Engine revolutions, 0 (stalled) .. 1 (the top of a gear).
  float revs() const { return revs_; }
  int wheelsOnGround() const;
  // A wheel's suspension length (connection point to centre) and spin, deg.
  float suspensionLength(int wheel) const;
  float wheelSpin(int wheel) const;

  CarController();
  ~CarController() override;
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  void beforeSimulation(PhysicsWorld& world, float dt) override;
  Rigidbody* chassisBody();
  bool ensureVehicle(PhysicsWorld& world);
  void dropVehicle();
  void applyInput(float dt);
  void placeVisuals();

  struct Sim;
  std::unique_ptr<Sim> sim_;
  Ref<Rigidbody> body_;

  float steerInput_ = 0, throttleInput_ = 0, footBrakeInput_ = 0, handBrakeInput_ = 0;
  float steerAngle_ = 0;  // deg
  float forwardSpeed_ = 0, speed_ = 0;
  float revs_ = 0;
  int gear_ = 0;
  bool inputChanged_ = false;  // since the last step: wakes the chassis
  bool hooked_ = false;
  bool warnedNoBody_ = false;
};

}  // namespace bw
