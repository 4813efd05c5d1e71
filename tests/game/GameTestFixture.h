#pragma once
// The engine fixture on an empty map scene (build index 2), for the game's
// component tests: build objects from a few lines of JSON, step frames, find
// objects and components by path.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/EngineFixture.h"

namespace bw::test {

class GameTest : public EngineTest {
 protected:
  explicit GameTest(bool loadTemplates = false) : EngineTest(headlessConfig(loadTemplates), "Test", 2) {}

  GameObject& find(const std::string& path) {
    GameObject* o = scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <class T>
  T& comp(const std::string& path) {
    T* c = find(path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }
};

// Vectors compared component-wise within `tol`.
inline ::testing::AssertionResult near(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

}  // namespace bw::test
