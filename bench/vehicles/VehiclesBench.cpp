// Cars through our components against bare Bullet ray-cast vehicles with the
// same chassis, wheels and tuning, side by side in one run: 20 cars on a flat
// slab, each holding the same steering and throttle so that it drives a
// circle. Ours is a whole engine frame of one physics step (the car
// controller's step hook, the step, the wheel visuals placed after it); the
// bare side sets each vehicle's input, steps the world (the vehicles are its
// actions) and reads every wheel's transform, as a program drawing its wheels
// would. Each pair of steps alternates the two; the median of the pair
// ratios (ours / bare) is printed.
//
//   circles/N          N cars, 6 s of driving after 1 s of settling on the
//                      springs; the bare vehicles cast their wheels' rays
//                      with Bullet's own btDefaultVehicleRaycaster
//   circles_skip/N     the same, the bare rays skipping their own chassis
//                      as ours do (the default raycaster tests each ray
//                      against the chassis it starts in, too)
#include <benchmark/benchmark.h>

#include "BenchCommon.h"
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"

namespace {

using bench::Clock;
using bench::millis;
using bench::timeInTurns;
using bench::TurnTimes;
using bench::median;
using bench::mean;
constexpr float kStep = 0.02f;
constexpr float kSteer = 0.5f, kThrottle = 0.6f;

// The small car of the catalogue: a body box and a cabin box, four wheels,
// front wheels steered and driven, rear wheels on the hand brake.
struct CarDesign {
  float mass = 950;
  btVector3 bodyCentre{0, 0.62f, 0}, bodySize{1.66f, 0.5f, 3.8f};
  btVector3 cabinCentre{0, 1.12f, -0.25f}, cabinSize{1.5f, 0.5f, 2.0f};
  float wheelX = 0.72f, wheelY = 0.52f, wheelZ = 1.25f;
  struct Tuning {
    float wheelRadius = 0.31f, suspensionRestLength = 0.3f, suspensionTravel = 0.2f;
    float suspensionStiffness = 30, suspensionDamping = 4.4f, suspensionCompression = 2.8f;
    float frictionSlip = 1.8f, rollInfluence = 0.1f, maxSteerAngle = 32;
    float engineTorque = 1100, brakeTorque = 1500, rollingTorque = 15, topSpeed = 30;
  } tuning;
  // Where car i of n starts: a row of circles that do not meet.
  btVector3 start(int i) const { return btVector3((i % 5) * 25.0f - 50, 0.05f, (i / 5) * 25.0f - 40); }
};

struct Ours {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem system;
  std::vector<bw::CarController*> cars;
  Ours() {
    bw::EngineConfig c;
    c.loadTemplates = false;
    engine = std::make_unique<bw::Engine>(c);
    engine->scenes().setActive(std::make_unique<bw::Scene>("Bench", 50));
    engine->addSystem(&system);
  }
  ~Ours() {
    engine->removeSystem(&system);
    engine.reset();
  }
  bw::Scene& scene() { return engine->scene(); }
  void ground() {
    bw::GameObject* g = scene().createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<bw::BoxCollider>(bw::Vec3{400, 1, 400});
  }
  void car(const CarDesign& design, int i) {
    bw::GameObject* o = scene().createObject("Car");
    const btVector3 p = design.start(i);
    o->transform().setPosition({p.x(), p.y(), p.z()});
    auto v = [](const btVector3& b) { return bw::Vec3{b.x(), b.y(), b.z()}; };
    o->addComponent<bw::BoxCollider>(v(design.bodySize), v(design.bodyCentre));
    o->addComponent<bw::BoxCollider>(v(design.cabinSize), v(design.cabinCentre));
    o->addComponent<bw::Rigidbody>()->setMass(design.mass);
    auto* c = o->addComponent<bw::CarController>();
    const CarDesign::Tuning& t = design.tuning;
    c->wheelRadius = t.wheelRadius;
    c->suspensionRestLength = t.suspensionRestLength;
    c->suspensionTravel = t.suspensionTravel;
    c->suspensionStiffness = t.suspensionStiffness;
    c->suspensionDamping = t.suspensionDamping;
    c->suspensionCompression = t.suspensionCompression;
    c->frictionSlip = t.frictionSlip;
    c->rollInfluence = t.rollInfluence;
    c->maxSteerAngle = t.maxSteerAngle;
    c->engineTorque = t.engineTorque;
    c->brakeTorque = t.brakeTorque;
    c->rollingTorque = t.rollingTorque;
    c->topSpeed = t.topSpeed;
    for (float z : {design.wheelZ, -design.wheelZ})
      for (float x : {-design.wheelX, design.wheelX}) {
        bw::CarWheel w;
        w.position = {x, design.wheelY, z};
        w.steer = w.drive = z > 0;
        w.handBrake = z < 0;
        w.visual.reset(scene().createObject("Wheel", o));
        c->wheels.push_back(w);
      }
    cars.push_back(c);
  }
  void drive(float steer, float throttle) {
    for (bw::CarController* c : cars) c->Move(steer, throttle, 0, 0);
  }
  void step() { engine->frame(kStep); }
};

// A wheel ray that leaves out the car's own chassis, as our controller's does.
class SkipChassisRaycaster : public btVehicleRaycaster {
 public:
  SkipChassisRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis) : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      Closest(const btVector3& a, const btVector3& b, const btCollisionObject* self)
          : ClosestRayResultCallback(a, b), self(self) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ClosestRayResultCallback::needsCollision(proxy);
      }
      const btCollisionObject* self;
    } hit(from, to, &chassis_);
    world_.rayTest(from, to, hit);
    if (!hit.hasHit()) return nullptr;
    result.m_hitPointInWorld = hit.m_hitPointWorld;
    result.m_hitNormalInWorld = hit.m_hitNormalWorld.normalized();
    result.m_distFraction = hit.m_closestHitFraction;
    return const_cast<btCollisionObject*>(hit.m_collisionObject);
  }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject& chassis_;
};

