// Physics through our components against a bare Bullet world with the same
// shapes, solver settings and step, side by side in one run: each pair of
// measurements alternates the two, and the median of the pair ratios
// (ours / bare) is printed. The bare world's bodies lie in one block of
// memory, as Bullet's own programs keep them. It bounds contact depth as our
// world does (a game that drops bodies into each other needs the bound; the
// boxes here start a few centimetres into their turned neighbours), and its
// boxes start from the very poses ours start from and sweep fast motion as
// ours do. Each settle run prints how many bodies ended elsewhere on the two
// sides. They part at Bullet's rounding from the first step on: after it both
// worlds hold the same contacts, but the solver meets them in another order
// (our broadphase keeps map colliders in a tree of their own).
//
//   settle/N/F step cost of N boxes dropped onto a ground slab, first 3 s
//              (all asleep after about 1.4 s), with the physics' fast paths
//              on (F = 1) and off (F = 0): the goal is judged on F = 0, the
//              plain path; a fast path that changed the simulation would
//              show as bodies ending elsewhere than the bare side's
//   growth     mean step cost from 100 to 10,000 boxes; log-log slope of each
//   rays       500 ray casts on the 3,000-box scene after it settled
//   chairs     1,000 six-box chairs (seat, back, four legs: one compound body
//              each) dropped onto the ground slab, first 3 s
//   weld       500 boxes welded one by one into one group: re-parent, body
//              removed, compound rebuilt; cost per weld as the group grows
#include <benchmark/benchmark.h>

#include "BareBullet.h"
#include "BenchCommon.h"
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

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
using bench::millis;
using bench::timeInTurns;
using bench::TurnTimes;
using bench::median;
using bench::DepthBoundWorld;
using bench::Divergence;
using bench::mean;
// Both sides advance by this step, and the bare bodies' damping is converted for it, so one change
// here keeps the two worlds comparable.
constexpr float kStep = 0.02f;

// Least-squares slope and intercept of y over x.
void fitLine(const std::vector<double>& x, const std::vector<double>& y, double& slope, double& intercept, double& r2) {
  // One pass gathers the sums of the normal equations. For x = 1, 2, 3 and y = 2, 4, 6 they are sx
  // 6, sy 12, sxx 14 and sxy 28, so the slope is (84 - 72) / (42 - 36) = 2 and the intercept 0.
  // The x values must not all be equal, or the divisor is zero.
  double n = x.size(), sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
    syy += y[i] * y[i];
  }
  slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  intercept = (sy - slope * sx) / n;
  double cov = n * sxy - sx * sy, vx = n * sxx - sx * sx, vy = n * syy - sy * sy;
  // Squared correlation: 1 when the points lie on the line. A constant y has no variance to
  // explain and would divide by zero, so it counts as a perfect fit.
  r2 = vy > 0 ? cov * cov / (vx * vy) : 1;
}

// Where box i of n starts: a grid of layers above the ground, each box a
// little turned so that they tumble when they land.
void boxPose(int i, int n, btVector3& pos, btQuaternion& rot) {
  // The side of the square layer is rounded up so that n boxes fill at most three layers. For n =
  // 1000, sqrt(333.3) = 18.3 becomes 19, giving 361 boxes per layer.
  int perLayer = std::max(1, static_cast<int>(std::ceil(std::sqrt(n / 3.0))));
  perLayer *= perLayer;
  int layer = i / perLayer, k = i % perLayer;
  int side = static_cast<int>(std::sqrt(perLayer));
  // Column and row are shifted by half the side to centre the grid on the origin. With n = 1000,
  // box 400 is in layer 1 with k = 39, so column 1 and row 2 of 19: x = (1 - 9) * 1.3 = -10.4 and
  // z = (2 - 9) * 1.3 = -9.1.
  float x = (k % side - side / 2) * 1.3f, z = (k / side - side / 2) * 1.3f;
  // The largest tilt below is 0.2 rad, at which a unit box reaches 0.59 above and below its
  // centre. A first centre at 0.6 and layers 1.2 apart therefore start clear of the ground and of
  // each other. Odd layers are shifted by 0.1 so that boxes do not land squarely on those beneath.
  pos = btVector3(x + 0.1f * (layer % 2), 0.6f + layer * 1.2f, z);
  // The tilt about x applies first, then the turn about y, so the turn does not change a box's
  // height. The cycles of 7 and 5 repeat a pose after 35 boxes.
  rot = btQuaternion(btVector3(0, 1, 0), 0.3f * (i % 7)) * btQuaternion(btVector3(1, 0, 0), 0.05f * (i % 5));
}

