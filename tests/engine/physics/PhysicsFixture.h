#pragma once
// A headless engine with one scene and the physics system, and a few lines
// to build boxes, grounds and bodies.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Scene.h"

namespace bw::physics_test {

class PhysicsTest : public test::EngineTest {
 protected:
  PhysicsTest() : EngineTest(test::headlessConfig(), "Physics", 2) { engine_.addSystem(&physics_); }

  PhysicsWorld& world() { return PhysicsWorld::of(scene()); }
  // One fixed step a frame by default.
  void frames(int n, float dt = 0.02f) { EngineTest::frames(n, dt); }

  GameObject* object(const std::string& name, const Vec3& pos, GameObject* parent = nullptr) {
    GameObject* o = scene().createObject(name, parent);
    o->transform().setPosition(pos);
    return o;
  }
  // A box collider on a new object, with a rigid body when `body` is given.
  GameObject* box(const std::string& name, const Vec3& pos, const Vec3& size = {1, 1, 1},
                  std::optional<RigidbodyDesc> body = std::nullopt, GameObject* parent = nullptr) {
    GameObject* o = object(name, pos, parent);
    o->addComponent<BoxCollider>(size);
    if (body) o->addComponent<Rigidbody>(*body);
    return o;
  }
  // A static slab whose top face lies at y = `top`.
  GameObject* ground(float top = 0.0f, float size = 100.0f) {
    return box("Ground", {0, top - 0.5f, 0}, {size, 1, size});
  }
  static RigidbodyDesc dynamic(float mass = 1.0f) {
    RigidbodyDesc d;
    d.mass = mass;
    return d;
  }
  static RigidbodyDesc floating(float mass = 1.0f) {
    RigidbodyDesc d;
    d.mass = mass;
    d.useGravity = false;
    return d;
  }

  PhysicsSystem physics_;
};

inline ::testing::AssertionResult near(const Vec3& a, const Vec3& b, float tol) {
  if ((a - b).length() <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within " << tol
                                       << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// A map of its own for comparing the fast paths with the plain path: the
// switch set for its life, a ground, boxes and piles, and steps as the
// engine takes them (a physics step, the trigger calls, the end of the
// frame).
struct FastPathMap {
  explicit FastPathMap(bool fast) : before(Physics::fastPaths()) {
    Physics::setFastPaths(fast);
    box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  }
  ~FastPathMap() {
    scene.reset();
    Physics::setFastPaths(before);
  }
  GameObject* box(const std::string& name, const Vec3& at, const Vec3& size = {1, 1, 1}, float mass = 0) {
    GameObject* o = scene->createObject(name);
    o->transform().setPosition(at);
    o->addComponent<BoxCollider>(size);
    if (mass > 0) {
      RigidbodyDesc d;
      d.mass = mass;
      o->addComponent<Rigidbody>(d);
    }
    return o;
  }
  PhysicsWorld& world() { return PhysicsWorld::of(*scene); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) {
      world().step(0.02f, gravity);
      world().deliverTriggers();
      scene->flushDestroyed();
    }
  }
  // A pile of boxes three high, put down touching, left to fall asleep.
  std::vector<GameObject*> pile(const Vec3& corner, int side) {
    std::vector<GameObject*> out;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z)
          out.push_back(box("Pile", corner + Vec3{x * 1.02f, 0.5f + y * 1.01f, z * 1.02f}, {1, 1, 1}, 2));
    return out;
  }
  bool allAsleep(const std::vector<GameObject*>& objs) {
    for (GameObject* o : objs)
      if (!o->getComponent<Rigidbody>()->isSleeping()) return false;
    return true;
  }
  bool before;
  Vec3 gravity{0, -9.81f, 0};
  std::unique_ptr<Scene> scene = std::make_unique<Scene>("Map", 2);
};

}  // namespace bw::physics_test
