#pragma once
// A headless range for the attachments: the real templates ("Thruster",
// "HoverBall", "Dynamite", "Explosion"), the scene services they reach (the
// locator, the numbered-button hub, the undo history, the parameter panel)
// and helpers that build boxes and hang attachments on them. Frames are
// 0.02 s long, so each frame runs exactly one physics step.
#include <memory>
#include <string>

#include "contraptions/Dynamite.h"
#include "contraptions/HoverBall.h"
#include "contraptions/Parameter.h"
#include "contraptions/Thruster.h"
#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/GameTestFixture.h"
#include "input/ButtonEvent.h"
#include "undo/BackManager.h"

namespace bw::test {

class ContraptionsTest : public GameTest {
 protected:
  static constexpr float kStep = 0.02f;  // s: one frame, one physics step

  ContraptionsTest() : GameTest(true) {
    engine_.addSystem(&physics_);
    Scene& s = scene();
    s.beginBatch();
    services_ = s.createObject("Services");
    helper_ = services_->addComponent<ScriptHelper>();
    hub_ = services_->addComponent<::ButtonEvent>();
    history_ = services_->addComponent<BackManager>();
    parameter_ = services_->addComponent<Parameter>();
    helper_->button_event = hub_;
    helper_->parameter = parameter_;
    s.endBatch();
  }
  ~ContraptionsTest() override { engine_.removeSystem(&physics_); }

  void steps(int n = 1) { frames(n, kStep); }

  // A 1 m buildable box on the layer "Object"; weightless unless asked.
  GameObject* box(const std::string& name, const Vec3& position, float mass, bool gravity = false) {
    GameObject* b = scene().createObject(name);
    b->setTag("WeldObject");
    b->setLayer(kObjectLayer);
    b->transform().setPosition(position);
    RigidbodyDesc desc;
    desc.mass = mass;
    desc.useGravity = gravity;
    desc.angularDrag = 0;
    b->addComponent<Rigidbody>(desc);
    b->addComponent<BoxCollider>(Vec3{1, 1, 1});
    return b;
  }
  // A clone of a real template, named like it, at `position`.
  GameObject* clone(const std::string& templateName, const Vec3& position, const Quat& rotation = Quat::identity(),
                    GameObject* parent = nullptr) {
    GameObject* t = engine_.templates().find(templateName);
    if (!t) throw std::runtime_error("no template " + templateName);
    GameObject* c = scene().instantiate(*t, position, rotation);
    c->setName(t->name());
    if (parent) c->transform().setParent(parent, true);
    return c;
  }
  // A thruster on `group` at `position`, pushing along world `forward`.
  Thruster* thrusterOn(GameObject* group, const Vec3& position, const Vec3& forward, int push, int pull,
                       float force) {
    GameObject* t = clone("Thruster", position, Quat::lookRotation(forward, Vec3::up()), group);
    Thruster* th = t->getComponent<Thruster>();
    th->push_button = push;
    th->pull_button = pull;
    th->force = force;
    return th;
  }
  HoverBall* ballOn(GameObject* group, const Vec3& position, int up, int down, float speed) {
    GameObject* b = clone("HoverBall", position, Quat::identity(), group);
    HoverBall* ball = b->getComponent<HoverBall>();
    ball->up_button = up;
    ball->down_button = down;
    ball->speed = speed;
    return ball;
  }
  Dynamite* charge(const Vec3& position, int button, float delay) {
    Dynamite* d = clone("Dynamite", position)->getComponent<Dynamite>();
    d->butNum = button;
    d->time = delay;
    return d;
  }
  // Holds numbered button `num` for one frame, as the keypad raises it.
  void hold(int num, int frameCount = 1) {
    for (int i = 0; i < frameCount; ++i) {
      hub_->Press(num);
      steps(1);
    }
  }
  int countNamed(const std::string& name) {
    int n = 0;
    for (GameObject* o : scene().roots())
      if (o->name() == name && !o->isDestroying()) ++n;
    return n;
  }

  PhysicsSystem physics_;
  GameObject* services_ = nullptr;
  ScriptHelper* helper_ = nullptr;
  ::ButtonEvent* hub_ = nullptr;
  BackManager* history_ = nullptr;
  Parameter* parameter_ = nullptr;
};

}  // namespace bw::test