// Our side of a comparison: an engine with one scene and the physics system attached. The system
// is a member here, and the engine holds its address while it is attached.
struct Ours {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem system;
  explicit Ours(const char* name = "Bench") {
    bw::EngineConfig c;
    c.loadTemplates = false;
    engine = std::make_unique<bw::Engine>(c);
    engine->scenes().setActive(std::make_unique<bw::Scene>(name, 50));
    engine->addSystem(&system);
  }
  // Members die in reverse order, which would destroy the system before the engine. Detaching it
  // and resetting the engine here ends the engine while the system still exists.
  ~Ours() {
    engine->removeSystem(&system);
    engine.reset();
  }
  bw::Scene& scene() { return engine->scene(); }
  // The slab is 1 thick and centred at -0.5, so its top lies at y = 0, as the bare slab's does. It
  // gets a collider but no Rigidbody.
  void ground() {
    bw::GameObject* g = scene().createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<bw::BoxCollider>(bw::Vec3{400, 1, 400});
  }
  // Takes its pose from the same function and index as the bare box, so box i starts alike on both
  // sides. Collider and Rigidbody keep their default settings.
  bw::GameObject* box(int i, int n) {
    btVector3 p;
    btQuaternion q;
    boxPose(i, n, p, q);
    bw::GameObject* o = scene().createObject("Box");
    o->transform().setPositionAndRotation({p.x(), p.y(), p.z()}, {q.x(), q.y(), q.z(), q.w()});
    o->addComponent<bw::BoxCollider>();
    o->addComponent<bw::Rigidbody>();
    return o;
  }
  // This runs a whole engine frame, so our measured time includes what the frame does around the
  // physics step.
  void step() { engine->frame(kStep); }
};

// Bare Bullet as a program of its own would set it up: its bodies side by
// side in one block of memory, not spread among our allocations.
struct Bare {
  static constexpr int kCapacity = 10001;  // the ground slab and the growth case's 10,000 boxes
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DepthBoundWorld world{&dispatcher, &broadphase, &solver, &config};
  // Shared by the bare boxes, and by the parts of a welded group. Bullet takes half extents, so
  // this is a cube of side 1.
  btBoxShape unit{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape slab{btVector3(200, 0.5f, 200)};
  // Raw storage with the alignment Bullet's vector types need; make() constructs bodies in it one
  // after another. It is not reallocated, so pointers to bodies stay valid until the destructor.
  btRigidBody* block = static_cast<btRigidBody*>(btAlignedAlloc(sizeof(btRigidBody) * kCapacity, 16));
  // Slots below this index hold constructed bodies; the rest is raw memory.
  int used = 0;
  // Keeps shapes alive that a benchmark adds for its own bodies, such as the chair parts.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;

  Bare() {
    world.setGravity(btVector3(0, -9.81f, 0));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &slab);
    btRigidBody* ground = make(info);
    ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(ground);
  }
  ~Bare() {
    for (int i = world.getNumConstraints() - 1; i >= 0; --i) world.removeConstraint(world.getConstraint(i));
    for (int i = used - 1; i >= 0; --i) {
      if (block[i].isInWorld()) world.removeRigidBody(&block[i]);
      block[i].~btRigidBody();
    }
    btAlignedFree(block);
  }
  btRigidBody* make(const btRigidBody::btRigidBodyConstructionInfo& info) {
    if (used == kCapacity) {
      std::fprintf(stderr, "bare world full (%d bodies)\n", kCapacity);
      std::abort();
    }
    return new (&block[used++]) btRigidBody(info);
  }
  btRigidBody* box(int i, int n) {
    btVector3 p;
    btQuaternion q;
    boxPose(i, n, p, q);
    return box(btTransform(q, p));
  }
  // A box at `start` (where one of ours starts: our transforms keep a
  // normalised rotation, which differs from boxPose's in its last bits).
  btRigidBody* box(const btTransform& start) {
    btVector3 inertia;
    unit.calculateLocalInertia(1, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &unit, inertia);
    info.m_startWorldTransform = start;
    btRigidBody* body = make(info);
    body->setSleepingThresholds(bw::physics_detail::kSleepLinear, bw::physics_detail::kSleepAngular);
    body->setDamping(0, bw::physics_detail::bulletDamping(bw::RigidbodyDesc{}.angularDrag, kStep));
    world.addRigidBody(body);
    return body;
  }
  void step() { world.stepSimulation(kStep, 0, kStep); }
};

