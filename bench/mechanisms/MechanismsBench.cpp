// Mechanisms: our joints against a bare Bullet world holding the same bodies
// and the same constraints, stepped alike in the same run.
//
//   mechanisms_frame  20 four-wheel buggies (80 motor hinges) driving on a
//                     ground, and 200 more constraints (ropes, springs,
//                     sliders, ball joints) each holding a crate: the time a
//                     step takes, ours / bare (goal <= 1.15).
//   chain_error       50 ball-jointed 1 kg links holding a 100 kg weight:
//                     the largest joint error after 60 s, ours beside bare
//                     Bullet's with its default settings (goal <= 1 cm).
#include <benchmark/benchmark.h>

#include "BareBullet.h"
#include "BenchCommon.h"
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/DistanceConstraint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/RopeJoint.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/SpringJoint.h"
#include "engine/scene/Transform.h"

namespace {

using bench::Clock;
using bench::mean;
using bench::median;
using bench::millis;
using bench::timeInTurns;
using bench::TurnTimes;
using bw::physics_detail::DistanceConstraint;
// Builds the same scene twice, through the engine's components in Ours and from raw Bullet objects
// in Bare, and steps the two side by side. The constants and placement functions below feed both,
// but sizes, joint settings and starting velocities written inside the two structs have to be kept
// equal by hand. Each benchmark fills both structs, steps them, and turns the times and final
// poses into counters and one printed line. The order in which bodies enter Bare matters, because
// the speed check finds the plates by index.
constexpr float kStep = 0.02f;

// The scene, the same on both sides.
constexpr int kBuggies = 20;
constexpr float kPlateMass = 10, kWheelMass = 1, kWheelRadius = 0.4f, kWheelWidth = 0.2f;
// 180 deg/s is about 3.14 rad/s, so on a 0.4 m wheel a buggy that rolls without slipping goes
// about 1.26 m/s; the printed buggy speeds can be held against that.
constexpr float kMotorSpeed = 180, kMotorTorque = 30;  // deg/s, N·m
const btVector3 kPlateHalf(1.0f, 0.1f, 0.6f);
// Ten buggies to a row, 6 m apart, with rows 8 m apart; the integer division picks the row, so
// buggy 13 stands at x = -42, z = -12. The height of 0.6 less the wheels' 0.2 drop puts the wheel
// centres at 0.4, one radius above the ground, so they start just touching it.
btVector3 buggyAt(int i) { return btVector3(-60.0f + 6.0f * (i % 10), 0.6f, -20.0f + 8.0f * (i / 10)); }
// The low bit of w picks the end of the plate and the high bit its side: 0 is (-0.8, -0.75) in x
// and z, 3 is (0.8, 0.75). With a 0.1 m half width the wheel's inner face is at 0.65, which clears
// the plate's 0.6 by 5 cm.
btVector3 wheelOffset(int w) { return btVector3(w % 2 ? 0.8f : -0.8f, -0.2f, w / 2 ? 0.75f : -0.75f); }
constexpr int kEachKind = 50;  // ropes, springs, sliders and ball joints: 200
// Each kind gets its own strip 10 m deep holding two rows of 25, so crate 30 of kind 2 is at x =
// -47.5, z = 54. The strips start at z = 30, well beyond the buggies' rows at -20 and -12.
btVector3 crateAt(int kind, int i) { return btVector3(-60.0f + 2.5f * (i % 25), 6.0f, 30.0f + 10.0f * kind + 4.0f * (i / 25)); }

struct Ours {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem system;
  // Raw pointers that are not freed here. The plates are read for the driving speed, and all holds
  // whatever body() made, for the count of sleepers; the ground is in neither.
  std::vector<bw::Rigidbody*> plates, all;
  Ours() {
    bw::EngineConfig c;
    c.loadTemplates = false;
    engine = std::make_unique<bw::Engine>(c);
    engine->scenes().setActive(std::make_unique<bw::Scene>("Bench", 50));
    engine->addSystem(&system);
  }
  // Members are destroyed in reverse order, which would end system before the engine that was
  // given its address. Taking it out and then resetting the engine here keeps system alive until
  // the engine is gone.
  ~Ours() {
    engine->removeSystem(&system);
    engine.reset();
  }
  bw::Scene& scene() { return engine->scene(); }
  bw::PhysicsWorld& world() { return bw::PhysicsWorld::of(scene()); }
  static bw::Vec3 v(const btVector3& b) { return {b.x(), b.y(), b.z()}; }
  // Makes an object with a rigid body but no shape; the caller adds the collider and any joint
  // afterwards.
  bw::GameObject* body(const char* name, const btVector3& at, float mass) {
    bw::GameObject* o = scene().createObject(name);
    o->transform().setPosition(v(at));
    bw::RigidbodyDesc d;
    d.mass = mass;
    all.push_back(o->addComponent<bw::Rigidbody>(d));
    return o;
  }
  void ground() {
    bw::GameObject* g = scene().createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    // Full sizes here, half sizes in Bare's slab. The box is 1 m thick and centred at -0.5, so its
    // top is at y = 0.
    g->addComponent<bw::BoxCollider>(bw::Vec3{400, 1, 400});
  }
  void buggy(int i) {
    bw::GameObject* plate = body("Plate", buggyAt(i), kPlateMass);
    plate->addComponent<bw::BoxCollider>(v(kPlateHalf * 2));
    plates.push_back(plate->getComponent<bw::Rigidbody>());
    for (int w = 0; w < 4; ++w) {
      bw::GameObject* wheel = body("Wheel", buggyAt(i) + wheelOffset(w), kWheelMass);
      wheel->addComponent<bw::CylinderCollider>(kWheelRadius, kWheelWidth, 2);
      auto* axle = wheel->addComponent<bw::HingeJoint>();
      axle->setAxis({0, 0, 1});
      axle->setConnectedBody(plate->getComponent<bw::Rigidbody>());
      axle->setUseMotor(true);
      axle->setMotorTorque(kMotorTorque);
      axle->setMotorSpeed(-kMotorSpeed);  // rolls towards +x
    }
  }
  void hangers() {
    for (int kind = 0; kind < 4; ++kind)
      for (int i = 0; i < kEachKind; ++i) {
        btVector3 at = crateAt(kind, i);
        bw::GameObject* crate = body("Crate", at, 5);
        crate->addComponent<bw::BoxCollider>(bw::Vec3{0.6f, 0.6f, 0.6f});
        // Crates hang at y = 6, so this point is at y = 8. The rope's 2 m length equals the
        // starting distance, so it starts just taut and the sideways velocity sets it swinging at
        // once.
        bw::Vec3 above = v(at + btVector3(0, 2, 0));
        switch (kind) {
          case 0: {
            auto* r = crate->addComponent<bw::RopeJoint>();
            r->setConnectedAnchor(above);
            r->setMaxLength(2.0f);
            crate->getComponent<bw::Rigidbody>()->setVelocity({1, 0, 0});
            break;
          }
          case 1: {
            auto* s = crate->addComponent<bw::SpringJoint>();
            s->setConnectedAnchor(above);
            s->setStiffness(200);
            s->setDamping(2);
            break;
          }
          case 2: {
            auto* s = crate->addComponent<bw::SliderJoint>();
            s->setAxis({0, 1, 0});
            s->setUseLimits(true);
            s->setLimits(-1, 1);
            s->setUseMotor(true);
            s->setMotorSpeed(0.5f);
            // The crate weighs 5 x 9.81 = 49 N, so about 9 N is left pulling it down, until the
            // lower limit 1 m below the start.
            s->setMotorForce(40);  // a little under the crate's weight: it sinks slowly
            break;
          }
          case 3: {
            auto* b = crate->addComponent<bw::BallJoint>();
            b->setAnchor({0, 2, 0});  // pinned to the world where that point is
            crate->getComponent<bw::Rigidbody>()->setVelocity({0, 0, 2});
            break;
          }
        }
      }
  }
  void step() { engine->frame(kStep); }
};

// The member order carries the lifetimes. The world keeps pointers to the four objects before it,
// bodies point at the shapes, and constraints refer to bodies, so each is declared after what it
// uses and destroyed before it.
struct Bare {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  bench::DepthBoundWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape slab{btVector3(200, 0.5f, 200)};
  btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &slab)};
  btBoxShape plateShape{kPlateHalf};
  btCylinderShapeZ wheelShape{btVector3(kWheelRadius, kWheelRadius, kWheelWidth / 2)};
  btBoxShape crateShape{btVector3(0.3f, 0.3f, 0.3f)};
  // Half sizes, so a 0.2 x 0.45 x 0.2 m link, which must match the pitch * 0.9 box that chainError
  // gives to ours.
  btBoxShape linkShape{btVector3(0.1f, 0.225f, 0.1f)};
  btBoxShape weightShape{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  btTransform sink;  // poses go somewhere, as drawing would take them

  Bare() {
    world.setGravity(btVector3(0, -9.81f, 0));
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
  }
  ~Bare() {
    // Constraints leave first, since removing one still reaches into the two bodies it joins.
    for (auto& c : constraints) world.removeConstraint(c.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    // The chain benchmark never calls addGround, so the ground may not be in the world.
    if (ground.isInWorld()) world.removeRigidBody(&ground);
  }
  // The shape is borrowed and has to outlive the body. The returned pointer stays valid as more
  // bodies are added, because the vector moves its unique_ptrs and not the bodies themselves.
  btRigidBody* body(btCollisionShape& shape, const btVector3& at, float mass) {
    btVector3 inertia;
    shape.calculateLocalInertia(mass, inertia);
    auto r = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, &shape, inertia));
    r->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    // The engine's own sleep thresholds, in place of Bullet's defaults, so that bodies come to
    // rest by the same limits on both sides and neither saves work the other has to do.
    r->setSleepingThresholds(bw::physics_detail::kSleepLinear, bw::physics_detail::kSleepAngular);
    world.addRigidBody(r.get());
    bodies.push_back(std::move(r));
    return bodies.back().get();
  }
  void add(std::unique_ptr<btTypedConstraint> c) {
    // The true turns off collisions between the two joined bodies.
    world.addConstraint(c.get(), true);
    constraints.push_back(std::move(c));
  }
  void addGround() { world.addRigidBody(&ground); }
  void buggy(int i) {
    btRigidBody* plate = body(plateShape, buggyAt(i), kPlateMass);
    for (int w = 0; w < 4; ++w) {
      btRigidBody* wheel = body(wheelShape, buggyAt(i) + wheelOffset(w), kWheelMass);
      // Bullet's hinge turns about the z axis of its frames, so unrotated frames give the same
      // axle as the {0, 0, 1} axis in ours.
      btTransform inWheel = btTransform::getIdentity();
      btTransform inPlate(btQuaternion::getIdentity(), wheelOffset(w));
      auto h = std::make_unique<btHingeConstraint>(*wheel, *plate, inWheel, inPlate, false);
      // This motor takes rad/s and the largest impulse for one step, not a torque: 30 N·m x 0.02 s
      // = 0.6 N·m·s. A change of step length has to go through this product too.
      h->enableAngularMotor(true, -kMotorSpeed * bw::kDegToRad, kMotorTorque * kStep);
      add(std::move(h));
    }
  }
  void hangers() {
    for (int kind = 0; kind < 4; ++kind)
      for (int i = 0; i < kEachKind; ++i) {
        btVector3 at = crateAt(kind, i);
        btRigidBody* crate = body(crateShape, at, 5);
        // Bullet's shared massless body, sitting at the origin without rotation, so world
        // positions can be passed as points in its frame.
        btRigidBody& fixed = btTypedConstraint::getFixedBody();
        btVector3 above = at + btVector3(0, 2, 0);
        switch (kind) {
          case 0: {
            auto r = std::make_unique<DistanceConstraint>(DistanceConstraint::Mode::Rope, *crate, fixed,
                                                          btVector3(0, 0, 0), above);
            r->setLength(2);
            add(std::move(r));
            crate->setLinearVelocity(btVector3(1, 0, 0));
            break;
          }
          case 1: {
            auto s = std::make_unique<DistanceConstraint>(DistanceConstraint::Mode::Spring, *crate, fixed,
                                                          btVector3(0, 0, 0), above);
            // The starting distance, so the spring begins unstretched and the crate's weight then
            // pulls it out.
            s->setLength(2);
            s->setSpring(200, 2);
            add(std::move(s));
            break;
          }
          case 2: {
            btMatrix3x3 upX(0, -1, 0, 1, 0, 0, 0, 0, 1);  // frame x along world y
            btTransform f(upX, at);
            auto d = std::make_unique<btGeneric6DofSpring2Constraint>(fixed, *crate, f,
                                                                      btTransform(upX, btVector3(0, 0, 0)));
            // Equal limits lock an axis. Indices 1 and 2 are the sideways slides and 3 to 5 the
            // rotations, which leaves only index 0, the vertical slide, with its 1 m either way.
            for (int a = 1; a < 6; ++a) d->setLimit(a, 0, 0);
            d->setLimit(0, -1, 1);
            d->enableMotor(0, true);
            d->setTargetVelocity(0, -0.5f);
            // Unlike the hinge's motor this one takes a force, so the 40 N goes in without being
            // multiplied by the step.
            d->setMaxMotorForce(0, 40);
            add(std::move(d));
            break;
          }
          case 3: {
            // The form with one body fixes the pivot to the world point it lies at when the
            // constraint is made, so the crate must already be in its place.
            add(std::make_unique<btPoint2PointConstraint>(*crate, btVector3(0, 2, 0)));
            crate->setLinearVelocity(btVector3(0, 0, 2));
            break;
          }
        }
      }
  }
  void step() {
    // With zero substeps Bullet advances exactly once by the time given, without saving up
    // remainders or interpolating, so one call here matches one engine frame.
    world.stepSimulation(kStep, 0, kStep);
    for (auto& b : bodies) sink = b->getWorldTransform();
  }
};

