// A whole headless game frame of Sandbox with 1,000 mixed catalogue props
// dropped in one dense pile, against bare Bullet stepping the same bodies in
// the same run. Each frame is one fixed step (a frame time of 0.02 s); the
// two sides alternate which goes first.
//
//   Pile        10 s of the drop, then 250 frames of the settled pile: the
//               share asleep at 10 s (ours and bare), what is still awake at
//               10 s by template, the frame and its split (physics, of which
//               pose sync, components, UI), the bare step, the median
//               per-frame ratios. Run with the physics' fast paths on (/1)
//               and off (/0): the bare side does the plain work, so the
//               goal (settled frame <= 1.1 x bare) is judged on /0. The
//               bare world bounds contact depth as ours does and starts
//               from our bodies' very poses; the run prints how many bodies
//               stand elsewhere on the two sides at the start, at 10 s and
//               at the end (the two part at Bullet's rounding: our
//               broadphase, with map colliders in a tree of their own, hands
//               the solver its contacts in another order).
//   Thresholds  the pile and a tower of ten crates under several sleep
//               thresholds and delays (the first row Bullet's 2 s), with the
//               sleeping the game ships (the fast paths on): the share
//               asleep at 10 s, the settled step cost, and how far the
//               tower's top crate moved: since it was set down, and in the
//               2 s after the 10 s (creep).
//
// Run it on two cores, as a phone would: taskset -c 0,1 bench_frame
#include <benchmark/benchmark.h>

#include "BareBullet.h"
#include "BenchCommon.h"
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/fx/FxSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/UiSystem.h"
#include "engine/vehicle/CarController.h"

namespace {

using bench::Clock;
using bench::millis;
using bench::median;
using bench::mean;
constexpr float kStep = 0.02f;
constexpr int kProps = 1000;
constexpr int kDropFrames = 500;     // 10 s
constexpr int kSettledFrames = 250;  // 5 s more, timed

struct TimedPhysics : bw::PhysicsSystem {
  double ms = 0;
  void fixedStep(bw::Scene& scene, float dt) override {
    auto t0 = Clock::now();
    bw::PhysicsSystem::fixedStep(scene, dt);
    ms += millis(Clock::now() - t0);
  }
};

struct TimedUi : bw::UiSystem {
  double ms = 0;
  void dispatchUi(bw::Scene& scene) override {
    auto t0 = Clock::now();
    bw::UiSystem::dispatchUi(scene);
    ms += millis(Clock::now() - t0);
  }
};

// Every catalogue template that is one prop with a body of its own.
std::vector<std::string> propTemplates(bw::TemplateStore& store) {
  std::vector<std::string> out;
  for (const std::string& name : store.names()) {
    bw::GameObject* t = store.find(name);
    // Cars are no props (bench/vehicles times them); their controller also
    // rebuilds the body's shape, which the bare copy shares.
    if (t && t->getComponent<bw::Rigidbody>() && t->compareTag("WeldObject") &&
        !t->getComponentInChildren<bw::CarController>(true))
      out.push_back(name);
  }
  return out;
}

// The game as the program runs it headless, on Sandbox.
struct Game {
  std::unique_ptr<bw::Engine> engine;
  TimedUi ui;
  TimedPhysics physics;
  bw::FxSystem fx;
  std::vector<bw::Rigidbody*> props;
  std::vector<std::string> kinds;

  Game() {
    engine = std::make_unique<bw::Engine>(bw::EngineConfig{});
    engine->addSystem(&ui);
    engine->addSystem(&physics);
    engine->addSystem(&fx);
    engine->scenes().loadNow("Sandbox");
    for (int i = 0; i < 30; ++i) engine->frame(kStep);  // the map comes to rest
  }
  ~Game() {
    engine->scenes().setActive(nullptr);
    engine->removeSystem(&fx);
    engine->removeSystem(&physics);
    engine->removeSystem(&ui);
    engine.reset();
  }
  bw::Scene& scene() { return engine->scene(); }
  bw::PhysicsWorld& world() { return bw::PhysicsWorld::of(scene()); }

