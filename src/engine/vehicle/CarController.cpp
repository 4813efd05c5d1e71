#include "engine/vehicle/CarController.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/log/Log.h"
#include "engine/physics/BulletAccess.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace bw {

BW_REFLECT_RECORD(CarWheel, field("position", &CarWheel::position), field("steer", &CarWheel::steer),
                  field("drive", &CarWheel::drive), field("handBrake", &CarWheel::handBrake),
                  field("visual", &CarWheel::visual))

BW_REFLECT(CarController, Component, field("wheels", &CarController::wheels),
           field("wheelRadius", &CarController::wheelRadius),
           field("suspensionRestLength", &CarController::suspensionRestLength),
           field("suspensionTravel", &CarController::suspensionTravel),
           field("suspensionStiffness", &CarController::suspensionStiffness),
           field("suspensionDamping", &CarController::suspensionDamping),
           field("suspensionCompression", &CarController::suspensionCompression),
           field("frictionSlip", &CarController::frictionSlip), field("rollInfluence", &CarController::rollInfluence),
           field("maxSteerAngle", &CarController::maxSteerAngle), field("engineTorque", &CarController::engineTorque),
           field("reverseTorque", &CarController::reverseTorque), field("brakeTorque", &CarController::brakeTorque),
           field("handBrakeTorque", &CarController::handBrakeTorque),
           field("rollingTorque", &CarController::rollingTorque), field("topSpeed", &CarController::topSpeed),
           field("reverseTopSpeed", &CarController::reverseTopSpeed), field("gears", &CarController::gears),
           field("idleRevs", &CarController::idleRevs), field("steerInput", &CarController::steerInput_),
           field("throttleInput", &CarController::throttleInput_),
           field("footBrakeInput", &CarController::footBrakeInput_),
           field("handBrakeInput", &CarController::handBrakeInput_), field("steerAngle", &CarController::steerAngle_),
           field("forwardSpeed", &CarController::forwardSpeed_), field("speed", &CarController::speed_),
           field("revs", &CarController::revs_), field("gear", &CarController::gear_))

namespace {

// Below this forward speed (m/s) a pushed-back pedal reverses instead of braking.
constexpr float kRollingForward = 0.3f;
// Bullet's wheel frame against ours (x right, y up, z forward).
constexpr float kAxle = -1.0f;
constexpr float kForceSign = 1.0f;
constexpr float kSteerSign = 1.0f;
constexpr float kSpinSign = 1.0f;

// The wheels' rays see solid colliders only: not the car itself, not the
// trigger volumes (a seat's, a pickup's) that a road may be full of.
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDiscreteDynamicsWorld& world, const btCollisionObject& chassis)
      : world_(world), chassis_(chassis) {}

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      Closest(const btVector3& a, const btVector3& b, const btCollisionObject* self)
          : ClosestRayResultCallback(a, b), self(self) {}
      // The physics module's broadphase groups are its own (a default ray's
      // group would miss the static world), so the filter is decided here alone.
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
      }
      const btCollisionObject* self;
    } hit(from, to, &chassis_);
    world_.rayTest(from, to, hit);
    if (!hit.hasHit()) return nullptr;
    result.m_hitPointInWorld = hit.m_hitPointWorld;
    result.m_hitNormalInWorld = hit.m_hitNormalWorld.normalized();
    result.m_distFraction = hit.m_closestHitFraction;
    // The vehicle only asks whether something was hit; it drives against the
    // fixed world whatever the wheel stands on.
    return const_cast<btCollisionObject*>(hit.m_collisionObject);
  }

 private:
  btDiscreteDynamicsWorld& world_;
  const btCollisionObject& chassis_;
};

float finiteOrZero(float v, const char* what, const GameObject& car) {
  if (std::isfinite(v)) return v;
  Log::warning("CarController on \"" + car.path() + "\": " + what + " is not a number; taken as 0");
  return 0.0f;
}

}  // namespace

// The Bullet side, rebuilt whenever the chassis body, its centre of mass or
// the car's place on it changes (a weld, a collider added).
struct CarController::Sim {
  btRigidBody* chassis = nullptr;
  Vec3 com;
  Vec3 carPosition;  // the car object's origin in the body object's frame, m
  Quat carRotation;  // and its rotation there
  btVector3 forward{0, 0, 1};  // the car's forward in the chassis frame
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
};

CarController::CarController() = default;
CarController::~CarController() = default;

void CarController::Move(float steering, float throttle, float footBrake, float handBrake) {
  const float before[] = {steerInput_, throttleInput_, footBrakeInput_, handBrakeInput_};
  steerInput_ = std::clamp(finiteOrZero(steering, "steering", gameObject()), -1.0f, 1.0f);
  throttleInput_ = std::clamp(finiteOrZero(throttle, "throttle", gameObject()), 0.0f, 1.0f);
  footBrakeInput_ = std::clamp(finiteOrZero(footBrake, "foot brake", gameObject()), -1.0f, 0.0f);
  handBrakeInput_ = std::clamp(finiteOrZero(handBrake, "hand brake", gameObject()), 0.0f, 1.0f);
  const float after[] = {steerInput_, throttleInput_, footBrakeInput_, handBrakeInput_};
  // A brake let off on a slope must let a sleeping car roll.
  if (!std::equal(std::begin(before), std::end(before), std::begin(after))) inputChanged_ = true;
}

