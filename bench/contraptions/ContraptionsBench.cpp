// A driven build against bare Bullet, side by side in one run: a group of
// 1,000 welded boxes (one rigid body, the others members) with 50 thrusters
// held on one key and 10 hover balls tied on by fixed joints, flying clear of
// the ground or resting on it. Our frame is the game's: the keypad raises the held key, the
// thrusters push, the hover balls set their speeds, every other component
// ticks, then one physics step; single-threaded, as the game runs. The
// reference is the same bodies in a bare Bullet world: one compound of the
// same shapes, the same ten balls and joints, the same forces and speeds set
// by hand before each step. Each frame alternates which side goes first;
// the median of the per-frame ratios (ours / bare) is printed with the
// absolute frame times. Each case runs again with the thrusters' flames
// taken off: the bare world draws no flames, so that shows what the flames'
// particles cost against what the rest of our frame does.
#include <benchmark/benchmark.h>

#include "BenchCommon.h"
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "contraptions/HoverBall.h"
#include "contraptions/Thruster.h"
#include "core/ObjectModel.h"
#include "core/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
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
constexpr float kForce = 200;       // N per thruster
constexpr float kBallMass = 25;     // kg, as the template
constexpr float kBallRadius = 0.25f;
constexpr float kFlying = 30;       // m: the lowest layer's centre, clear of the ground
constexpr float kGrounded = 0.5f;   // m: the lowest layer resting on the ground
constexpr int kPushKey = 3;
constexpr int kFrames = 1500;  // 30 s of game time

// Box i of the cube, in the group's frame (the root box at the origin).
btVector3 boxAt(int i) { return btVector3(i % kSide, (i / kSide) % kSide, i / (kSide * kSide)) * 1.0f; }
// Thruster k on the back face (z = -0.5), pushing along +z.
btVector3 thrusterAt(int k) { return btVector3(k % kSide, (k / kSide) * 2.0f, -0.5f); }
// Ball k on the top face.
btVector3 ballAt(int k) { return btVector3((k % 5) * 2.0f + 0.5f, kSide - 0.5f, (k / 5) * 5.0f + 2.0f); }

bw::Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

struct Ours {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem physics;
  bw::KeyButton* keypad = nullptr;

  Ours(float altitude, bool flames) {
    const btVector3 origin(0, altitude, 0);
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
    ground->addComponent<bw::BoxCollider>(bw::Vec3{400, 1, 400});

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
      thruster->force = kForce;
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
    bw::PhysicsWorld::of(s).flushChanges();
  }
  ~Ours() {
    engine->removeSystem(&physics);
    engine.reset();
  }
  void frame() { engine->frame(kStep); }
  bw::Rigidbody* group() { return engine->scene().find("Group")->getComponent<bw::Rigidbody>(); }
};

struct Bare {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape unit{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape nozzle{btVector3(0.17f, 0.17f, 0.22f)};
  btSphereShape ballShape{kBallRadius};
  btBoxShape slab{btVector3(200, 0.5f, 200)};
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  btRigidBody* group = nullptr;
  btVector3 centre{0, 0, 0};  // the group's centre of mass in its root box's frame
  std::vector<btRigidBody*> balls;
  std::vector<float> heights;

  explicit Bare(float altitude) {
    const btVector3 origin(0, altitude, 0);
    world.setGravity(btVector3(0, -9.81f, 0));
    btRigidBody::btRigidBodyConstructionInfo ground(0, nullptr, &slab);
    bodies.push_back(std::make_unique<btRigidBody>(ground));
    bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(bodies.back().get());

    // The group: every box and every thruster's collider in one compound,
    // centred on its centre of mass as our bodies are.
    compound = std::make_unique<btCompoundShape>(true, kSide * kSide * kSide + kThrusters);
    for (int i = 0; i < kSide * kSide * kSide; ++i) centre += boxAt(i);
    centre /= static_cast<float>(kSide * kSide * kSide);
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
  void frame() {
    // What the thrusters and balls do in our frame, by hand.
    const btTransform& pose = group->getWorldTransform();
    const btVector3 forward = pose.getBasis() * btVector3(0, 0, 1);
    for (int k = 0; k < kThrusters; ++k) {
      btVector3 rel = pose.getBasis() * (thrusterAt(k) - centre);
      group->applyForce(forward * kForce, rel);
    }
    for (size_t k = 0; k < balls.size(); ++k) {
      btRigidBody* ball = balls[k];
      btVector3 v = ball->getLinearVelocity();
      float err = std::clamp(heights[k] - ball->getWorldTransform().getOrigin().y(), -1.0f, 1.0f);
      ball->setLinearVelocity(btVector3(v.x(), 30 * err, v.z()));
    }
    world.stepSimulation(kStep, 0, kStep);
  }
};

// First arg 0: the group flies, held up by its balls (no contacts: the
// physics step is at its cheapest); 1: it rests on the ground and the
// thrusters shove it along (the bottom layer's hundred boxes touch the
// ground). Second arg 1: the thrusters burn with their flames; 0: without.
void DrivenBuild(benchmark::State& state) {
  const bool grounded = state.range(0) != 0;
  const bool flames = state.range(1) != 0;
  for (auto _ : state) {
    Ours ours(grounded ? kGrounded : kFlying, flames);
    Bare bare(grounded ? kGrounded : kFlying);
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
    }
    const double r = median(ratios);
    const bw::Vec3 vo = ours.group()->velocity();
    const btVector3 vb = bare.group->getLinearVelocity();
    state.counters["ours_ms"] = mean(o);
    state.counters["bare_ms"] = mean(b);
    state.counters["ratio_median"] = r;
    std::printf("driven build %s, 1000 welded boxes, 50 thrusters held%s, 10 hover balls: ours %.3f ms/frame "
                "(median %.3f), bare %.3f ms/frame (median %.3f), median ratio %.3f (goal <= 1.2)\n",
                grounded ? "on the ground" : "in the air", flames ? "" : " without flames", mean(o), median(o),
                mean(b), median(b), r);
    std::printf("after %d frames the group moves at (%.2f, %.2f, %.2f) m/s here, (%.2f, %.2f, %.2f) m/s bare\n",
                kFrames, vo.x, vo.y, vo.z, vb.x(), vb.y(), vb.z());
  }
}
BENCHMARK(DrivenBuild)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQuietly(argc, argv); }
