// What a player sees of structures at rest, run with the physics' fast paths
// on and with the plain path, each scene built from the catalogue's own
// props: a tower that loses its base, a pile hit by a ball, a seesaw loaded
// on one end, a crate pulled from under a tower, a crate driven into a
// settled pile of a thousand props, dominoes, a plank that loses a support,
// boxes on a plate tilted slowly. Each scene has a restless cardboard box
// touching it (held the way the gravity gun holds one, so that its island
// never sleeps whole), and in every scene, every step, no body with nothing
// under it stays still in the air for more than 0.1 s.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/BoxCollider.h"
#include "engine/vehicle/CarController.h"

namespace bw::physics_test {
namespace {

constexpr float kStep = 0.02f;

class RestParity : public test::EngineTest {
 public:
  RestParity() : EngineTest(test::headlessConfig(true), "Physics", 2) { engine_.addSystem(&physics_); }
  ~RestParity() override { Physics::setFastPaths(true); }

  using EngineTest::scene;
  PhysicsWorld& world() { return PhysicsWorld::of(scene()); }

  // A fresh scene with a 200 m static ground whose top is y = 0.
  void freshScene() {
    held_.clear();
    driven_.clear();
    airborneSteps_.clear();
    hungInAir_.clear();
    engine_.scenes().setActive(std::make_unique<Scene>("Physics", 2));
    GameObject* g = scene().createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>(Vec3{200, 1, 200});
  }
  Rigidbody* spawn(const std::string& name, const Vec3& at, const Quat& rot = Quat::identity()) {
    GameObject* t = engine_.templates().find(name);
    EXPECT_NE(t, nullptr) << name;
    if (!t) return nullptr;
    return scene().instantiate(*t, at, rot)->getComponent<Rigidbody>();
  }
  // A 2 kg cardboard box standing at `at` (its base on the ground), held
  // there with a speed towards its spot every step, as the gravity gun
  // holds what it carries: it never falls asleep.
  void restless(const Vec3& at) {
    Rigidbody* r = spawn("Box_Cardboard", at + Vec3{0, 0.2f, 0});
    held_.push_back({r, at + Vec3{0, 0.2f, 0}});
  }
  // Carried the way the gravity gun carries: gravity off, and every step a
  // velocity of three times the way from the body to a point that travels
  // at `velocity` from where the body is now. A body held back lags, and
  // the gun pulls it harder the more it lags.
  void drive(Rigidbody* r, const Vec3& velocity) {
    r->setUseGravity(false);
    driven_[r] = {r->position(), velocity};
  }
  void stopDriving(Rigidbody* r) {
    r->setUseGravity(true);
    driven_.erase(r);
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) {
      for (auto& [r, at] : held_) r->setVelocity((at - r->position()) * 10.0f + Vec3{0, 1e-4f, 0});
      for (auto& [r, d] : driven_) {
        d.target = d.target + d.velocity * kStep;
        r->setVelocity((d.target - r->position()) * 3.0f);
      }
      engine_.frame(kStep);
      checkAir();
    }
  }