int CarController::wheelsOnGround() const {
  if (!sim_ || !sim_->vehicle) return 0;
  int n = 0;
  for (int i = 0; i < sim_->vehicle->getNumWheels(); ++i) n += sim_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
  return n;
}

float CarController::suspensionLength(int wheel) const {
  if (!sim_ || !sim_->vehicle || wheel < 0 || wheel >= sim_->vehicle->getNumWheels()) return suspensionRestLength;
  return sim_->vehicle->getWheelInfo(wheel).m_raycastInfo.m_suspensionLength;
}

float CarController::wheelSpin(int wheel) const {
  if (!sim_ || !sim_->vehicle || wheel < 0 || wheel >= sim_->vehicle->getNumWheels()) return 0.0f;
  return sim_->vehicle->getWheelInfo(wheel).m_rotation * kRadToDeg;
}

void CarController::onEnable() {
  PhysicsWorld::of(scene()).addStepHook(*this);
  hooked_ = true;
}

void CarController::onDisable() {
  if (hooked_) {
    if (PhysicsWorld* world = scene().findExtension<PhysicsWorld>()) world->removeStepHook(*this);
    hooked_ = false;
  }
  dropVehicle();
}

void CarController::dropVehicle() {
  sim_.reset();
  forwardSpeed_ = speed_ = 0;
}

Rigidbody* CarController::chassisBody() {
  // As the physics attaches colliders: the nearest enabled body at or above
  // the car. Welded under another object, the car drives the group's body.
  for (GameObject* o = &gameObject(); o; o = o->transform().parent())
    for (Rigidbody* rb : o->getComponents<Rigidbody>())
      if (rb->enabled() && !rb->isDestroyed()) return rb;
  return nullptr;
}

bool CarController::ensureVehicle(PhysicsWorld& world) {
  Rigidbody* rb = chassisBody();
  btRigidBody* chassis = rb ? BulletAccess::body(*rb) : nullptr;
  if (!chassis || rb->isKinematic()) {
    if (!warnedNoBody_) {
      Log::warning("CarController on \"" + gameObject().path() + "\": no simulated rigid body on the car; it does not drive");
      warnedNoBody_ = true;
    }
    dropVehicle();
    return false;
  }
  warnedNoBody_ = false;
  const Vec3 com = BulletAccess::centreOfMass(*rb);
  const Transform& bodyFrame = rb->transform();
  const Vec3 carPosition = bodyFrame.inverseTransformPoint(transform().position());
  const Quat carRotation = bodyFrame.rotation().inverse() * transform().rotation();
  auto samePlace = [&] {
    return Vec3::distance(sim_->carPosition, carPosition) < 1e-4f &&
           std::fabs(Quat::dot(sim_->carRotation, carRotation)) > 1.0f - 1e-6f;
  };
  if (sim_ && sim_->chassis == chassis && sim_->com == com && samePlace()) return true;

  // Keep the wheels' spin and suspension across a rebuild, so the visuals do not jump.
  std::vector<btWheelInfo> old;
  if (sim_ && sim_->vehicle)
    for (int i = 0; i < sim_->vehicle->getNumWheels(); ++i) old.push_back(sim_->vehicle->getWheelInfo(i));

  body_.reset(rb);
  auto sim = std::make_unique<Sim>();
  sim->chassis = chassis;
  sim->com = com;
  sim->carPosition = carPosition;
  sim->carRotation = carRotation;
  auto toChassis = [&](const Vec3& v) { return btVector3(v.x, v.y, v.z); };
  const Vec3 down = carRotation * Vec3{0, -1, 0};
  const Vec3 axle = carRotation * Vec3{kAxle, 0, 0};
  sim->forward = toChassis(carRotation * Vec3::forward());
  sim->raycaster = std::make_unique<WheelRaycaster>(BulletAccess::world(world), *chassis);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = std::max(0.0f, suspensionStiffness);
  tuning.m_suspensionDamping = std::max(0.0f, suspensionDamping);
  tuning.m_suspensionCompression = std::max(0.0f, suspensionCompression);
  tuning.m_maxSuspensionTravelCm = std::max(0.0f, suspensionTravel) * 100.0f;
  tuning.m_frictionSlip = std::max(0.0f, frictionSlip);
  // Enough to hold the whole car on one wheel at several g: the spring decides.
  tuning.m_maxSuspensionForce = std::max(6000.0f, rb->mass() * 9.81f * 8.0f);
  sim->vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, sim->raycaster.get());
  sim->vehicle->setCoordinateSystem(0, 1, 2);
  const float radius = std::max(0.01f, wheelRadius);
  const float rest = std::max(0.0f, suspensionRestLength);
  for (size_t i = 0; i < wheels.size(); ++i) {
    const CarWheel& w = wheels[i];
    // Bullet's frame is the body's centre of mass; ours the car object's origin.
    const Vec3 onBody = carPosition + carRotation * w.position - com;
    btWheelInfo& info =
        sim->vehicle->addWheel(toChassis(onBody), toChassis(down), toChassis(axle), rest, radius, tuning, w.steer);
    info.m_rollInfluence = rollInfluence;
    if (i < old.size()) {
      info.m_rotation = old[i].m_rotation;
      info.m_raycastInfo.m_suspensionLength = old[i].m_raycastInfo.m_suspensionLength;
    }
  }
  sim_ = std::move(sim);
  return true;
}