// Milliseconds for the same piece of work on both sides, measured back to back.
struct Pair {
  double ours = 0, bare = 0;
};

// Steps both worlds `steps` times, alternating which goes first.
std::vector<Pair> stepBoth(Ours& ours, Bare& bare, int steps) {
  std::vector<Pair> out;
  out.reserve(steps);
  for (int s = 0; s < steps; ++s) {
    const TurnTimes t = timeInTurns(s, [&] { ours.step(); }, [&] { bare.step(); });
    out.push_back(Pair{t.ours, t.bare});
  }
  return out;
}

// Bullet's objects of our world: the ground slab first, then the bodies in
// the order they were made, as the bare world holds its own.
btCollisionObjectArray& oursObjects(Ours& ours) {
  return bw::PhysicsWorld::of(ours.scene()).impl().world.getCollisionObjectArray();
}

void fill(Ours& ours, Bare& bare, int n) {
  ours.ground();
  for (int i = 0; i < n; ++i) ours.box(i, n);
  // Build our side's Bullet objects outside the timing, as the bare side's are.
  bw::PhysicsWorld::of(ours.scene()).flushChanges();
  btCollisionObjectArray& objects = oursObjects(ours);
  for (int i = 1; i < objects.size(); ++i) {
    btRigidBody* body = bare.box(objects[i]->getWorldTransform());
    if (const btRigidBody* r = btRigidBody::upcast(objects[i])) {
      body->setCcdMotionThreshold(r->getCcdMotionThreshold());
      body->setCcdSweptSphereRadius(r->getCcdSweptSphereRadius());
    }
  }
}

// How far the two sides' bodies ended apart.
Divergence divergence(Ours& ours, const Bare& bare) {
  btCollisionObjectArray& objects = oursObjects(ours);
  Divergence d;
  for (int i = 1; i < objects.size() && i < bare.used; ++i)
    d.compare(objects[i]->getWorldTransform(), bare.block[i].getWorldTransform());
  return d;
}