  // `n` props of every kind in turn, 10 by 10 a layer, 2.5 m apart, layers
  // 2 m apart: a dense pile on the open ground west of the start.
  void dropPile(int n) {
    std::vector<std::string> names = propTemplates(engine->templates());
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> yaw(0, 360);
    for (int i = 0; i < n; ++i) {
      const std::string& name = names[i % names.size()];
      int layer = i / 100, k = i % 100;
      bw::Vec3 at{-50 + (k % 10) * 2.5f, 1.0f + layer * 2.0f, 40 + (k / 10) * 2.5f};
      bw::GameObject* o =
          scene().instantiate(*engine->templates().find(name), at, bw::Quat::euler({0, yaw(rng), 0}));
      props.push_back(o->getComponent<bw::Rigidbody>());
      kinds.push_back(name);
    }
    world().flushChanges();
  }

  // A tower of `n` wooden crates on the open ground; returns them bottom up.
  std::vector<bw::Rigidbody*> tower(int n) {
    std::vector<bw::Rigidbody*> out;
    for (int i = 0; i < n; ++i) {
      bw::GameObject* o = scene().instantiate(*engine->templates().find("Crate_Wood"), {-70, 0.4f + 0.8f * i, -20},
                                              bw::Quat::identity());
      out.push_back(o->getComponent<bw::Rigidbody>());
    }
    world().flushChanges();
    return out;
  }

  double asleepShare() const {
    int asleep = 0, simulated = 0;
    for (bw::Rigidbody* rb : props)
      if (rb && rb->isSimulated()) {
        ++simulated;
        asleep += rb->isSleeping();
      }
    return simulated ? static_cast<double>(asleep) / simulated : 0;
  }

  void setSleepThresholds(float linear, float angular) {
    btCollisionObjectArray& objects = world().impl().world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
      if (btRigidBody* r = btRigidBody::upcast(objects[i])) r->setSleepingThresholds(linear, angular);
  }
};

// Bare Bullet with copies of every object of our world, sharing its shapes:
// bodies in one block of memory, static objects in another, added to the
// world in our world's order and at our bodies' very poses (read from our
// Bullet bodies, so nothing of our transforms' rounding comes between). Its
// world bounds contact depth as ours does.
struct Bare {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  bench::DepthBoundWorld world{&dispatcher, &broadphase, &solver, &config};
  btRigidBody* bodies = nullptr;
  int bodyCount = 0;
  btCollisionObject* statics = nullptr;
  int staticCount = 0;
  std::vector<int> propIndex;  // bodies[] index of each of our props, -1 when none
  std::vector<const btRigidBody*> source;  // our body each of bodies[] copies
  int joints = 0;  // our world's joints, which the copy leaves out