  // Bodies touching something below them, as the narrowphase has them after
  // the last step (contacts within 1 cm).
  std::vector<const Rigidbody*> heldUp() {
    std::vector<const Rigidbody*> out;
    btCollisionDispatcher& d = world().impl().dispatcher;
    for (int i = 0, n = d.getNumManifolds(); i < n; ++i) {
      const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getDistance() > 0.01f) continue;
        float up = p.m_normalWorldOnB.y();  // from body 1 to body 0
        const btCollisionObject* above = up > 0.1f ? m->getBody0() : up < -0.1f ? m->getBody1() : nullptr;
        if (physics_detail::Body* b = above ? physics_detail::solidBodyOf(above) : nullptr) out.push_back(b->rb);
      }
    }
    return out;
  }
  // A body still (under 2 cm/s) with nothing under it for more than 0.1 s
  // hangs in the air. Held and driven bodies are the test's own.
  void checkAir() {
    std::vector<const Rigidbody*> up = heldUp();
    std::sort(up.begin(), up.end());
    std::vector<Rigidbody*> all;
    scene().forEachObject([&](GameObject& o) {
      if (auto* r = o.getComponent<Rigidbody>()) all.push_back(r);
    });
    for (Rigidbody* r : all) {
      if (!r->isSimulated() || r->isKinematic() || !r->useGravity() || driven_.count(r)) continue;
      bool held = std::any_of(held_.begin(), held_.end(), [r](auto& h) { return h.first == r; });
      bool still = r->velocity().length() < 0.02f;
      int& n = airborneSteps_[r];
      n = !held && still && !std::binary_search(up.begin(), up.end(), r) ? n + 1 : 0;
      if (n * kStep > 0.1f + 1e-4f && !hungInAir_.count(r)) hungInAir_[r] = r->position();
    }
  }
  ::testing::AssertionResult noneHungInAir() {
    if (hungInAir_.empty()) return ::testing::AssertionSuccess();
    auto f = ::testing::AssertionFailure();
    for (auto& [r, at] : hungInAir_)
      f << "\"" << r->gameObject().name() << "\" still in the air at (" << at.x << ", " << at.y << ", " << at.z
        << ") for more than 0.1 s; ";
    return f;
  }

  // Whether `r` touches another body (within 1 cm).
  bool touchesABody(const Rigidbody* r) {
    btCollisionDispatcher& d = world().impl().dispatcher;
    for (int i = 0, n = d.getNumManifolds(); i < n; ++i) {
      const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
      physics_detail::Body* a = physics_detail::solidBodyOf(m->getBody0());
      physics_detail::Body* b = physics_detail::solidBodyOf(m->getBody1());
      if (!a || !b || (a->rb != r && b->rb != r)) continue;
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() < 0.01f) return true;
    }
    return false;
  }

  // Degrees between a body's up axis and the world's.
  static float tiltOf(const Rigidbody* r) {
    Vec3 up = r->rotation() * Vec3{0, 1, 0};
    return std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 57.2957795f;
  }

  // Every catalogue template that is one prop with a body of its own (as
  // bench/frame drops them).
  std::vector<std::string> propTemplates() {
    std::vector<std::string> out;
    for (const std::string& name : engine_.templates().names()) {
      GameObject* t = engine_.templates().find(name);
      if (t && t->getComponent<Rigidbody>() && t->compareTag("WeldObject") &&
          !t->getComponentInChildren<CarController>(true))
        out.push_back(name);
    }
    return out;
  }

  // A tower of `n` wooden crates (0.8 m) at `at`, bottom up.
  std::vector<Rigidbody*> tower(const Vec3& at, int n) {
    std::vector<Rigidbody*> out;
    for (int i = 0; i < n; ++i) out.push_back(spawn("Crate_Wood", at + Vec3{0, 0.4f + 0.8f * i, 0}));
    return out;
  }

  std::vector<std::pair<Rigidbody*, Vec3>> held_;
  struct Drive {
    Vec3 target, velocity;
  };
  std::map<Rigidbody*, Drive> driven_;
  std::map<Rigidbody*, int> airborneSteps_;
  std::map<Rigidbody*, Vec3> hungInAir_;
  PhysicsSystem physics_;
};

