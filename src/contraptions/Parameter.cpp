/*
 * Takes values from the panel's controls, refuses unusable ones and passes on the rest. Each
 * setter first asks acceptValue() or acceptButton(), and a refusal leaves both the value and its
 * label untouched. Contraption values are kept in the settings records here for objects placed
 * later, while player values are not kept but written straight to the controller. Labels get their
 * text from labelText() through show().
 */
#include "contraptions/Parameter.h"

#include <charconv>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw {

BW_REFLECT_RECORD(PlayerSetting, field("speed_text", &PlayerSetting::speed_text),
                  field("jump_text", &PlayerSetting::jump_text),
                  field("fly_speed_text", &PlayerSetting::fly_speed_text),
                  field("player_controller", &PlayerSetting::player_controller))

BW_REFLECT(Parameter, Component,
           field("thrusterSettings", &Parameter::thrusterSettings),
           field("hoverSerttings", &Parameter::hoverSerttings),
           field("dynamiteSettings", &Parameter::dynamiteSettings),
           field("playerSettings", &Parameter::playerSettings),
           op("SetThusterValue", &Parameter::SetThusterValue),
           op("SetThusterPush", &Parameter::SetThusterPush),
           op("SetThusterPull", &Parameter::SetThusterPull),
           op("SetHoverValue", &Parameter::SetHoverValue),
           op("SetHoverUp", &Parameter::SetHoverUp),
           op("SetHoverDown", &Parameter::SetHoverDown),
           op("SetDynamiteValue", &Parameter::SetDynamiteValue),
           op("SetDynamiteButton", &Parameter::SetDynamiteButton),
           op("SetPlayerSpeedValue", &Parameter::SetPlayerSpeedValue),
           op("SetPlayerJumpValue", &Parameter::SetPlayerJumpValue),
           op("SetPlayerFlySpeedValue", &Parameter::SetPlayerFlySpeedValue))

namespace {

constexpr int kButtons = 10;  // the keypad's keys 0..9

// A label is optional: with none set the value still takes effect and only the text is skipped.
void show(const Ref<Text>& label, float value) {
  if (Text* t = label.get()) t->text = Parameter::labelText(value);
}

}  // namespace

std::string Parameter::labelText(float value) {
  char buf[32];
  // With no format given, to_chars picks the shortest text that reads back the same, so 100000
  // becomes "1e+05". It writes no terminating zero, which is why the string is built from the
  // range up to end.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buf, end);
}

bool Parameter::acceptValue(float value, const char* what) const {
  // Refuses NaN and both infinities only; zero and negative numbers pass.
  if (std::isfinite(value)) return true;
  Log::warning(std::string("Parameter: ") + what + " must be a number, not " + labelText(value) +
               "; it stays as it was");
  return false;
}

bool Parameter::acceptButton(int button, const char* what) const {
  // kButtons is a count, so 9 passes and 10 is refused, as is -1.
  if (button >= 0 && button < kButtons) return true;
  Log::warning(std::string("Parameter: ") + what + " " + std::to_string(button) +
               " is not a key of the keypad (0 to 9); it stays as it was");
  return false;
}

void Parameter::SetThusterValue(float value) {
  if (!acceptValue(value, "thruster force")) return;
  thrusterSettings.force = value;
  show(thrusterSettings.force_text, value);
}

void Parameter::SetThusterPush(int button) {
  if (acceptButton(button, "thruster push button")) thrusterSettings.push_button = button;
}

void Parameter::SetThusterPull(int button) {
  if (acceptButton(button, "thruster pull button")) thrusterSettings.pull_button = button;
}

void Parameter::SetHoverValue(float value) {
  if (!acceptValue(value, "hover speed")) return;
  hoverSerttings.speed = value;
  show(hoverSerttings.speed_text, value);
}

void Parameter::SetHoverUp(int button) {
  // Up and down are checked separately, not against each other, so both may be given the same key.
  if (acceptButton(button, "hover up button")) hoverSerttings.up_button = button;
}

void Parameter::SetHoverDown(int button) {
  if (acceptButton(button, "hover down button")) hoverSerttings.down_button = button;
}

void Parameter::SetDynamiteValue(float value) {
  if (!acceptValue(value, "dynamite delay")) return;
  // Zero or less is accepted: a charge with such a time explodes in a later frame after the press,
  // with no timed wait.
  dynamiteSettings.time = value;
  show(dynamiteSettings.time_text, value);
}

void Parameter::SetDynamiteButton(int button) {
  if (acceptButton(button, "dynamite button")) dynamiteSettings.button = button;
}

void Parameter::SetPlayerSpeedValue(float value) {
  if (!acceptValue(value, "walking speed")) return;
  show(playerSettings.speed_text, value);
  // Without a controller the number shows on the label but is stored nowhere, so a controller set
  // later does not receive it from here.
  if (PlayerControllerRigidbody* player = playerSettings.player_controller.get()) player->playerSpeed = value;
}

void Parameter::SetPlayerJumpValue(float value) {
  if (!acceptValue(value, "jump velocity")) return;
  show(playerSettings.jump_text, value);
  if (PlayerControllerRigidbody* player = playerSettings.player_controller.get()) player->JumpVelocity = value;
}

void Parameter::SetPlayerFlySpeedValue(float value) {
  if (!acceptValue(value, "flight speed")) return;
  show(playerSettings.fly_speed_text, value);
  if (PlayerControllerRigidbody* player = playerSettings.player_controller.get()) player->fly_speed = value;
}

}  // namespace bw
