#pragma once
// A map scene for the alternate walkers: physics, a floor whose top is at
// y = 0, the source tree's assets (the "Walker" animation controller and the
// templates), and key helpers that go through the engine's input like a
// device would.
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/GameTestFixture.h"

namespace bw::test {

class WalkersTest : public GameTest {
 protected:
  WalkersTest() : GameTest(true) {
    AnimatorController::clearCache();
    engine_.addSystem(&physics_);
    box("Floor", {0, -0.5f, 0}, {200, 1, 200});
  }
  ~WalkersTest() override {
    engine_.removeSystem(&physics_);
    AnimatorController::clearCache();
  }

  GameObject* box(const std::string& name, Vec3 centre, Vec3 size) {
    GameObject* o = scene().createObject(name);
    o->transform().setPosition(centre);
    o->addComponent<BoxCollider>(size);
    return o;
  }
  void hold(Key k) { input().keyEvent(k, true); }
  void release(Key k) { input().keyEvent(k, false); }
  // Down in one frame, up before the next.
  void press(Key k, float dt = 1.0f / 60.0f) {
    hold(k);
    frames(1, dt);
    release(k);
  }
  void step() { frames(1, 0.02f); }  // exactly one physics step

  PhysicsSystem physics_;
};

}  // namespace bw::test