void Settle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  const bool fast = state.range(1) != 0;
  const bool engineFast = bw::Physics::fastPaths();
  bw::Physics::setFastPaths(fast);
  for (auto _ : state) {
    Ours ours;
    Bare bare;
    fill(ours, bare, n);
    auto pairs = stepBoth(ours, bare, 150);
    std::vector<double> ratios, o, b;
    for (const Pair& p : pairs) {
      ratios.push_back(p.ours / p.bare);
      o.push_back(p.ours);
      b.push_back(p.bare);
    }
    double r = median(ratios);
    Divergence apart = divergence(ours, bare);
    state.counters["ours_ms"] = mean(o);
    state.counters["bare_ms"] = mean(b);
    state.counters["ratio_median"] = r;
    state.counters["bodies_apart"] = apart.bodies;
    std::printf("settle %5d boxes, fast paths %s: ours %.3f ms/step, bare %.3f ms/step, median ratio %.3f, "
                "ratio of means %.3f (target <= 1.05 with them off); bodies in other poses at the end %d "
                "(furthest %.4f m)\n",
                n, fast ? "on " : "off", mean(o), mean(b), r, mean(o) / mean(b), apart.bodies, apart.furthest);
  }
  bw::Physics::setFastPaths(engineFast);
}
BENCHMARK(Settle)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({3000, 1})
    ->Args({3000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A chair as the catalogue once built it: seat, back and four thin legs.
struct ChairPart {
  // Full sizes, not half extents, with the centre relative to the chair's origin at floor level.
  btVector3 centre, size;
};
// The legs reach from y = 0 to 0.43 and the seat from 0.425 to 0.475, so they overlap slightly.
// The back continues from 0.475 to 1.025.
const ChairPart kChair[] = {
    {{0, 0.45f, 0}, {0.45f, 0.05f, 0.45f}},       {{0, 0.75f, 0.2f}, {0.45f, 0.55f, 0.05f}},
    {{-0.2f, 0.215f, -0.2f}, {0.05f, 0.43f, 0.05f}}, {{0.2f, 0.215f, -0.2f}, {0.05f, 0.43f, 0.05f}},
    {{-0.2f, 0.215f, 0.2f}, {0.05f, 0.43f, 0.05f}},  {{0.2f, 0.215f, 0.2f}, {0.05f, 0.43f, 0.05f}},
};
constexpr float kChairMass = 7;

void Chairs(benchmark::State& state) {
  const int n = 1000;
  for (auto _ : state) {
    Ours ours;
    Bare bare;
    ours.ground();
    // The bare side's chair: one compound about the parts' volume centroid
    // (as ours), its part shapes shared by every chair.
    btVector3 centroid(0, 0, 0);
    // Weights the part centres by volume. Seat 0.010125, back 0.012375 and four legs of 0.001075
    // add up to 0.0268, which puts the centroid at about y = 0.551 and z = 0.092; x cancels out.
    btScalar volume = 0;
    for (const ChairPart& p : kChair) {
      btScalar v = p.size.x() * p.size.y() * p.size.z();
      centroid += p.centre * v;
      volume += v;
    }
    centroid /= volume;
    for (const ChairPart& p : kChair) bare.shapes.push_back(std::make_unique<btBoxShape>(p.size * 0.5f));
    std::vector<std::unique_ptr<btCompoundShape>> compounds;
    for (int i = 0; i < n; ++i) {
      btVector3 pos;
      btQuaternion rot;
      boxPose(i, n, pos, rot);
      pos -= btVector3(0, 0.5f, 0);  // the chair stands on its origin
      bw::GameObject* o = ours.scene().createObject("Chair");
      o->transform().setPositionAndRotation({pos.x(), pos.y(), pos.z()}, {rot.x(), rot.y(), rot.z(), rot.w()});
      for (const ChairPart& p : kChair)
        o->addComponent<bw::BoxCollider>(bw::Vec3{p.size.x(), p.size.y(), p.size.z()},
                                         bw::Vec3{p.centre.x(), p.centre.y(), p.centre.z()});
      bw::RigidbodyDesc d;
      d.mass = kChairMass;
      o->addComponent<bw::Rigidbody>(d);

      auto compound = std::make_unique<btCompoundShape>(true, 6);
      // The children are placed relative to the centroid because Bullet takes a body's origin as
      // its centre of mass. The index picks the last six shapes, which are the chair parts added
      // above.
      for (size_t k = 0; k < std::size(kChair); ++k)
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), kChair[k].centre - centroid),
                                bare.shapes[bare.shapes.size() - std::size(kChair) + k].get());
      btVector3 inertia;
      compound->calculateLocalInertia(kChairMass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(kChairMass, nullptr, compound.get(), inertia);
      btRigidBody* body = bare.make(info);
      // The bare body's origin is the centroid, so the rotated offset from the chair's origin is
      // added. Without it the bare chairs would start about half a unit too low.
      body->setWorldTransform(btTransform(rot, pos + quatRotate(rot, centroid)));
      body->setSleepingThresholds(bw::physics_detail::kSleepLinear, bw::physics_detail::kSleepAngular);
      body->setDamping(0, bw::physics_detail::bulletDamping(bw::RigidbodyDesc{}.angularDrag, kStep));
      bare.world.addRigidBody(body);
      compounds.push_back(std::move(compound));
    }
    bw::PhysicsWorld& world = bw::PhysicsWorld::of(ours.scene());
    // Our bodies must exist before their inertia and sweep settings can be read below.
    world.flushChanges();
    // The same inertia and swept motion on both sides: ours comes from the
    // parts, Bullet's compound would take its bounding box.
    btCollisionObjectArray& objects = world.impl().world.getCollisionObjectArray();
    // Pairs our bodies that have mass with the bare chairs, starting at slot 1 to skip the slab.
    // The chairs share parts and mass, so the order in which ours appear does not matter.
    for (int i = 0, k = 1; i < objects.size() && k < bare.used; ++i)
      if (btRigidBody* r = btRigidBody::upcast(objects[i]); r && r->getInvMass() > 0) {
        bare.block[k].setMassProps(kChairMass, r->getLocalInertia());
        // The world-space inverse inertia is derived from the local one and the orientation, so it
        // has to be refreshed after the change.
        bare.block[k].updateInertiaTensor();
        bare.block[k].setCcdMotionThreshold(r->getCcdMotionThreshold());
        bare.block[k].setCcdSweptSphereRadius(r->getCcdSweptSphereRadius());
        ++k;
      }
    auto pairs = stepBoth(ours, bare, 150);
    std::vector<double> ratios, o, b;
    for (const Pair& p : pairs) {
      ratios.push_back(p.ours / p.bare);
      o.push_back(p.ours);
      b.push_back(p.bare);
    }
    double r = median(ratios);
    state.counters["ours_ms"] = mean(o);
    state.counters["bare_ms"] = mean(b);
    state.counters["ratio_median"] = r;
    std::printf("chairs %5d six-box chairs: ours %.3f ms/step, bare %.3f ms/step, median ratio %.3f\n", n, mean(o),
                mean(b), r);
    // The bare bodies go before the compounds they use.
    for (int i = bare.used - 1; i >= 1; --i) bare.world.removeRigidBody(&bare.block[i]);
  }
}
BENCHMARK(Chairs)->Iterations(1)->Unit(benchmark::kMillisecond);

