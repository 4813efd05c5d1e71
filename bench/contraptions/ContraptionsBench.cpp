// A driven build against bare Bullet, side by side in one run: a group of
// 1,000 welded boxes (one rigid body, the others members) with 50 thrusters
// held on one key and 10 hover balls tied on by fixed joints, flying clear of
// the ground or resting on it. Our frame is the game's: the keypad raises the held key, the
// thrusters push, the hover balls set their speeds, every other component
// ticks, then one physics step; single-threaded, as the game runs. The
// reference is the same bodies in a bare Bullet world: one compound of the
// same shapes about the same centre of mass, the same ten balls and joints,
// the same forces and speeds set by hand before each step (and the air
// resistance the balls give their group), and as many steps before the
// thrusters light as ours takes; its world bounds contact depth between
// moving bodies as ours does. Each frame alternates which side
// goes first; the median of the per-frame ratios (ours / bare) is printed
// with the absolute frame times. Both sides must fly the same course: the
// run fails when their end velocities differ by more than 1 %, or when the
// grounded build leaves the ground on either side. Each case runs again with
// the thrusters' flames taken off: the bare world draws no flames, so that
// shows what the flames' particles cost against what the rest of our frame
// does.
#include <benchmark/benchmark.h>

#include "BareBullet.h"
#include "BenchCommon.h"
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "contraptions/HoverBall.h"
#include "contraptions/Thruster.h"
#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletAccess.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "input/ButtonEvent.h"
#include "input/KeyButton.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millis;
using bench::mean;
constexpr float kStep = 0.02f;      // s: one frame, one physics step
constexpr int kSide = 10;           // 10 x 10 x 10 boxes
constexpr int kThrusters = 50;
constexpr int kBalls = 10;
constexpr float kGroupMass = 2000;  // kg: the root's body carries the group
constexpr float kForce = 200;       // N per thruster, flying
constexpr float kBallMass = 25;     // kg, as the template
constexpr float kBallRadius = 0.25f;
constexpr float kFlying = 30;       // m: the lowest layer's centre, clear of the ground
constexpr float kGrounded = 0.5f;   // m: the lowest layer resting on the ground
// On the ground the build slides on a 400 m slab with no friction: the
// hundred boxes' contacts are solved all the same (their friction rows with
// nothing to hold), and the course stays one both worlds can follow. With
// friction the slide is chaotic: the build rocks and turns as contact points
// come and go (at 140 N a thruster, a bare world pushed 10^-6 harder ended
// 30 s later 23 % away from the same world pushed as hard as ours). 30 N a
// thruster drive the 2,250 kg of group and balls at 0.67 m/s², 300 m in
// 30 s: started 150 m behind the slab's middle, it ends 50 m short of the
// far edge.
constexpr float kGroundForce = 30;  // N per thruster, on the ground
constexpr float kGroundStartZ = -150;
constexpr float kSlabHalf = 200;    // m, the slab's half width
constexpr int kPushKey = 3;
constexpr int kFrames = 1500;  // 30 s of game time

// Box i of the cube, in the group's frame (the root box at the origin).
btVector3 boxAt(int i) { return btVector3(i % kSide, (i / kSide) % kSide, i / (kSide * kSide)) * 1.0f; }
// Thruster k on the back face (z = -0.5), pushing along +z.
btVector3 thrusterAt(int k) { return btVector3(k % kSide, (k / kSide) * 2.0f, -0.5f); }
// Ball k on the top face.
btVector3 ballAt(int k) { return btVector3((k % 5) * 2.0f + 0.5f, kSide - 0.5f, (k / 5) * 5.0f + 2.0f); }

bw::Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 toBt(const bw::Vec3& v) { return {v.x, v.y, v.z}; }

struct Ours {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem physics;
  bw::KeyButton* keypad = nullptr;

