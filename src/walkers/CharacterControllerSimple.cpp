/*
 * Moves and turns a keyboard character by writing its transform directly, and feeds its Animator.
 * Each update first reads the layer 0 state; only in a moving state does it set "Speed", shift the
 * position and turn to the yaw from headingFor. fireTriggers runs afterwards in every state, so a
 * press that sets off an attack still lets the character move in that frame. start must have found
 * the Animator, since update does nothing without one.
 */
#include "walkers/CharacterControllerSimple.h"

#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "walkers/MouseLook.h"

namespace bw {

BW_REFLECT(CharacterControllerSimple, Component, field("speed", &CharacterControllerSimple::speed),
           field("animator", &CharacterControllerSimple::animator))

namespace {

// Layer 0 states in which the keys move and turn the character.
bool movesIn(const std::string& state) { return state == "Locomotion" || state == "Jump" || state == "Idle"; }

std::string number(float v, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<double>(v));
  return text;
}

}  // namespace

// W must be handled after A and D, because with A held it replaces the sum instead of adding to
// it; S comes last and adds to either result. A+S gives (270 + 180) / 2 = 225, and W+A+S gives
// (315 + 180) / 2 = 247.5.
CharacterControllerSimple::Heading CharacterControllerSimple::headingFor(bool w, bool a, bool s, bool d) {
  Heading h;
  if (a) {
    h.sum = 270;
    h.count = 1;
  }
  if (d) {
    h.sum += 90;
    h.count += 1;
  }
  if (w) {
    if (a)
      h.sum = 315;  // forward-left: one heading, not an average with A's
    else
      h.count += 1;
  }
  if (s) {
    h.sum += 180;
    h.count += 1;
  }
  return h;
}

std::string CharacterControllerSimple::headingLine(const Heading& h) {
  return "(0.0, " + number(h.yaw(), "%.1f") + ", 0.0) " + number(h.sum, "%g") + " " + std::to_string(h.count);
}

void CharacterControllerSimple::start() {
  animator.reset(gameObject().getComponent<Animator>());
  if (!animator)
    Log::warning("CharacterControllerSimple on \"" + gameObject().path() + "\" has no Animator; it stays where it is");
}

void CharacterControllerSimple::update() {
  Animator* anim = animator.get();
  if (!anim) return;
  const Input& input = Engine::current().input();

  if (movesIn(anim->currentStateName(0))) {
    // The two axes add up, so at speed 3 two full axes give 6. Outside the moving states this line
    // is skipped and "Speed" is left as it was.
    anim->SetFloat("Speed", std::fabs(speed * input.getAxis("Vertical")) + std::fabs(speed * input.getAxis("Horizontal")));
    const bool w = input.getKey(Key::W), a = input.getKey(Key::A), s = input.getKey(Key::S), d = input.getKey(Key::D);
    const float step = speed * Engine::current().time().deltaTime();
    Vec3 motion;
    if (a) motion.x -= step;
    if (d) motion.x += step;
    if (w) motion.z += step;
    if (s) motion.z -= step;
    if (motion != Vec3{}) transform().translate(motion);
    const Heading h = headingFor(w, a, s, d);
    if (h.count > 0) {
      transform().setRotation(Quat::euler(0, h.yaw(), 0));
      Log::info(headingLine(h));
    }
  }
  fireTriggers(input, *anim);
}

void CharacterControllerSimple::fireTriggers(const Input& input, Animator& anim) {
  const bool mouse = mouseSteersBody();  // not a click on an open menu
  if (mouse && input.getMouseButtonDown(0)) anim.SetTrigger("Attack_1");
  if (input.getKeyDown(Key::Space)) anim.SetTrigger("Jump");
  if (mouse && input.getMouseButtonDown(1)) anim.SetTrigger("Attack_2");
  if (input.getKeyDown(Key::X)) anim.SetTrigger("Death");
  if (input.getKeyDown(Key::Alpha1)) anim.SetTrigger("Use_1");
  if (input.getKeyDown(Key::Alpha2)) anim.SetTrigger("Use_2");
  if (input.getKeyDown(Key::Alpha3)) anim.SetTrigger("Use_3");
  if (input.getKeyDown(Key::Z)) anim.SetTrigger("Damage");
}

}  // namespace bw