void Growth(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> logN, logOurs, logBare;
    // The sizes are roughly evenly spaced on a log scale, so neither end dominates the fit. Both
    // worlds are built anew for each size.
    for (int n : {100, 300, 1000, 3000, 10000}) {
      Ours ours;
      Bare bare;
      fill(ours, bare, n);
      auto pairs = stepBoth(ours, bare, 100);
      std::vector<double> o, b, ratios;
      for (const Pair& p : pairs) {
        o.push_back(p.ours);
        b.push_back(p.bare);
        ratios.push_back(p.ours / p.bare);
      }
      std::printf("growth %5d boxes: ours %.3f ms/step, bare %.3f ms/step, median ratio %.3f\n", n, mean(o), mean(b),
                  median(ratios));
      // If the cost grows as n to the power e, its logarithm is a straight line in log n with
      // slope e. A cost 100 times higher for 100 times the boxes gives slope 1.
      logN.push_back(std::log(n));
      logOurs.push_back(std::log(mean(o)));
      logBare.push_back(std::log(mean(b)));
    }
    double so, io, ro, sb, ib, rb;
    fitLine(logN, logOurs, so, io, ro);
    fitLine(logN, logBare, sb, ib, rb);
    state.counters["exp_ours"] = so;
    state.counters["exp_bare"] = sb;
    state.counters["exp_diff"] = so - sb;
    std::printf("growth exponent: ours %.3f, bare %.3f, difference %+.3f (target within 0.1)\n", so, sb, so - sb);
  }
}
BENCHMARK(Growth)->Iterations(1)->Unit(benchmark::kMillisecond);