  Ours(const btVector3& origin, float force, bool flames) {
    bw::EngineConfig c;  // the real template store: "Thruster", "HoverBall"
    engine = std::make_unique<bw::Engine>(c);
    engine->scenes().setActive(std::make_unique<bw::Scene>("Bench", 50));
    engine->addSystem(&physics);
    bw::Scene& s = engine->scene();
    s.beginBatch();
    bw::GameObject* services = s.createObject("Services");
    auto* helper = services->addComponent<bw::ScriptHelper>();
    auto* hub = services->addComponent<::ButtonEvent>();
    helper->button_event = hub;
    keypad = services->addComponent<bw::KeyButton>();
    bw::GameObject* ground = s.createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<bw::BoxCollider>(bw::Vec3{2 * kSlabHalf, 1, 2 * kSlabHalf});

    bw::GameObject* root = s.createObject("Group");
    root->setTag("WeldObject");
    root->transform().setPosition(toVec(origin));
    bw::RigidbodyDesc desc;
    desc.mass = kGroupMass;
    root->addComponent<bw::Rigidbody>(desc);
    root->addComponent<bw::BoxCollider>(bw::Vec3{1, 1, 1});
    for (int i = 1; i < kSide * kSide * kSide; ++i) {
      bw::GameObject* m = s.createObject("Member", root);
      m->setTag("WeldObject");
      m->transform().setLocalPosition(toVec(boxAt(i)));
      m->addComponent<bw::BoxCollider>(bw::Vec3{1, 1, 1});
    }
    s.endBatch();
    bw::GameObject* thrusterTemplate = engine->templates().find("Thruster");
    bw::GameObject* ballTemplate = engine->templates().find("HoverBall");
    for (int k = 0; k < kThrusters; ++k) {
      bw::GameObject* t = s.instantiate(*thrusterTemplate, toVec(origin + thrusterAt(k)), bw::Quat::identity());
      t->transform().setParent(root, true);
      auto* thruster = t->getComponent<bw::Thruster>();
      thruster->push_button = kPushKey;
      thruster->pull_button = kPushKey + 1;
      thruster->force = force;
      if (!flames) {
        if (bw::ParticleSystem* flame = thruster->fire.get()) s.destroy(&flame->gameObject());
        thruster->fire.reset();
      }
    }
    for (int k = 0; k < kBalls; ++k) {
      bw::GameObject* b = s.instantiate(*ballTemplate, toVec(origin + ballAt(k)), bw::Quat::identity());
      b->transform().setParent(root, true);
      b->getComponent<bw::HoverBall>()->up_button = kPushKey + 2;
    }
    engine->frame(kStep);  // first frames: attachments find their bodies and subscribe
    keypad->ButtonDown(kPushKey);
    // The keypad raises the key in this frame's update; the thrusters push
    // from the next fixed step on.
    engine->frame(kStep);
    // The slab is the world's one static object; the game gives colliders no
    // friction of their own to set.
    btCollisionObjectArray& objects = bw::BulletAccess::world(bw::PhysicsWorld::of(s)).getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
      if (objects[i]->isStaticObject()) objects[i]->setFriction(0);
  }
  ~Ours() {
    engine->removeSystem(&physics);
    engine.reset();
  }
  void frame() { engine->frame(kStep); }
  bw::Rigidbody* group() { return engine->scene().find("Group")->getComponent<bw::Rigidbody>(); }
  // The air resistance the balls give the group, 1/s (the strongest of theirs).
  float airResistance() {
    bw::HoverBall* ball = engine->scene().find("Group")->getComponentInChildren<bw::HoverBall>(false);
    return ball ? ball->groupAirResistance() : 0;
  }
};

struct Bare {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  bench::DepthBoundWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape unit{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape nozzle{btVector3(0.17f, 0.17f, 0.22f)};
  btSphereShape ballShape{kBallRadius};
  btBoxShape slab{btVector3(kSlabHalf, 0.5f, kSlabHalf)};
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  btRigidBody* group = nullptr;
  btVector3 centre{0, 0, 0};  // the group's centre of mass in its root box's frame
  std::vector<btRigidBody*> balls;
  std::vector<float> heights;
  float force = 0;
  float air = 0;  // 1/s: the air resistance our balls give the group

  // Steps without thrust before the timed frames: as many as ours takes (its
  // first frame, and the one in which the keypad first raises the key).
  static constexpr int kUnthrustedSteps = 2;

