/*
 * Turns button presses into calls on the gun that mode selects. A successful grab sets press; a
 * second FireDown, FreezeDown or Reset ends it, and each of them puts back the resting tints,
 * hides the fire children and ends a rotation. Once a frame, update applies the plus and minus
 * presses counted since the last one and resets the panel if the gun has lost its object. The
 * resting colours are recorded in start, so that has to run before anything is tinted.
 */
#include "hud/RightPanel.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "services/ScriptHelper.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "settings/Language.h"
#include "player/PlayerControllerRigidbody.h"
#include "tools/GraviPushka.h"
#include "tools/ToolGun.h"

namespace bw {

BW_REFLECT(RightPanel, Component,
           field("fire_button", &RightPanel::fire_button),
           field("fire_childs", &RightPanel::fire_childs),
           field("rotate_button", &RightPanel::rotate_button),
           field("mode_label", &RightPanel::mode_label),
           field("mode", &RightPanel::mode),
           field("gravi_gun", &RightPanel::gravi_gun).required(),
           field("tool_gun", &RightPanel::tool_gun).required(),
           field("press_fire_color", &RightPanel::press_fire_color),
           field("press_rotate_color", &RightPanel::press_rotate_color),
           field("press", &RightPanel::press),
           field("plus", &RightPanel::plus),
           field("min", &RightPanel::min),
           field("rotate", &RightPanel::rotate),
           field("start_fire_color", &RightPanel::start_fire_color),
           field("start_rotate_color", &RightPanel::start_rotate_color),
           op("FireDown", &RightPanel::FireDown),
           op("FreezeDown", &RightPanel::FreezeDown),
           op("RotateDown", &RightPanel::RotateDown),
           op("ModeDown", &RightPanel::ModeDown),
           op("PlusDown", &RightPanel::PlusDown),
           op("PlusUp", &RightPanel::PlusUp),
           op("MinDown", &RightPanel::MinDown),
           op("MinUp", &RightPanel::MinUp),
           op("Reset", &RightPanel::Reset))

namespace {
// Metres per frame while plus or minus is held.
constexpr float kDistanceStep = 0.1f;
}  // namespace

void RightPanel::start() {
  // Taken from the image while nothing is pressed yet; where the image exists, this replaces any
  // value loaded for the field.
  if (fire_button) start_fire_color = fire_button->color;
  if (rotate_button) start_rotate_color = rotate_button->color;
  setFireChilds(false);
  showMode();
}

void RightPanel::ModeDown() {
  if (mode != Mode::GravityGun || !gravi_gun) return;
  gravi_gun->ChangeMode();
  showMode();
}

// Runs every frame as well as after ModeDown, so the caption also follows a mode changed
// elsewhere; the text is assigned only when it differs.
void RightPanel::showMode() {
  Text* label = mode_label.get();
  if (!label || !gravi_gun) return;
  const std::string text = translate(gravi_gun->mode == GraviPushka::Mode::Bulding ? "Build" : "Carry");
  if (label->text != text) label->text = text;
}

void RightPanel::update() {
  // A held button steps once a frame; presses that came and went since the
  // last frame each step once (plus wins when both are used).
  const int plusSteps = std::max(plusPresses_, plus ? 1 : 0);
  // Two minus notches pressed and released within one frame leave min false and minPresses_ at 2,
  // so max(2, 0) gives two steps, 0.2 m nearer. A button held from an earlier frame gives max(0,
  // 1), one step.
  const int minSteps = std::max(minPresses_, min ? 1 : 0);
  if (gravi_gun) {
    if (plusSteps > 0)
      for (int i = 0; i < plusSteps; ++i) gravi_gun->DistancePlus(kDistanceStep);
    else
      for (int i = 0; i < minSteps; ++i) gravi_gun->DistancePlus(-kDistanceStep);
  }
  // Cleared even without a gun or when plus won, so that old presses do not move an object in a
  // later frame.
  plusPresses_ = minPresses_ = 0;
  // The held object was lost by other means (destroyed, taken by a load).
  if (press && (!gravi_gun || gravi_gun->nullObject())) Reset();
  showMode();
}

// With the gravity gun this is a toggle: the first press grabs, the next one drops.
void RightPanel::FireDown() {
  switch (mode) {
    case Mode::ToolGun:
      if (tool_gun) tool_gun->GetObject();
      return;
    case Mode::FireMode:
      return;
    case Mode::GravityGun:
      break;
  }
  if (!gravi_gun) return;
  if (!press) {
    gravi_gun->GetObject();
    // The grab may find nothing, and only the gun knows; the panel then stays at rest and the next
    // press tries again.
    if (gravi_gun->nullObject()) return;
    setFireChilds(true);
    tint(fire_button, press_fire_color);
    press = true;
    return;
  }
  setFireChilds(false);
  rotate = false;
  gravi_gun->rotation = false;
  gravi_gun->DropObject();
  tint(fire_button, start_fire_color);
  tint(rotate_button, start_rotate_color);
  press = false;
  // Rotating switches the look off, so a drop in the middle of a rotation has to give it back, or
  // the view would stay fixed.
  setPlayerLook(true);
}

// Ends the hold as a drop does, but through FreezObject. The look is touched only if a rotation
// was on, since nothing else here switches it off.
void RightPanel::FreezeDown() {
  if (!press || mode != Mode::GravityGun) return;
  setFireChilds(false);
  if (gravi_gun) gravi_gun->FreezObject();
  tint(fire_button, start_fire_color);
  tint(rotate_button, start_rotate_color);
  press = false;
  if (rotate) {
    rotate = false;
    if (gravi_gun) gravi_gun->rotation = false;
    setPlayerLook(true);
  }
}

// The look and the gun's rotation are switched in opposite directions, so that the same input does
// not turn both the view and the object.
void RightPanel::RotateDown() {
  if (rotate) {
    tint(rotate_button, start_rotate_color);
    rotate = false;
    if (gravi_gun) gravi_gun->rotation = false;
    setPlayerLook(true);
  } else {
    tint(rotate_button, press_rotate_color);
    setPlayerLook(false);
    rotate = true;
    if (gravi_gun) gravi_gun->rotation = true;
  }
}

void RightPanel::Reset() {
  if (!press) return;
  setFireChilds(false);
  rotate = false;
  if (gravi_gun) {
    gravi_gun->rotation = false;
    // When update calls this because the object is already gone, there is nothing to drop and only
    // the panel's own state is put back.
    if (!gravi_gun->nullObject()) gravi_gun->DropObject();
  }
  tint(fire_button, start_fire_color);
  tint(rotate_button, start_rotate_color);
  press = false;
  setPlayerLook(true);
}

void RightPanel::setFireChilds(bool shown) {
  for (auto& child : fire_childs)
    if (GameObject* c = child.get()) c->setActive(shown);
}

// Without the services object, its game manager or a player, this does nothing.
void RightPanel::setPlayerLook(bool on) {
  ScriptHelper* services = ScriptHelper::Instance();
  if (!services || !services->game_manager) return;
  if (PlayerControllerRigidbody* player = services->game_manager->playerController.get()) player->rotate = on;
}

void RightPanel::tint(const Ref<Image>& image, const Color& color) {
  if (Image* i = image.get()) i->color = color;
}

}  // namespace bw