void Rays(benchmark::State& state) {
  const int n = 3000, rays = 500;
  for (auto _ : state) {
    Ours ours;
    Bare bare;
    fill(ours, bare, n);
    // Two simulated seconds let the boxes drop and pile up. These timings are discarded, and
    // neither world is stepped again, so the casts below meet a fixed scene.
    stepBoth(ours, bare, 100);
    // The fixed seed repeats the same rays from run to run, and both sides cast the same set.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-35, 35), tilt(-0.4f, 0.4f);
    std::vector<btVector3> from(rays), dir(rays);
    for (int i = 0; i < rays; ++i) {
      // The grid of 3,000 boxes starts within about 21 of the centre, so starts up to 35 away also
      // send rays past the pile onto the slab.
      from[i] = btVector3(across(rng), 15, across(rng));
      // Normalizing makes the length below a true distance. Even at full tilt on both axes the ray
      // falls 0.87 per unit and needs about 17 of its 40 units to reach the slab.
      dir[i] = btVector3(tilt(rng), -1, tilt(rng)).normalized();
    }
    const float length = 40;
    std::vector<double> ratios, o, b;
    int oursHits = 0, bareHits = 0;
    for (int batch = 0; batch < 60; ++batch) {
      int hitsO = 0, hitsB = 0;
      auto runOurs = [&] {
        auto t0 = Clock::now();
        for (int i = 0; i < rays; ++i) {
          auto hit = bw::Physics::raycast(ours.scene(), {from[i].x(), from[i].y(), from[i].z()},
                                          {dir[i].x(), dir[i].y(), dir[i].z()}, length);
          // Counting hits uses the result of the cast, and comparing the two totals shows whether
          // both sides saw the same scene.
          hitsO += hit.has_value();
        }
        return millis(Clock::now() - t0);
      };
      auto runBare = [&] {
        auto t0 = Clock::now();
        for (int i = 0; i < rays; ++i) {
          btVector3 to = from[i] + dir[i] * length;
          btCollisionWorld::ClosestRayResultCallback cb(from[i], to);
          bare.world.rayTest(from[i], to, cb);
          hitsB += cb.hasHit();
        }
        return millis(Clock::now() - t0);
      };
      double to, tb;
      if (batch % 2) {
        tb = runBare();
        to = runOurs();
      } else {
        to = runOurs();
        tb = runBare();
      }
      o.push_back(to);
      b.push_back(tb);
      ratios.push_back(to / tb);
      // Batches repeat the same rays on unmoved worlds, so the last batch's counts stand for the
      // others.
      oursHits = hitsO;
      bareHits = hitsB;
    }
    double r = median(ratios);
    state.counters["ours_ms"] = mean(o);
    state.counters["bare_ms"] = mean(b);
    state.counters["ratio_median"] = r;
    std::printf("rays: 500 casts on %d boxes: ours %.3f ms, bare %.3f ms, median ratio %.3f (target <= 1.2); hits %d / %d\n",
                n, mean(o), mean(b), r, oursHits, bareHits);
  }
}
BENCHMARK(Rays)->Iterations(1)->Unit(benchmark::kMillisecond);

// The bare counterpart of a weld: the welded box's body leaves the world and
// the group body's compound is built again from all its boxes.
struct BareGroup {
  Bare& bare;
  btRigidBody* root;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<btTransform> parts;  // relative to the root
  // The root's own box is the first part, at the root's origin, so the compound replaces its
  // single box without losing it.
  BareGroup(Bare& b, btRigidBody* r) : bare(b), root(r) { parts.push_back(btTransform::getIdentity()); }
  void weld(btRigidBody* member) {
    // The member's pose in the root's frame: the root's inverse undoes its position and rotation.
    btTransform rel = root->getWorldTransform().inverse() * member->getWorldTransform();
    bare.world.removeRigidBody(member);
    parts.push_back(rel);
    // The compound is rebuilt from the full list, so the work grows with the group: the first weld
    // adds 2 children, the 500th adds 501.
    auto fresh = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    for (const btTransform& t : parts) fresh->addChildShape(t, &bare.unit);
    root->setCollisionShape(fresh.get());
    // Cached contact algorithms were made for the old shape. They are dropped so that Bullet
    // creates matching ones for the new compound.
    bare.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(root->getBroadphaseHandle(), &bare.dispatcher);
    // The mass stays 1 however many boxes join, but the inertia has to follow the new shape.
    btVector3 inertia;
    fresh->calculateLocalInertia(1, inertia);
    root->setMassProps(1, inertia);
    root->updateInertiaTensor();
    // The root stays in the world during the swap, so its broadphase bounds must be widened to
    // cover the new box.
    bare.world.updateSingleAabb(root);
    // The previous compound is freed here, after the root has been pointed at the new one.
    compound = std::move(fresh);
  }
};