  Bare(bw::PhysicsWorld& ours, const std::vector<bw::Rigidbody*>& props) {
    btDiscreteDynamicsWorld& from = ours.impl().world;
    world.setGravity(from.getGravity());
    world.getSolverInfo() = from.getSolverInfo();
    joints = from.getNumConstraints();
    btCollisionObjectArray& objects = from.getCollisionObjectArray();
    auto moving = [](btCollisionObject* o) {
      btRigidBody* r = btRigidBody::upcast(o);
      return r && !r->isStaticOrKinematicObject() ? r : nullptr;
    };
    // Trigger volumes are ours alone: bare Bullet has nothing to tell.
    auto solid = [](btCollisionObject* o) {
      return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    };
    int dynamic = 0, fixed = 0;
    for (int i = 0; i < objects.size(); ++i) {
      if (moving(objects[i]))
        ++dynamic;
      else if (solid(objects[i]))
        ++fixed;
    }
    bodies = static_cast<btRigidBody*>(btAlignedAlloc(sizeof(btRigidBody) * dynamic, 16));
    statics = static_cast<btCollisionObject*>(btAlignedAlloc(sizeof(btCollisionObject) * fixed, 16));
    std::map<const btCollisionObject*, int> indexOf;
    for (int i = 0; i < objects.size(); ++i) {
      btRigidBody* r = moving(objects[i]);
      if (!r) {
        if (solid(objects[i])) addStatic(objects[i]);
        continue;
      }
      btScalar mass = r->getInvMass() > 0 ? 1 / r->getInvMass() : 0;
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, r->getCollisionShape(), r->getLocalInertia());
      btRigidBody* b = new (&bodies[bodyCount]) btRigidBody(info);
      indexOf[r] = bodyCount++;
      b->setCenterOfMassTransform(r->getCenterOfMassTransform());
      b->setLinearVelocity(r->getLinearVelocity());
      b->setAngularVelocity(r->getAngularVelocity());
      b->setDamping(r->getLinearDamping(), r->getAngularDamping());
      b->setSleepingThresholds(r->getLinearSleepingThreshold(), r->getAngularSleepingThreshold());
      b->setAngularFactor(r->getAngularFactor());
      b->setLinearFactor(r->getLinearFactor());
      b->setFriction(r->getFriction());
      b->setRollingFriction(r->getRollingFriction());
      b->setSpinningFriction(r->getSpinningFriction());
      b->setRestitution(r->getRestitution());
      b->setCcdMotionThreshold(r->getCcdMotionThreshold());
      b->setCcdSweptSphereRadius(r->getCcdSweptSphereRadius());
      b->setFlags(r->getFlags());
      b->setContactProcessingThreshold(r->getContactProcessingThreshold());
      const btBroadphaseProxy* h = r->getBroadphaseHandle();
      world.addRigidBody(b, h->m_collisionFilterGroup, h->m_collisionFilterMask);
      b->setGravity(r->getGravity());
      // The map's bodies that came to rest before the drop sleep on both sides.
      b->forceActivationState(r->getActivationState());
      b->setDeactivationTime(r->getDeactivationTime());
      source.push_back(r);
    }
    for (bw::Rigidbody* rb : props) {
      int at = -1;
      for (int i = 0; i < objects.size() && at < 0; ++i) {
        auto* p = static_cast<const bw::physics_detail::Proxy*>(objects[i]->getUserPointer());
        if (p && p->kind == bw::physics_detail::Proxy::BodySolid && p->body->rb == rb && indexOf.count(objects[i]))
          at = indexOf[objects[i]];
      }
      propIndex.push_back(at);
    }
  }
  void addStatic(btCollisionObject* o) {
    btCollisionObject* c = new (&statics[staticCount++]) btCollisionObject();
    c->setCollisionShape(o->getCollisionShape());
    c->setCollisionFlags(o->getCollisionFlags());
    c->setWorldTransform(o->getWorldTransform());
    c->setFriction(o->getFriction());
    c->setRestitution(o->getRestitution());
    c->setRollingFriction(o->getRollingFriction());
    c->setSpinningFriction(o->getSpinningFriction());
    c->setActivationState(o->getActivationState());
    const btBroadphaseProxy* h = o->getBroadphaseHandle();
    world.addCollisionObject(c, h->m_collisionFilterGroup, h->m_collisionFilterMask);
  }
  ~Bare() {
    for (int i = bodyCount - 1; i >= 0; --i) {
      world.removeRigidBody(&bodies[i]);
      bodies[i].~btRigidBody();
    }
    for (int i = staticCount - 1; i >= 0; --i) {
      world.removeCollisionObject(&statics[i]);
      statics[i].~btCollisionObject();
    }
    btAlignedFree(bodies);
    btAlignedFree(statics);
  }
  void step() { world.stepSimulation(kStep, 0, kStep); }
  double asleepShare() const {
    int asleep = 0, n = 0;
    for (int i : propIndex)
      if (i >= 0) {
        ++n;
        asleep += !bodies[i].isActive();
      }
    return n ? static_cast<double>(asleep) / n : 0;
  }
  // How far the copies stand from our bodies.
  bench::Divergence divergence() const {
    bench::Divergence d;
    for (int i = 0; i < bodyCount; ++i) d.compare(source[i]->getWorldTransform(), bodies[i].getWorldTransform());
    return d;
  }
};

