/*
 * Holds a ball at a target height by rewriting its vertical velocity every frame, and slows the
 * group it belongs to. start() binds the ball to its root's body and to the button hub; presses
 * then only shift the target height, and update() turns the remaining error into speed.
 * fixedUpdate() applies air resistance, for which the balls find each other through one shared
 * list of enabled balls.
 */
#include "contraptions/HoverBall.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/physics/FixedJoint.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "input/ButtonEvent.h"

namespace bw {

BW_REFLECT_RECORD(HoverSettings, field("up_button", &HoverSettings::up_button),
                  field("down_button", &HoverSettings::down_button), field("speed", &HoverSettings::speed),
                  field("speed_text", &HoverSettings::speed_text),
                  field("air_resistance", &HoverSettings::air_resistance))

BW_REFLECT(HoverBall, Component,
           field("up_button", &HoverBall::up_button),
           field("down_button", &HoverBall::down_button),
           field("speed", &HoverBall::speed),
           field("parent_rig", &HoverBall::parent_rig),
           field("height", &HoverBall::height),
           field("joint", &HoverBall::joint),
           field("my_rig", &HoverBall::my_rig),
           field("air_resistance", &HoverBall::air_resistance),
           op("Up", &HoverBall::Up),
           op("Down", &HoverBall::Down),
           op("UpdateMove", &HoverBall::UpdateMove),
           op("ResetRigdbodyParent", &HoverBall::ResetRigdbodyParent))

GameObject* HoverBall::GetParentObject(GameObject* part) { return bw::GetParentObject(part); }

// The speed is proportional to the height error and shrinks to 0 at the target; the clamp bounds
// it at kGain * kMaxError however far away the ball is.
float HoverBall::verticalSpeed(float target, float ballHeight) {
  return kGain * std::clamp(target - ballHeight, -kMaxError, kMaxError);
}

// Null when the ball is its own root, which is what unbound means here.
Rigidbody* HoverBall::rootBody() const {
  GameObject* root = GetParentObject(&gameObject());
  if (!root || root == &gameObject()) return nullptr;
  return root->getComponent<Rigidbody>();
}

// A body already destroyed counts as no parent, which sends Up, Down and UpdateMove back to look
// for a new one.
Rigidbody* HoverBall::liveParent() const {
  Rigidbody* body = parent_rig.get();
  return body && !body->isDestroyed() ? body : nullptr;
}

void HoverBall::start() {
  parent_rig.reset(rootBody());
  my_rig.reset(gameObject().getComponent<Rigidbody>());
  joint.reset(gameObject().getComponent<FixedJoint>());
  if (FixedJoint* j = joint.get()) j->setConnectedBody(parent_rig.get());
  if (!parent_rig) return;  // unbound: the buttons never move it
  // Zero stands for "not set" and takes the height the ball is at; any other value, such as a
  // loaded one, is kept.
  if (height == 0) height = transform().position().y;
  ScriptHelper* services = ScriptHelper::Instance();
  ::ButtonEvent* hub = services ? services->button_event.get() : nullptr;
  if (!hub) {
    Log::warning("HoverBall on \"" + gameObject().path() + "\": the scene has no numbered-button hub; no button drives it");
    return;
  }
  // Both handlers receive every button number and filter for themselves, so a ball with the same
  // number for up and down moves up and back by equal amounts.
  hub->PressButton.addListener(this, &HoverBall::Up);
  hub->PressButton.addListener(this, &HoverBall::Down);
  hub_.reset(hub);
}

namespace {
// The balls enabled in any scene: a group's balls are found among them, not
// by walking a thousand-part group every step for each ball.
std::vector<HoverBall*>& enabledBalls() {
  // The list holds plain pointers, so a ball must leave it before its memory goes; onDisable and
  // the destructor both see to that.
  static std::vector<HoverBall*> balls;
  return balls;
}
void forget(HoverBall* ball) {
  auto& balls = enabledBalls();
  balls.erase(std::remove(balls.begin(), balls.end(), ball), balls.end());
}
}  // namespace

HoverBall::~HoverBall() { forget(this); }

void HoverBall::onEnable() {
  // Removing first keeps the ball listed once even if it is enabled twice in a row.
  forget(this);
  enabledBalls().push_back(this);
}

void HoverBall::onDisable() {
  // Comes before the hub check, since a ball that never found a hub is listed too.
  forget(this);
  ::ButtonEvent* hub = hub_.get();
  if (!hub) return;
  hub->PressButton.removeListener(this, &HoverBall::Up);
  hub->PressButton.removeListener(this, &HoverBall::Down);
  hub_.reset();
}

void HoverBall::ResetRigdbodyParent() {
  parent_rig.reset(rootBody());
  // Re-connecting re-anchors the joint at the current poses, so an unbound
  // ball that keeps looking every frame must not re-connect every frame.
  FixedJoint* j = joint.get();
  if (j && j->connectedBody() != parent_rig.get()) j->setConnectedBody(parent_rig.get());
}

void HoverBall::Up(int button) {
  if (button != up_button) return;
  // A press that finds no live parent is spent on binding again and leaves the height alone.
  if (!liveParent()) {
    ResetRigdbodyParent();
    return;
  }
  // Scaled by frame time, as a held button calls this each frame: speed 2 over a 0.02 s frame adds
  // 0.04.
  height += speed * Engine::current().time().deltaTime();
}

void HoverBall::Down(int button) {
  if (button != down_button) return;
  if (!liveParent()) {
    ResetRigdbodyParent();
    return;
  }
  height -= speed * Engine::current().time().deltaTime();
}

void HoverBall::update() { UpdateMove(); }

void HoverBall::UpdateMove() {
  if (!liveParent()) {
    ResetRigdbodyParent();
    return;
  }
  Rigidbody* body = my_rig.get();
  if (!body) return;
  const Vec3 v = body->velocity();
  // Replaces whatever vertical speed gravity or a push gave the body, while sideways motion
  // carries on.
  body->setVelocity({v.x, verticalSpeed(height, transform().position().y), v.z});
}

}  // namespace bw