  Bare(const btVector3& origin, float thrusterForce, float airResistance)
      : force(thrusterForce), air(airResistance) {
    world.setGravity(btVector3(0, -9.81f, 0));
    btRigidBody::btRigidBodyConstructionInfo ground(0, nullptr, &slab);
    bodies.push_back(std::make_unique<btRigidBody>(ground));
    bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    bodies.back()->setFriction(0);
    world.addRigidBody(bodies.back().get());

    // The group: every box and every thruster's collider in one compound,
    // centred on its centre of mass as our bodies are: the colliders'
    // centres weighted by their volumes, in the order they were added.
    compound = std::make_unique<btCompoundShape>(true, kSide * kSide * kSide + kThrusters);
    const btVector3 nozzleHalf = nozzle.getHalfExtentsWithMargin();
    const float nozzleVolume = 8 * nozzleHalf.x() * nozzleHalf.y() * nozzleHalf.z();
    float volume = 0;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
      centre += boxAt(i);
      volume += 1;
    }
    for (int k = 0; k < kThrusters; ++k) {
      centre += (thrusterAt(k) + btVector3(0, 0, -0.22f)) * nozzleVolume;
      volume += nozzleVolume;
    }
    centre /= volume;
    for (int i = 0; i < kSide * kSide * kSide; ++i)
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), boxAt(i) - centre), &unit);
    for (int k = 0; k < kThrusters; ++k)
      compound->addChildShape(
          btTransform(btQuaternion::getIdentity(), thrusterAt(k) + btVector3(0, 0, -0.22f) - centre), &nozzle);
    btVector3 inertia;
    compound->calculateLocalInertia(kGroupMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kGroupMass, nullptr, compound.get(), inertia);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    group = bodies.back().get();
    group->setWorldTransform(btTransform(btQuaternion::getIdentity(), origin + centre));
    tune(*group);
    world.addRigidBody(group);

    for (int k = 0; k < kBalls; ++k) {
      btVector3 ballInertia;
      ballShape.calculateLocalInertia(kBallMass, ballInertia);
      btRigidBody::btRigidBodyConstructionInfo bi(kBallMass, nullptr, &ballShape, ballInertia);
      bodies.push_back(std::make_unique<btRigidBody>(bi));
      btRigidBody* ball = bodies.back().get();
      btVector3 at = origin + ballAt(k);
      ball->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
      tune(*ball);
      world.addRigidBody(ball);
      btTransform inBall = btTransform::getIdentity();
      btTransform inGroup(btQuaternion::getIdentity(), at - (origin + centre));
      auto joint = std::make_unique<btFixedConstraint>(*ball, *group, inBall, inGroup);
      world.addConstraint(joint.get(), true);
      joints.push_back(std::move(joint));
      balls.push_back(ball);
      heights.push_back(at.y());
    }
    for (int i = 0; i < kUnthrustedSteps; ++i) frame(false);
  }
  ~Bare() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  // Our bodies' settings: sleep thresholds, damping and the sweep of fast motion.
  static void tune(btRigidBody& b) {
    b.setSleepingThresholds(bw::physics_detail::kSleepLinear, bw::physics_detail::kSleepAngular);
    b.setDamping(0, bw::physics_detail::bulletDamping(bw::RigidbodyDesc{}.angularDrag, kStep));
    bw::physics_detail::sweepFastMotion(b, *b.getCollisionShape());
    b.setActivationState(DISABLE_DEACTIVATION);
  }
  void frame(bool thrust = true) {
    // What the thrusters and balls do in our frame, by hand.
    const btTransform& pose = group->getWorldTransform();
    const btVector3 forward = pose.getBasis() * btVector3(0, 0, 1);
    for (int k = 0; thrust && k < kThrusters; ++k) {
      btVector3 rel = pose.getBasis() * (thrusterAt(k) - centre);
      group->applyForce(forward * force, rel);
    }
    for (size_t k = 0; k < balls.size(); ++k) {
      btRigidBody* ball = balls[k];
      btVector3 v = ball->getLinearVelocity();
      float err = std::clamp(heights[k] - ball->getWorldTransform().getOrigin().y(), -1.0f, 1.0f);
      ball->setLinearVelocity(btVector3(v.x(), 30 * err, v.z()));
    }
    // The air our balls give their group: the group and every ball lose the
    // same share of their speed and spin a step (a ball keeps the vertical
    // speed its height control set); bodies at rest are left alone.
    if (air > 0) {
      const float keep = std::max(0.0f, 1.0f - air * kStep);
      constexpr float kStill = 1e-4f;
      auto slow = [keep](btRigidBody& b, bool keepVertical) {
        const btVector3 v = b.getLinearVelocity(), w = b.getAngularVelocity();
        if (v.length() > kStill)
          b.setLinearVelocity(btVector3(v.x() * keep, keepVertical ? v.y() : v.y() * keep, v.z() * keep));
        if (w.length() > kStill) b.setAngularVelocity(w * keep);
      };
      slow(*group, false);
      for (btRigidBody* ball : balls) slow(*ball, true);
    }
    world.stepSimulation(kStep, 0, kStep);
  }
};

// Whether any case's two sides parted ways (or its build left the ground):
// the program then exits with a failure.
bool courseDiffered = false;