struct FrameCost {
  double frame = 0, physics = 0, ui = 0, poseSync = 0, bare = 0;
};

// One frame of ours and one bare step, alternating which goes first.
FrameCost frameBoth(Game& game, Bare& bare, int i) {
  FrameCost c;
  auto ours = [&] {
    double physics0 = game.physics.ms, ui0 = game.ui.ms;
    auto t0 = Clock::now();
    game.engine->frame(kStep);
    c.frame = millis(Clock::now() - t0);
    c.physics = game.physics.ms - physics0;
    c.ui = game.ui.ms - ui0;
    bw::PhysicsWorld::Stats s = game.world().stats();
    c.poseSync = s.pushMs + s.pullMs;
  };
  auto reference = [&] {
    auto t0 = Clock::now();
    bare.step();
    c.bare = millis(Clock::now() - t0);
  };
  if (i % 2) {
    reference();
    ours();
  } else {
    ours();
    reference();
  }
  return c;
}

void Pile(benchmark::State& state) {
  const bool fast = state.range(0) != 0;
  const bool engineFast = bw::Physics::fastPaths();
  bw::Physics::setFastPaths(fast);
  for (auto _ : state) {
    Game game;
    game.dropPile(kProps);
    Bare bare(game.world(), game.props);
    const bench::Divergence atStart = bare.divergence();
    std::vector<double> dropOurs, dropBare;
    for (int i = 0; i < kDropFrames; ++i) {
      FrameCost c = frameBoth(game, bare, i);
      dropOurs.push_back(c.frame);
      dropBare.push_back(c.bare);
    }
    double asleep = game.asleepShare(), bareAsleep = bare.asleepShare();
    const bench::Divergence apart10 = bare.divergence();
    const int bareDeep10 = bare.world.deepContacts;
    bw::PhysicsWorld::Stats at10 = game.world().stats();
    // What is still awake at 10 s, by kind.
    std::map<std::string, std::pair<int, int>> byKind;  // awake, total
    std::map<std::string, std::pair<double, double>> fastest;  // m/s, deg/s
    for (size_t i = 0; i < game.props.size(); ++i) {
      bw::Rigidbody* rb = game.props[i];
      if (!rb || !rb->isSimulated()) continue;
      auto& k = byKind[game.kinds[i]];
      ++k.second;
      if (rb->isSleeping()) continue;
      ++k.first;
      auto& f = fastest[game.kinds[i]];
      f.first = std::max(f.first, static_cast<double>(rb->velocity().length()));
      f.second = std::max(f.second, static_cast<double>(rb->angularVelocity().length()));
    }
    std::vector<double> frame, physics, ui, pose, components, ref, ratioFrame, ratioPhysics;
    for (int i = 0; i < kSettledFrames; ++i) {
      FrameCost c = frameBoth(game, bare, i);
      frame.push_back(c.frame);
      physics.push_back(c.physics);
      ui.push_back(c.ui);
      pose.push_back(c.poseSync);
      components.push_back(c.frame - c.physics - c.ui);
      ref.push_back(c.bare);
      ratioFrame.push_back(c.frame / c.bare);
      ratioPhysics.push_back(c.physics / c.bare);
    }
    std::printf("pile of %d props on Sandbox, fast paths %s: asleep at 10 s: ours %.1f %%, bare %.1f %% (target >= 90 %%)\n",
                kProps, fast ? "on" : "off", 100 * asleep, 100 * bareAsleep);
    std::printf("  at 10 s: %d bodies awake, %d deep contacts (bare %d)\n", at10.awakeBodies, at10.deepContacts,
                bareDeep10);
    for (const auto& [name, k] : byKind)
      if (k.first)
        std::printf("  awake at 10 s: %-14s %3d of %3d, up to %.2f m/s, %.1f deg/s\n", name.c_str(), k.first,
                    k.second, fastest[name].first, fastest[name].second);
    std::printf("  the drop (first 10 s): ours %.3f ms/frame, bare %.3f ms/step\n", mean(dropOurs), mean(dropBare));
    std::printf("  settled: frame %.3f ms (median %.3f) = physics %.3f (pose sync %.3f) + components %.3f + UI %.3f\n",
                mean(frame), median(frame), mean(physics), mean(pose), mean(components), mean(ui));
    std::printf("  settled: bare %.3f ms/step; median ratio frame/bare %.3f (target <= 1.1), physics/bare %.3f\n",
                mean(ref), median(ratioFrame), median(ratioPhysics));
    const bench::Divergence apart = bare.divergence();
    std::printf("  same trajectory? of %d bodies, in other poses on the two sides (to the bit): %d at the start, "
                "%d at 10 s (furthest %.3f m), %d at the end (furthest %.3f m); our world's joints left out of the "
                "copy: %d\n",
                bare.bodyCount, atStart.bodies, apart10.bodies, apart10.furthest, apart.bodies, apart.furthest,
                bare.joints);
    state.counters["bodies_apart"] = apart.bodies;
    state.counters["asleep_pct"] = 100 * asleep;
    state.counters["frame_ms"] = mean(frame);
    state.counters["physics_ms"] = mean(physics);
    state.counters["bare_ms"] = mean(ref);
    state.counters["ratio_frame"] = median(ratioFrame);
    state.counters["ratio_physics"] = median(ratioPhysics);
  }
  bw::Physics::setFastPaths(engineFast);
}
BENCHMARK(Pile)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void Thresholds(benchmark::State& state) {
  struct Candidate {
    float linear, angular;  // m/s, rad/s
    float delay;            // s
  };
  const Candidate candidates[] = {{0.1f, 0.1f, 2.0f},  {0.1f, 0.1f, 0.5f}, {0.2f, 0.25f, 0.5f},
                                  {0.3f, 0.6f, 0.5f},  {0.5f, 0.8f, 0.5f}, {0.8f, 1.0f, 0.5f}};
  const float engineDelay = gDeactivationTime;
  for (auto _ : state) {
    for (auto [linear, angular, delay] : candidates) {
      Game game;
      gDeactivationTime = delay;
      game.dropPile(kProps);
      std::vector<bw::Rigidbody*> crates = game.tower(10);
      game.setSleepThresholds(linear, angular);
      bw::Vec3 top0 = crates.back()->position();
      for (int i = 0; i < kDropFrames; ++i) game.engine->frame(kStep);
      double asleep = game.asleepShare();
      bw::Vec3 top10 = crates.back()->position();
      std::vector<double> step;
      for (int i = 0; i < 100; ++i) {
        double p0 = game.physics.ms;
        game.engine->frame(kStep);
        step.push_back(game.physics.ms - p0);
      }
      bw::Vec3 top = crates.back()->position();
      bool towerAsleep = std::all_of(crates.begin(), crates.end(), [](bw::Rigidbody* c) { return c->isSleeping(); });
      std::printf("sleep below %.2f m/s, %.2f rad/s after %.1f s: pile asleep at 10 s %.1f %%, settled physics "
                  "%.3f ms/step; tower top moved %.3f m, then %.1f mm in 2 s, crates asleep: %s\n",
                  linear, angular, delay, 100 * asleep, mean(step), (top - top0).length(),
                  1000 * (top - top10).length(), towerAsleep ? "all" : "not all");
    }
  }
  gDeactivationTime = engineDelay;
}
BENCHMARK(Thresholds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQuietly(argc, argv); }
