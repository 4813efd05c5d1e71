// What a world at rest costs: 2,500 to 10,000 boxes stacked ten high on a
// ground slab as a saved build lies, all asleep, stepped one frame at a time
// through the engine (one physics step a frame), with the physics fast paths
// on and off. The reference is bare Bullet with the same boxes, settings and
// step, asleep too, with Bullet's defaults. Run it on one core (taskset -c K):
// the figures are milliseconds of one thread.
//
//   Sleeping/N/fast  mean and median frame, ms; Bullet's step alone; bare
//                    Bullet's step; each side's 200 frames in a run of its
//                    own, and then once more taken in turns (each frame after
//                    the other world's step). The log-log slope of each
//                    series from 2,500 to 10,000 is printed at the end (1 is
//                    linear).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using bench::Clock;
using bench::mean;
using bench::median;
using bench::millis;
constexpr float kStep = 0.02f;
constexpr int kFrames = 200;

// Where box i lies: stacks ten high, 1.1 m apart, a little turned.
void boxPose(int i, btVector3& p, float& yawDegrees) {
  p = btVector3(float(i % 100) * 1.1f, 0.5f + float(i / 100 % 10) * 1.01f, float(i / 1000) * 1.1f);
  yawDegrees = float(i % 360);
}

struct Ours {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem physics;
  explicit Ours(int n) {
    bw::EngineConfig c;
    c.loadTemplates = false;
    engine = std::make_unique<bw::Engine>(c);
    engine->scenes().setActive(std::make_unique<bw::Scene>("Sandbox", 2));
    engine->addSystem(&physics);
    bw::GameObject* g = engine->scene().createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<bw::BoxCollider>(bw::Vec3{400, 1, 400});
    for (int i = 0; i < n; ++i) {
      btVector3 p;
      float yaw;
      boxPose(i, p, yaw);
      bw::GameObject* o = engine->scene().createObject("Block_1x1");
      o->transform().setPositionAndRotation({p.x(), p.y(), p.z()}, bw::Quat::euler(0, yaw, 0));
      o->addComponent<bw::BoxCollider>();
      o->addComponent<bw::Rigidbody>();
    }
  }
  ~Ours() {
    engine->scenes().setActive(nullptr);
    engine->removeSystem(&physics);
  }
  bw::PhysicsWorld& world() { return bw::PhysicsWorld::of(engine->scene()); }
  int awake() { return world().stats().awakeBodies; }
  void sleepAll() {
    for (bw::GameObject* o : engine->scene().roots())
      if (bw::Rigidbody* rb = o->getComponent<bw::Rigidbody>()) rb->sleep();
  }
};

struct Bare {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape unit{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape slab{btVector3(200, 0.5f, 200)};
  std::vector<btRigidBody> bodies;
  explicit Bare(int n) {
    world.setGravity(btVector3(0, -9.81f, 0));
    bodies.reserve(n + 1);
    bodies.emplace_back(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &slab));
    bodies.back().setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(&bodies.back());
    btVector3 inertia;
    unit.calculateLocalInertia(1, inertia);
    for (int i = 0; i < n; ++i) {
      btVector3 p;
      float yaw;
      boxPose(i, p, yaw);
      bodies.emplace_back(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &unit, inertia));
      btRigidBody& b = bodies.back();
      b.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), yaw * SIMD_RADS_PER_DEG), p));
      b.setSleepingThresholds(bw::physics_detail::kSleepLinear, bw::physics_detail::kSleepAngular);
      b.setDamping(0, bw::physics_detail::bulletDamping(bw::RigidbodyDesc{}.angularDrag, kStep));
      world.addRigidBody(&b);
    }
  }
  ~Bare() {
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
      world.removeCollisionObject(world.getCollisionObjectArray()[i]);
  }
  int awake() {
    int n = 0;
    for (const btRigidBody& b : bodies) n += b.getInvMass() > 0 && b.isActive();
    return n;
  }
  void sleepAll() {
    for (btRigidBody& b : bodies)
      if (b.getInvMass() > 0) {
        b.setLinearVelocity(btVector3(0, 0, 0));
        b.setAngularVelocity(btVector3(0, 0, 0));
        b.setActivationState(ISLAND_SLEEPING);
      }
  }
  void step() { world.stepSimulation(kStep, 0, kStep); }
};

void Sleeping(benchmark::State& state) {
  bw::Log::setStderrEnabled(false);
  const int n = static_cast<int>(state.range(0));
  const bool fast = state.range(1) != 0;
  bench::FastPaths paths(fast);
  for (auto _ : state) {
    Ours ours(n);
    Bare bare(n);
    for (int s = 0; s < 150; ++s) {
      ours.engine->frame(kStep);
      bare.step();
    }
    const int settledOurs = ours.awake(), settledBare = bare.awake();
    ours.sleepAll();
    bare.sleepAll();
    // Each side's frames in a run of their own, as a game steps one world:
    // the other world's step between two frames would push this world out
    // of the processor's caches, and a sleeping world's frame is short
    // enough for that to decide its cost (10,000 boxes: 0.24 ms alone,
    // 0.66 ms after each bare step, and the growth from 2,500 went from
    // linear to an exponent of 1.7).
    std::vector<double> frames, simulate, bareSteps;
    for (int f = 0; f < kFrames; ++f) {
      auto t0 = Clock::now();
      ours.engine->frame(kStep);
      frames.push_back(millis(Clock::now() - t0));
      simulate.push_back(ours.world().stats().simulateMs);
    }
    for (int f = 0; f < kFrames; ++f) {
      auto t1 = Clock::now();
      bare.step();
      bareSteps.push_back(millis(Clock::now() - t1));
    }
    // And taken in turns, each frame after the other world's step: printed
    // beside, the goal is judged on the figures above.
    std::vector<double> framesInTurn, bareInTurn;
    for (int f = 0; f < kFrames; ++f) {
      auto t0 = Clock::now();
      ours.engine->frame(kStep);
      framesInTurn.push_back(millis(Clock::now() - t0));
      auto t1 = Clock::now();
      bare.step();
      bareInTurn.push_back(millis(Clock::now() - t1));
    }
    state.SetIterationTime(mean(frames) / 1000);
    state.counters["frame_ms"] = mean(frames);
    state.counters["bare_ms"] = mean(bareSteps);
    std::printf(
        "sleeping %5d boxes, fast paths %-3s: frame %.3f ms (median %.3f), Bullet's step in it %.3f ms; bare Bullet "
        "%.3f ms (median %.3f); taken in turns: ours %.3f ms, bare %.3f ms; awake after 3 s: ours %d, bare %d; at the "
        "end: ours %d, bare %d\n",
        n, fast ? "on" : "off", mean(frames), median(frames), mean(simulate), mean(bareSteps), median(bareSteps),
        mean(framesInTurn), mean(bareInTurn), settledOurs, settledBare, ours.awake(), bare.awake());
    bench::series()[std::string("sleeping frame, fast paths ") + (fast ? "on" : "off")][n] = mean(frames);
    bench::series()["bare Bullet step"][n] = mean(bareSteps);
    bench::series()[std::string("sleeping frame taken in turns with bare Bullet, fast paths ") + (fast ? "on" : "off")]
                   [n] = mean(framesInTurn);
  }
}

}  // namespace

BENCHMARK(Sleeping)
    ->ArgsProduct({{2500, 5000, 10000}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::printGrowth();
  std::printf("(target: 10,000 sleeping boxes <= 1.5 ms a frame with the fast paths on, exponent <= 1.1)\n");
  benchmark::Shutdown();
  return 0;
}