struct Bare {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape slab{btVector3(200, 0.5f, 200)};
  btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &slab)};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::vector<std::unique_ptr<btVehicleRaycaster>> ownRaycasters;  // with skipChassis
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
  bool skipChassis = false;
  CarDesign design;
  btTransform sink;  // the wheel transforms go somewhere, as drawing would take them

  explicit Bare(bool skipChassis) : skipChassis(skipChassis) {
    world.setGravity(btVector3(0, -9.81f, 0));
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(&ground);
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
  }
  ~Bare() {
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
  }
  void car(int i) {
    // The compound about its centre of mass, as our physics builds it.
    const float vb = design.bodySize.x() * design.bodySize.y() * design.bodySize.z();
    const float vc = design.cabinSize.x() * design.cabinSize.y() * design.cabinSize.z();
    const btVector3 com = (design.bodyCentre * vb + design.cabinCentre * vc) / (vb + vc);
    auto body = std::make_unique<btBoxShape>(design.bodySize * 0.5f);
    auto cabin = std::make_unique<btBoxShape>(design.cabinSize * 0.5f);
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), design.bodyCentre - com), body.get());
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), design.cabinCentre - com), cabin.get());
    btVector3 inertia;
    compound->calculateLocalInertia(design.mass, inertia);
    auto chassis = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(design.mass, nullptr, compound.get(), inertia));
    chassis->setWorldTransform(btTransform(btQuaternion::getIdentity(), design.start(i) + com));
    chassis->setActivationState(DISABLE_DEACTIVATION);
    chassis->setDamping(0, bw::physics_detail::bulletDamping(bw::RigidbodyDesc{}.angularDrag, kStep));
    world.addRigidBody(chassis.get());

    const CarDesign::Tuning& t = design.tuning;
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = t.suspensionStiffness;
    tuning.m_suspensionDamping = t.suspensionDamping;
    tuning.m_suspensionCompression = t.suspensionCompression;
    tuning.m_maxSuspensionTravelCm = t.suspensionTravel * 100;
    tuning.m_frictionSlip = t.frictionSlip;
    tuning.m_maxSuspensionForce = std::max(6000.0f, design.mass * 9.81f * 8.0f);
    btVehicleRaycaster* rays = raycaster.get();
    if (skipChassis) {
      ownRaycasters.push_back(std::make_unique<SkipChassisRaycaster>(world, *chassis));
      rays = ownRaycasters.back().get();
    }
    auto vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), rays);
    vehicle->setCoordinateSystem(0, 1, 2);
    for (float z : {design.wheelZ, -design.wheelZ})
      for (float x : {-design.wheelX, design.wheelX}) {
        btWheelInfo& w = vehicle->addWheel(btVector3(x, design.wheelY, z) - com, btVector3(0, -1, 0),
                                           btVector3(-1, 0, 0), t.suspensionRestLength, t.wheelRadius, tuning, z > 0);
        w.m_rollInfluence = t.rollInfluence;
      }
    world.addAction(vehicle.get());
    shapes.push_back(std::move(body));
    shapes.push_back(std::move(cabin));
    shapes.push_back(std::move(compound));
    bodies.push_back(std::move(chassis));
    vehicles.push_back(std::move(vehicle));
  }
  void drive(float steer, float throttle) {
    const CarDesign::Tuning& t = design.tuning;
    const float force = throttle * t.engineTorque / t.wheelRadius / 2;  // shared by the two driven wheels
    const float rolling = t.rollingTorque / t.wheelRadius * kStep;
    for (auto& v : vehicles)
      for (int w = 0; w < 4; ++w) {
        const bool front = w < 2;
        v->setSteeringValue(front ? steer * t.maxSteerAngle * 0.0174533f : 0.0f, w);
        v->applyEngineForce(front ? force : 0.0f, w);
        v->setBrake(rolling, w);
      }
  }
  void step() {
    world.stepSimulation(kStep, 0, kStep);
    for (auto& v : vehicles)
      for (int w = 0; w < v->getNumWheels(); ++w) {
        v->updateWheelTransform(w, true);
        sink = v->getWheelTransformWS(w);
      }
  }
};