void Weld(benchmark::State& state) {
  const int members = 500, rounds = 5;
  for (auto _ : state) {
    // Indexed by weld number; each entry collects one time per round for the same group size.
    std::vector<std::vector<double>> oursAt(members), bareAt(members);
    for (int round = 0; round < rounds; ++round) {
      Ours ours;
      Bare bare;
      bw::GameObject* root = ours.box(0, members + 1);
      std::vector<bw::GameObject*> boxes;
      std::vector<btRigidBody*> bareBoxes;
      btRigidBody* bareRoot = bare.box(0, members + 1);
      for (int i = 1; i <= members; ++i) {
        boxes.push_back(ours.box(i, members + 1));
        bareBoxes.push_back(bare.box(i, members + 1));
      }
      bw::PhysicsWorld& world = bw::PhysicsWorld::of(ours.scene());
      // Builds our bodies before the clock starts, so the first weld is not charged for them.
      world.flushChanges();
      BareGroup group(bare, bareRoot);
      for (int i = 0; i < members; ++i) {
        auto weldOurs = [&] {
          auto t0 = Clock::now();
          // Our calls queue part of their work, so both flushes belong inside the timing: one
          // completes the removal of the Rigidbody, the other applies the physics changes.
          boxes[i]->transform().setParent(root);
          ours.scene().destroy(boxes[i]->getComponent<bw::Rigidbody>());
          ours.scene().flushDestroyed();
          world.flushChanges();
          return millis(Clock::now() - t0);
        };
        auto weldBare = [&] {
          auto t0 = Clock::now();
          group.weld(bareBoxes[i]);
          return millis(Clock::now() - t0);
        };
        double to, tb;
        if (i % 2) {
          tb = weldBare();
          to = weldOurs();
        } else {
          to = weldOurs();
          tb = weldBare();
        }
        oursAt[i].push_back(to);
        bareAt[i].push_back(tb);
      }
    }
    // Per group size, the median over the rounds; then a line through them.
    std::vector<double> size, costOurs, costBare, ratios;
    for (int i = 0; i < members; ++i) {
      // After weld i the group holds the root and i + 1 boxes: 2 after the first, 501 after the
      // last.
      size.push_back(i + 2);
      costOurs.push_back(median(oursAt[i]) * 1000.0);  // µs
      costBare.push_back(median(bareAt[i]) * 1000.0);
      ratios.push_back(costOurs.back() / costBare.back());
    }
    double slope, intercept, r2, slopeB, interceptB, r2B;
    fitLine(size, costOurs, slope, intercept, r2);
    fitLine(size, costBare, slopeB, interceptB, r2B);
    // Smooths the curve with the median of up to ten neighbouring welds. At 50 it covers welds 45
    // to 54; at 499 it is cut off at the end and covers 494 to 499.
    auto window = [&](const std::vector<double>& c, int at) {
      std::vector<double> w(c.begin() + std::max(0, at - 5), c.begin() + std::min(members, at + 5));
      return median(w);
    };
    for (int at : {50, 100, 200, 300, 400, 499})
      std::printf("weld into a group of %3d: ours %.1f us, bare %.1f us\n", at + 2, window(costOurs, at),
                  window(costBare, at));
    // Indices 499 and 249 are groups of 501 and 251. A cost purely proportional to size would give
    // 501 / 251, close to 2; a fixed cost per weld pulls it lower, and growth steeper than linear
    // pushes it higher.
    double doubling = window(costOurs, 499) / window(costOurs, 249);
    std::printf("weld: ours %.1f + %.3f us per member (r2 %.3f); bare %.1f + %.3f us per member (r2 %.3f); "
                "cost(501)/cost(251) %.2f (2.0 for linear); median ratio %.3f\n",
                intercept, slope, r2, interceptB, slopeB, r2B, doubling, median(ratios));
    state.counters["us_per_member"] = slope;
    state.counters["r2"] = r2;
    state.counters["doubling"] = doubling;
    state.counters["ratio_median"] = median(ratios);
  }
}
BENCHMARK(Weld)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQuietly(argc, argv); }