void mechanismsFrame(benchmark::State& state) {
  for (auto _ : state) {
    Ours ours;
    Bare bare;
    ours.ground();
    bare.addGround();
    for (int i = 0; i < kBuggies; ++i) {
      ours.buggy(i);
      bare.buggy(i);
    }
    ours.hangers();
    bare.hangers();
    ours.world().flushChanges();
    for (int s = 0; s < 25; ++s) {  // settle, untimed
      ours.step();
      bare.step();
    }
    std::vector<double> ratios, o, b;
    const int steps = 400;
    for (int s = 0; s < steps; ++s) {
      const TurnTimes t = timeInTurns(s, [&] { ours.step(); }, [&] { bare.step(); });
      // The ratio is taken step by step and its median reported, so a few steps disturbed by the
      // machine hardly move it. It need not equal the quotient of the two printed means.
      ratios.push_back(t.ours / t.bare);
      o.push_back(t.ours);
      b.push_back(t.bare);
    }
    // Both sides must be doing the same: the buggies driving at about the
    // same speed.
    double oursSpeed = 0, bareSpeed = 0;
    int n = 0;
    for (bw::Rigidbody* plate : ours.plates) {
      oursSpeed += plate->velocity().x;
      ++n;
    }
    // Each buggy adds its plate and then four wheels, and the buggies go in before the hangers, so
    // plates sit at 0, 5, 10 and so on. Another body per buggy would have to change this 5.
    for (int i = 0; i < kBuggies; ++i) bareSpeed += bare.bodies[i * 5]->getLinearVelocity().x();
    int oursAsleep = 0, bareAsleep = 0;
    // Sleeping bodies cost little, so the two counts show whether one side had less to do. There
    // are 20 x 5 + 200 = 300 bodies and 280 joints in all.
    for (bw::Rigidbody* rb : ours.all) oursAsleep += rb->isSleeping();
    for (auto& rb : bare.bodies) bareAsleep += !rb->isActive();
    const double r = median(ratios);
    state.counters["ours_ms"] = mean(o);
    state.counters["bare_ms"] = mean(b);
    state.counters["ratio_median"] = r;
    std::printf(
        "mechanisms_frame: %d buggies (%d motor hinges) + %d constraints: ours %.4f ms/step, bare %.4f ms/step, "
        "median ratio %.3f (goal <= 1.15); buggy speed ours %.2f m/s, bare %.2f m/s; joints ours %d; "
        "asleep at the end ours %d, bare %d of %zu bodies\n",
        kBuggies, kBuggies * 4, 4 * kEachKind, mean(o), mean(b), r, n ? oursSpeed / n : 0.0, bareSpeed / kBuggies,
        ours.world().stats().joints, oursAsleep, bareAsleep, bare.bodies.size());
  }
}
// One iteration, because the function times its own 400 steps; the time the library reports also
// covers building and settling, so the counters are the result.
BENCHMARK(mechanismsFrame)->Name("mechanisms_frame")->Iterations(1)->Unit(benchmark::kMillisecond);