TEST_F(RestParity, WhatAPlayerSeesIsTheSameWithAndWithoutTheFastPaths) {
  struct Case {
    const char* what;
    // Builds the scene, lets it settle, acts, and checks what a player sees
    // (failures name the scene through SCOPED_TRACE).
    std::function<void(RestParity&)> run;
  };
  const Case cases[] = {
      {"a crate pulled at 0.25 m/s from under a tower of ten crates moves out",
       [&](RestParity& t) {
         std::vector<Rigidbody*> tower = t.tower({0, 0, 0}, 10);
         t.restless({0, 0, -0.66f});
         t.steps(150);
         Vec3 from = tower[0]->position();
         t.drive(tower[0], {0.25f, 0, 0});
         t.steps(200);
         EXPECT_GT(tower[0]->position().x - from.x, 0.5f) << "m in 4 s";
         t.stopDriving(tower[0]);
         t.steps(200);
         EXPECT_LT(tower.back()->position().y, 4.0f) << "m: and the tower above it came down";
       }},
      {"a 15 kg ball rolled at 0.3 m/s into a pile of cardboard boxes shoves the nearest",
       [&](RestParity& t) {
         // Three by three boxes, three high, 0.5 m apart (they touch).
         Rigidbody* nearest = nullptr;
         for (int layer = 0; layer < 3; ++layer)
           for (int i = 0; i < 3; ++i)
             for (int k = 0; k < 3; ++k) {
               Rigidbody* r = t.spawn("Box_Cardboard", {0.5f * i, 0.2f + 0.4f * layer, 0.5f * k});
               if (layer == 0 && i == 0 && k == 1) nearest = r;
             }
         t.restless({1.0f, 0, -0.5f});
         t.steps(150);
         Vec3 from = nearest->position();
         // Rolled at 0.3 m/s into the pile, kept rolling for half a second
         // after it touches (as a player walking it in), then let go.
         Rigidbody* ball = t.spawn("Ball_Big", {-0.25f - 0.5f - 0.3f, 0.5f, 0.5f});
         int pushing = 25;
         for (int i = 0; i < 150 && pushing > 0; ++i) {
           if (t.touchesABody(ball)) --pushing;
           ball->setVelocity({0.3f, ball->velocity().y, 0});
           ball->setAngularVelocity({0, 0, -0.3f / 0.5f * 57.2957795f});  // rolling, not sliding
           t.steps(1);
         }
         ASSERT_EQ(pushing, 0) << "it reached the pile";
         t.steps(100);
         EXPECT_GT((nearest->position() - from).length(), 0.05f) << "m the nearest box moved";
       }},
      {"an 80 kg crate set gently on one end of a plate balanced on a crate tips it",
       [&](RestParity& t) {
         t.spawn("Crate_Wood", {0, 0.4f, 0});
         Rigidbody* plate = t.spawn("Plate_4x2", {0, 0.85f, 0});
         t.restless({0, 0, -0.66f});
         t.steps(150);
         EXPECT_LT(t.tiltOf(plate), 1.0f) << "degrees: it stood balanced";
         t.spawn("Crate_Metal", {1.45f, 0.9f + 0.5f + 0.01f, 0});
         float most = 0;
         for (int i = 0; i < 150; ++i) {
           t.steps(1);
           most = std::max(most, t.tiltOf(plate));
         }
         EXPECT_GT(most, 10.0f) << "degrees the plate tipped";
       }},
      {"dominoes fall one after the other",
       [&](RestParity& t) {
         // Plates stood on edge, 2 m tall, 1.2 m apart along x.
         std::vector<Rigidbody*> stones;
         for (int i = 0; i < 6; ++i) stones.push_back(t.spawn("Plate_2x2", {1.2f * i, 1.0f, 0}, Quat::euler(0, 0, 90)));
         t.restless({-0.3f, 0, 1.3f});
         t.steps(100);
         stones[0]->addForceAtPosition({40, 0, 0}, stones[0]->position() + Vec3{0, 0.9f, 0}, ForceMode::Impulse);
         t.steps(250);
         EXPECT_LT(stones.back()->position().y, 0.8f) << "m: the last one fell too (its centre stood 1 m up)";
       }},
      {"a plank whose support is deleted falls at that end",
       [&](RestParity& t) {
         Rigidbody* a = t.spawn("Crate_Wood", {0, 0.4f, -1.6f});
         t.spawn("Crate_Wood", {0, 0.4f, 1.6f});
         Rigidbody* plank = t.spawn("Beam_4m", {0, 0.9f, 0});
         t.restless({0.66f, 0, 1.6f});
         t.steps(150);
         t.scene().destroy(&a->gameObject());
         t.steps(100);
         Vec3 end = plank->position() + plank->rotation() * Vec3{0, 0, -2};
         EXPECT_LT(end.y, 0.35f) << "m: the end that lost its support lies on the ground";
       }},
      {"boxes on a plate tilted slowly slide off",
       [&](RestParity& t) {
         Rigidbody* plate = t.spawn("Plate_4x4", {0, 1.5f, 0});
         plate->setKinematic(true);
         std::vector<Rigidbody*> boxes;
         for (int i = 0; i < 3; ++i) boxes.push_back(t.spawn("Box_Cardboard", {-1.0f + i, 1.55f + 0.2f + 0.01f, 0}));
         t.restless({0, 0, 2.4f});
         t.steps(100);
         std::vector<Vec3> from;
         for (Rigidbody* b : boxes) from.push_back(b->position());
         // 10 degrees a second about z to 45 degrees, then held there.
         for (int i = 1; i <= 300; ++i) {
           plate->moveRotation(Quat::euler(0, 0, std::min(45.0f, 0.2f * i)));
           t.steps(1);
         }
         for (size_t i = 0; i < boxes.size(); ++i)
           EXPECT_GT((boxes[i]->position() - from[i]).length(), 1.0f) << "m box " << i << " slid";
       }},
      {"an 80 kg crate driven at 0.3 m/s into the edge of a settled pile of a thousand props moves on",
       [&](RestParity& t) {
         std::vector<std::string> names = t.propTemplates();
         ASSERT_FALSE(names.empty());
         std::mt19937 rng(11);
         std::uniform_real_distribution<float> yaw(0, 360);
         for (int i = 0; i < 1000; ++i) {
           int layer = i / 100, k = i % 100;
           t.spawn(names[i % names.size()], {(k % 10) * 2.5f, 1.0f + layer * 2.0f, (k / 10) * 2.5f},
                   Quat::euler(0, yaw(rng), 0));
         }
         t.restless({26.0f, 0, 12.0f});
         t.steps(500);
         Rigidbody* crate = t.spawn("Crate_Metal", {-4.0f, 0.5f, 11.25f});
         t.steps(5);
         t.drive(crate, {0.3f, 0, 0});
         for (int i = 0; i < 500 && !t.touchesABody(crate); ++i) t.steps(1);
         ASSERT_TRUE(t.touchesABody(crate)) << "it reached the pile";
         Vec3 from = crate->position();
         t.steps(300);
         EXPECT_GT(crate->position().x - from.x, 0.5f) << "m in the 6 s after it reached the pile";
       }},
  };
  for (const Case& s : cases)
    for (bool fast : {true, false}) {
      SCOPED_TRACE(std::string(s.what) + (fast ? ", fast paths on" : ", plain path"));
      Physics::setFastPaths(fast);
      freshScene();
      s.run(*this);
      EXPECT_TRUE(noneHungInAir());
    }
}

}  // namespace
}  // namespace bw::physics_test