void circles(benchmark::State& state, bool skipChassis) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Ours ours;
    Bare bare(skipChassis);
    ours.ground();
    for (int i = 0; i < n; ++i) {
      ours.car(bare.design, i);
      bare.car(i);
    }
    bw::PhysicsWorld::of(ours.scene()).flushChanges();
    for (int s = 0; s < 50; ++s) {  // settle on the springs, untimed
      ours.drive(0, 0);
      bare.drive(0, 0);
      ours.step();
      bare.step();
    }
    std::vector<double> ratios, o, b;
    const int steps = 300;
    for (int s = 0; s < steps; ++s) {
      const TurnTimes t = timeInTurns(
          s,
          [&] {
            ours.drive(kSteer, kThrottle);  // CarInput's call, once a frame
            ours.step();
          },
          [&] {
            bare.drive(kSteer, kThrottle);
            bare.step();
          });
      ratios.push_back(t.ours / t.bare);
      o.push_back(t.ours);
      b.push_back(t.bare);
    }
    // Both sides must really be driving circles: the same speed, give or take.
    double oursSpeed = 0, bareSpeed = 0;
    for (bw::CarController* c : ours.cars) oursSpeed += c->speed();
    for (auto& v : bare.vehicles) bareSpeed += v->getRigidBody()->getLinearVelocity().length();
    const double r = median(ratios);
    state.counters["ours_ms"] = mean(o);
    state.counters["bare_ms"] = mean(b);
    state.counters["ratio_median"] = r;
    std::printf(
        "%s %d cars: ours %.4f ms/step, bare %.4f ms/step, median ratio %.3f (goal <= 1.2); "
        "mean speed ours %.2f m/s, bare %.2f m/s\n",
        skipChassis ? "circles_skip" : "circles", n, mean(o), mean(b), r, oursSpeed / n, bareSpeed / n);
  }
}
void Circles(benchmark::State& state) { circles(state, false); }
void CirclesSkip(benchmark::State& state) { circles(state, true); }
BENCHMARK(Circles)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CirclesSkip)->Name("circles_skip")->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
