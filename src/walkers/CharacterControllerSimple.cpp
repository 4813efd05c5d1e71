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

// Past this share of the stick's length along an axis (sin 22.5 degrees) the
// stick counts as that axis's key.
constexpr float kStickSector = 0.38268343f;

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
    const Vec2 move = bodyMove(false);
    anim->SetFloat("Speed", std::fabs(speed * move.y) + std::fabs(speed * move.x));
    bool w = input.getKey(Key::W), a = input.getKey(Key::A), s = input.getKey(Key::S), d = input.getKey(Key::D);
    if (touchPlay()) {
      // The stick's direction as the keys it points between: eight headings,
      // each a sector of 45 degrees round its own.
      w = move.y > kStickSector;
      s = move.y < -kStickSector;
      d = move.x > kStickSector;
      a = move.x < -kStickSector;
    }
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
  if (input.getKeyDown(Key::Space, keys_)) anim.SetTrigger("Jump");
  if (mouse && input.getMouseButtonDown(1)) anim.SetTrigger("Attack_2");
  if (input.getKeyDown(Key::X, keys_)) anim.SetTrigger("Death");
  if (input.getKeyDown(Key::Alpha1, keys_)) anim.SetTrigger("Use_1");
  if (input.getKeyDown(Key::Alpha2, keys_)) anim.SetTrigger("Use_2");
  if (input.getKeyDown(Key::Alpha3, keys_)) anim.SetTrigger("Use_3");
  if (input.getKeyDown(Key::Z, keys_)) anim.SetTrigger("Damage");
}

// Its trigger keys are its own while it is the body in use: Z flinches and
// does not take back, X falls and leaves gravity alone, 1 to 3 press no
// numbered key.
void CharacterControllerSimple::onEnable() {
  keys_ = Engine::current().input().reserveKeys(
      {Key::Space, Key::X, Key::Z, Key::Alpha1, Key::Alpha2, Key::Alpha3});
}

void CharacterControllerSimple::onDisable() {
  if (Engine* engine = Engine::currentOrNull()) engine->input().releaseKeys(keys_);
  keys_ = 0;
}

}  // namespace bw