// The chain: the distance between the two points of each joint after 60 s.
// Arg 1: the weight shoved sideways (30 N·s) after the first step, so that
// the chain swings.
void chainError(benchmark::State& state) {
  const bool shove = state.range(0) != 0;
  const int links = 50;
  const float pitch = 0.5f;
  const btVector3 top(0, 40, 0);
  // Centres of the links: the first at y = 39.75, the last at 15.25, which ends the chain at y =
  // 15. The weight's centre is half a metre lower at 14.5, so its top face meets the chain's end.
  // No ground is added, so it all hangs free.
  auto linkAt = [&](int i) { return top - btVector3(0, pitch * (i + 0.5f), 0); };
  const btVector3 weightAt = top - btVector3(0, pitch * links + 0.5f, 0);
  for (auto _ : state) {
    Ours ours;
    std::vector<bw::Joint*> joints;
    bw::Rigidbody* above = nullptr;
    for (int i = 0; i < links; ++i) {
      bw::GameObject* link = ours.body("Link", linkAt(i), 1);
      link->addComponent<bw::BoxCollider>(bw::Vec3{0.2f, pitch * 0.9f, 0.2f});
      auto* ball = link->addComponent<bw::BallJoint>();
      ball->setAnchor({0, pitch * 0.5f, 0});
      // The first link has nothing above it and keeps its joint to the world, at 39.75 + 0.25 =
      // 40, the top.
      if (above) ball->setConnectedBody(above);
      joints.push_back(ball);
      above = link->getComponent<bw::Rigidbody>();
    }
    bw::GameObject* weight = ours.body("Weight", weightAt, 100);
    weight->addComponent<bw::BoxCollider>(bw::Vec3{1, 1, 1});
    auto* hook = weight->addComponent<bw::BallJoint>();
    hook->setAnchor({0, 0.5f, 0});
    hook->setConnectedBody(above);
    joints.push_back(hook);

    Bare bare;
    std::vector<btPoint2PointConstraint*> bareJoints;
    btRigidBody* prev = nullptr;
    for (int i = 0; i < links; ++i) {
      btRigidBody* link = bare.body(bare.linkShape, linkAt(i), 1);
      std::unique_ptr<btPoint2PointConstraint> p;
      if (prev)
        p = std::make_unique<btPoint2PointConstraint>(*link, *prev, btVector3(0, pitch * 0.5f, 0),
                                                      btVector3(0, -pitch * 0.5f, 0));
      else
        p = std::make_unique<btPoint2PointConstraint>(*link, btVector3(0, pitch * 0.5f, 0));
      bareJoints.push_back(p.get());
      bare.add(std::move(p));
      prev = link;
    }
    btRigidBody* bareWeight = bare.body(bare.weightShape, weightAt, 100);
    auto p = std::make_unique<btPoint2PointConstraint>(*bareWeight, *prev, btVector3(0, 0.5f, 0),
                                                       btVector3(0, -pitch * 0.5f, 0));
    bareJoints.push_back(p.get());
    bare.add(std::move(p));

    // Carries both pivots of each joint into world space and returns the widest gap. The first
    // joint needs no special case: its second body is Bullet's fixed one, whose pivot is already a
    // world point.
    auto bareError = [&] {
      float most = 0;
      for (btPoint2PointConstraint* j : bareJoints) {
        btVector3 a = j->getRigidBodyA().getCenterOfMassTransform() * j->getPivotInA();
        btVector3 b = j->getRigidBodyB().getCenterOfMassTransform() * j->getPivotInB();
        most = std::max(most, a.distance(b));
      }
      return most;
    };
    auto oursError = [&] {
      float most = 0;
      for (bw::Joint* j : joints) most = std::max(most, j->separation());
      return most;
    };
    float oursWorst = 0, bareWorst = 0, oursSwing = 0, bareSwing = 0;
    double tOurs = 0, tBare = 0;
    const int steps = 3000;  // 60 s
    for (int s = 0; s < steps; ++s) {
      if (s == 1 && shove) {
        weight->getComponent<bw::Rigidbody>()->addForce({30, 0, 0}, bw::ForceMode::Impulse);
        // Applying an impulse does not wake a sleeping Bullet body, so it is woken first. On 100
        // kg, 30 N·s gives 0.3 m/s, which for a pendulum this long means a swing of roughly half a
        // metre.
        bareWeight->activate(true);
        bareWeight->applyCentralImpulse(btVector3(30, 0, 0));
      }
      auto t0 = Clock::now();
      ours.step();
      auto t1 = Clock::now();
      bare.step();
      auto t2 = Clock::now();
      tOurs += millis(t1 - t0);
      tBare += millis(t2 - t1);
      // The errors are measured after the clocks are read, so they cost neither side time. Any
      // joint count other than 51 sets the worst to 1e9, so a lost joint cannot pass for a small
      // error.
      oursWorst = std::max(oursWorst, ours.world().stats().joints == links + 1 ? oursError() : 1e9f);
      bareWorst = std::max(bareWorst, bareError());
      oursSwing = std::max(oursSwing, std::fabs(weight->transform().position().x));
      bareSwing = std::max(bareSwing, std::fabs(bareWeight->getCenterOfMassPosition().x()));
    }
    const int oursLeft = ours.world().stats().joints;
    // A count other than 51 gives -1 here, which is printed as -100 cm.
    const float oursEnd = oursLeft == links + 1 ? oursError() : -1;
    const float bareEnd = bareError();
    // Straight distance from the top to the weight's centre, 25.5 m as built; anything beyond that
    // is stretch summed over the whole chain.
    const float oursReach = (Ours::v(top) - weight->transform().position()).length();
    const float bareReach = (top - bareWeight->getCenterOfMassPosition()).length();
    state.counters["ours_error_cm"] = oursEnd * 100;
    state.counters["bare_error_cm"] = bareEnd * 100;
    std::printf(
        "chain_error%s: 50 links x 1 kg + 100 kg, after 60 s: largest joint error ours %.2f cm (worst on the way %.2f "
        "cm, %d of %d joints left), bare Bullet defaults %.2f cm (worst %.2f cm); reach ours %.2f m, bare %.2f m "
        "(built 25.50 m); widest swing ours %.2f m, bare %.2f m; goal <= 1 cm; ours %.3f ms/step, bare %.3f ms/step\n",
        shove ? " (swinging)" : "", oursEnd * 100, oursWorst * 100, oursLeft, links + 1, bareEnd * 100, bareWorst * 100, oursReach, bareReach,
        oursSwing, bareSwing, tOurs / steps, tBare / steps);
  }
}
BENCHMARK(chainError)->Name("chain_error")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQuietly(argc, argv); }