void CarController::applyInput(float dt) {
  btRaycastVehicle& v = *sim_->vehicle;
  const btTransform& t = sim_->chassis->getWorldTransform();
  const btVector3 forward = t.getBasis() * sim_->forward;
  const btVector3 velocity = sim_->chassis->getLinearVelocity();
  forwardSpeed_ = velocity.dot(forward);
  speed_ = velocity.length();

  int driven = 0;
  for (const CarWheel& w : wheels) driven += w.drive;
  const float radius = std::max(0.01f, wheelRadius);

  // The foot brake: a brake while rolling forward, the reverse gear otherwise.
  const float pedalBack = -footBrakeInput_;
  const bool braking = pedalBack > 0.0f && forwardSpeed_ > kRollingForward;
  float drive = 0.0f;  // N·m at the driven wheels, forward positive
  if (throttleInput_ > 0.0f && forwardSpeed_ < topSpeed) drive += throttleInput_ * engineTorque;
  if (pedalBack > 0.0f && !braking && forwardSpeed_ > -reverseTopSpeed) drive -= pedalBack * reverseTorque;
  const float wheelForce = driven > 0 ? kForceSign * drive / radius / static_cast<float>(driven) : 0.0f;  // N

  // Bullet takes a brake as the most impulse (N·s) the wheel's rolling
  // friction may take out in one step.
  auto brakeImpulse = [&](float torque) { return std::max(0.0f, torque) / radius * dt; };
  steerAngle_ = steerInput_ * maxSteerAngle;
  for (int i = 0; i < v.getNumWheels() && i < static_cast<int>(wheels.size()); ++i) {
    const CarWheel& w = wheels[i];
    v.setSteeringValue(w.steer ? kSteerSign * steerAngle_ * kDegToRad : 0.0f, i);
    float torque = rollingTorque;
    if (braking) torque += pedalBack * brakeTorque;
    if (w.handBrake) torque += handBrakeInput_ * handBrakeTorque;
    const bool braked = braking || (w.handBrake && handBrakeInput_ > 0.0f);
    // Bullet ignores a wheel's brake while it has an engine force.
    v.applyEngineForce(w.drive && !braked ? wheelForce : 0.0f, i);
    v.setBrake(brakeImpulse(torque), i);
  }
  if (inputChanged_ || steerInput_ != 0.0f || drive != 0.0f) sim_->chassis->activate(true);
  inputChanged_ = false;

  // Revolutions: the speed's place within its gear, from idle to the top.
  const int g = std::max(1, gears);
  const float fraction = std::clamp(std::fabs(forwardSpeed_) / std::max(0.1f, topSpeed), 0.0f, 1.0f);
  gear_ = std::min(g - 1, static_cast<int>(fraction * g));
  const float inGear = std::clamp(fraction * g - static_cast<float>(gear_), 0.0f, 1.0f);
  const float idle = std::clamp(idleRevs, 0.0f, 1.0f);
  revs_ = gear_ == 0 ? idle + (1.0f - idle) * inGear : 0.45f + 0.55f * inGear;
}

void CarController::beforeSimulation(PhysicsWorld& world, float dt) {
  if (!ensureVehicle(world)) return;
  applyInput(dt);
  sim_->vehicle->updateVehicle(dt);
}

void CarController::lateUpdate() { placeVisuals(); }

void CarController::placeVisuals() {
  Transform& car = transform();
  const Quat carRotation = car.rotation();
  for (size_t i = 0; i < wheels.size(); ++i) {
    GameObject* visual = wheels[i].visual.get();
    if (!visual) continue;
    const int index = static_cast<int>(i);
    // The wheel's centre hangs the suspension's length below its connection point.
    const Vec3 local = wheels[i].position + Vec3{0, -suspensionLength(index), 0};
    const Quat turn = Quat::angleAxis(wheels[i].steer ? steerAngle_ : 0.0f, Vec3::up()) *
                      Quat::angleAxis(kSpinSign * wheelSpin(index), Vec3::right());
    visual->transform().setPositionAndRotation(car.transformPoint(local), carRotation * turn);
  }
}

}  // namespace bw