// Where a side's group is, for the ground case's check that it stays there.
struct Course {
  float startHeight = 0;
  int leftGround = -1;  // first frame off the slab or off the ground; -1: never
  void check(int frame, const btVector3& centre) {
    if (leftGround >= 0) return;
    if (std::fabs(centre.y() - startHeight) > 0.25f || std::fabs(centre.x()) > kSlabHalf - 8 ||
        std::fabs(centre.z()) > kSlabHalf - 8)
      leftGround = frame;
  }
};

// First arg 0: the group flies, held up by its balls (no contacts: the
// physics step is at its cheapest); 1: it rests on the ground and the
// thrusters shove it along (the bottom layer's hundred boxes touch the
// ground). Second arg 1: the thrusters burn with their flames; 0: without.
void DrivenBuild(benchmark::State& state) {
  const bool grounded = state.range(0) != 0;
  const bool flames = state.range(1) != 0;
  const btVector3 origin = grounded ? btVector3(0, kGrounded, kGroundStartZ) : btVector3(0, kFlying, 0);
  const float force = grounded ? kGroundForce : kForce;
  for (auto _ : state) {
    Ours ours(origin, force, flames);
    Bare bare(origin, force, ours.airResistance());
    Course ourCourse{ours.group()->worldCenterOfMass().y}, bareCourse{bare.group->getCenterOfMassPosition().y()};
    std::vector<double> o, b, ratios;
    for (int f = 0; f < kFrames; ++f) {
      auto runOurs = [&] {
        auto t0 = Clock::now();
        ours.frame();
        o.push_back(millis(Clock::now() - t0));
      };
      auto runBare = [&] {
        auto t0 = Clock::now();
        bare.frame();
        b.push_back(millis(Clock::now() - t0));
      };
      if (f % 2) {
        runBare();
        runOurs();
      } else {
        runOurs();
        runBare();
      }
      ratios.push_back(o.back() / b.back());
      if (grounded) {
        ourCourse.check(f, toBt(ours.group()->worldCenterOfMass()));
        bareCourse.check(f, bare.group->getCenterOfMassPosition());
      }
    }
    const double r = median(ratios);
    const btVector3 vo = toBt(ours.group()->velocity());
    const btVector3 vb = bare.group->getLinearVelocity();
    const btVector3 po = toBt(ours.group()->worldCenterOfMass());
    const btVector3 pb = bare.group->getCenterOfMassPosition();
    const double apart = (vo - vb).length() / std::max(vb.length(), btScalar(1e-3));
    state.counters["ours_ms"] = mean(o);
    state.counters["bare_ms"] = mean(b);
    state.counters["ratio_median"] = r;
    state.counters["velocity_apart"] = apart;
    std::printf("driven build %s, 1000 welded boxes, 50 thrusters of %.0f N held%s, 10 hover balls (air resistance %.2f /s): ours %.3f ms/frame "
                "(median %.3f), bare %.3f ms/frame (median %.3f), median ratio %.3f (goal <= 1.2)\n",
                grounded ? "on the ground" : "in the air", force, flames ? "" : " without flames", bare.air, mean(o), median(o),
                mean(b), median(b), r);
    std::printf("after %d frames the group moves at (%.3f, %.3f, %.3f) m/s here, (%.3f, %.3f, %.3f) m/s bare: "
                "%.3f %% apart (at most 1 %%); its centre is at (%.2f, %.2f, %.2f) m here, (%.2f, %.2f, %.2f) m bare\n",
                kFrames, vo.x(), vo.y(), vo.z(), vb.x(), vb.y(), vb.z(), 100 * apart, po.x(), po.y(), po.z(), pb.x(),
                pb.y(), pb.z());
    std::string failure;
    if (grounded && (ourCourse.leftGround >= 0 || bareCourse.leftGround >= 0)) {
      failure = "the build left the ground (frame " + std::to_string(ourCourse.leftGround) + " here, " +
                std::to_string(bareCourse.leftGround) + " bare; -1: never)";
    } else if (!(apart <= 0.01)) {
      failure = "the two sides end at velocities more than 1 % apart: they did not do the same work";
    }
    if (grounded && failure.empty()) std::printf("both builds stayed on the ground for all %d frames\n", kFrames);
    if (!failure.empty()) {
      std::printf("FAILED: %s\n", failure.c_str());
      courseDiffered = true;
      state.SkipWithError(failure.c_str());
    }
  }
}
BENCHMARK(DrivenBuild)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::runQuietly(argc, argv);
  return status != 0 ? status : (courseDiffered ? 1 : 0);
}