namespace bw {

// The strongest ball counts, not the sum: 0.2 and 0.5 give 0.5 if the cap allows it. The strict
// comparison lets the first listed ball win a tie, so all balls of a group agree on one lead.
HoverBall::GroupAir HoverBall::groupAir() const {
  GroupAir air;
  Rigidbody* group = liveParent();
  if (!group) return air;
  for (const HoverBall* ball : enabledBalls()) {
    if (!ball->isActiveAndEnabled() || ball->liveParent() != group) continue;
    const float r = std::isfinite(ball->air_resistance) ? std::clamp(ball->air_resistance, 0.0f, kMaxAirResistance) : 0.0f;
    if (r > air.resistance) air = {r, ball};
  }
  return air;
}

float HoverBall::groupAirResistance() const { return groupAir().resistance; }

void HoverBall::fixedUpdate() {
  const GroupAir air = groupAir();
  // Beyond this point a live parent exists, because groupAir() reports 0 without one.
  if (air.resistance <= 0) return;
  // Resistance 0.5 over a 0.02 s step keeps 0.99 of the velocity. The floor at 0 stops a large
  // product from reversing the motion.
  const float keep = std::max(0.0f, 1.0f - air.resistance * Engine::current().time().fixedDeltaTime());
  // Bodies at rest are left alone, so that nothing is woken for nothing.
  constexpr float kStill = 1e-4f;
  auto slow = [keep](Rigidbody& body, bool keepVertical) {
    if (body.isKinematic() || !body.isSimulated()) return;
    const Vec3 v = body.velocity(), w = body.angularVelocity();
    if (v.length() > kStill) body.setVelocity({v.x * keep, keepVertical ? v.y : v.y * keep, v.z * keep});
    if (w.length() > kStill) body.setAngularVelocity(w * keep);
  };
  // The group's body once, by one of its balls; every ball its own body.
  if (air.lead == this) slow(*liveParent(), false);
  // The ball's vertical speed is left to UpdateMove, since slowing it here would weaken the pull
  // toward the target height.
  if (Rigidbody* own = my_rig.get()) slow(*own, true);
}

}  // namespace bw
