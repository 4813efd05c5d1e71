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

}  // namespace bw::physics_test
