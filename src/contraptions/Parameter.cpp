/*
 * Checks the values that the panel's controls send, writes them into the settings structs and
 * stores them in the preferences. A setter refuses or limits its input first, then sets the field,
 * the label if it has one, and calls keep. At start the way is reversed: restoreKept walks the
 * keptSettings table, parses each stored value, brings it into the range of the slider bound to
 * that setter, and applies it through the same setter. A setter's operation name, its preference
 * key and its table row therefore have to agree. The player's speeds bypass all this and go
 * straight to the controller.
 */
#include "contraptions/Parameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "objects/Surface.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw {

// PlayerSetting has no speeds of its own, only the labels and the controller, because the three
// player setters write directly into the controller.
BW_REFLECT_RECORD(PlayerSetting, field("speed_text", &PlayerSetting::speed_text),
                  field("jump_text", &PlayerSetting::jump_text),
                  field("fly_speed_text", &PlayerSetting::fly_speed_text),
                  field("player_controller", &PlayerSetting::player_controller))

// Each constraint setter is an operation the page's controls call.
#define BW_REFLECT_SETTER(Setter, ...) , op(#Setter, &Parameter::Setter)
BW_REFLECT(Parameter, Component,
           field("thrusterSettings", &Parameter::thrusterSettings),
           field("hoverSerttings", &Parameter::hoverSerttings),
           field("dynamiteSettings", &Parameter::dynamiteSettings), field("balloonSettings", &Parameter::balloonSettings),
           field("playerSettings", &Parameter::playerSettings),
           op("SetThusterValue", &Parameter::SetThusterValue),
           op("SetThusterPush", &Parameter::SetThusterPush),
           op("SetThusterPull", &Parameter::SetThusterPull),
           op("SetHoverValue", &Parameter::SetHoverValue),
           op("SetHoverUp", &Parameter::SetHoverUp),
           op("SetHoverDown", &Parameter::SetHoverDown),
           op("SetHoverDrag", &Parameter::SetHoverDrag),
           op("SetDynamiteValue", &Parameter::SetDynamiteValue),
           op("SetDynamiteButton", &Parameter::SetDynamiteButton),
           op("SetBalloonForce", &Parameter::SetBalloonForce), op("SetBalloonLength", &Parameter::SetBalloonLength),
           op("SetPlayerSpeedValue", &Parameter::SetPlayerSpeedValue),
           op("SetPlayerJumpValue", &Parameter::SetPlayerJumpValue),
           op("SetPlayerFlySpeedValue", &Parameter::SetPlayerFlySpeedValue),
           // ---- the paint and material tools ----
           field("paintSettings", &Parameter::paintSettings),
           field("materialSettings", &Parameter::materialSettings),
           op("SetPaintColour", &Parameter::SetPaintColour),
           op("SetSurfaceMaterial", &Parameter::SetSurfaceMaterial),
           field("ropeSettings", &Parameter::ropeSettings),
           field("axisSettings", &Parameter::axisSettings),
           field("ballSocketSettings", &Parameter::ballSocketSettings),
           field("sliderSettings", &Parameter::sliderSettings),
           field("winchSettings", &Parameter::winchSettings),
           field("elasticSettings", &Parameter::elasticSettings)
           BW_CONSTRAINT_VALUE_SETTERS(BW_REFLECT_SETTER)
           BW_CONSTRAINT_BUTTON_SETTERS(BW_REFLECT_SETTER))
#undef BW_REFLECT_SETTER

namespace {

constexpr int kButtons = 10;  // the keypad's keys 0..9

// The text comes from labelText, as does the text that keep stores, so a label and the kept
// preference of the same value read alike.
void show(const Ref<Text>& label, float value) {
  if (Text* t = label.get()) t->text = Parameter::labelText(value);
}

}  // namespace

std::string Parameter::labelText(float value) {
  char buf[32];
  // to_chars writes no terminating zero, so the string is built up to the end it returns. The
  // shortest form of a float fits easily into 32 characters; to_string only answers a failed
  // conversion.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buf, end);
}

// Refuses NaN and both infinities. Setters call it before anything else, so a refusal leaves the
// field, the label and the preference untouched, and the range tests after it never meet NaN,
// which would slip through them because it compares false with everything.
bool Parameter::acceptValue(float value, const char* what) const {
  if (std::isfinite(value)) return true;
  Log::warning(std::string("Parameter: ") + what + " must be a number, not " + labelText(value) +
               "; it stays as it was");
  return false;
}

// Button setters call this before they store: 9 passes, while 10 and -1 are logged and change
// nothing.
bool Parameter::acceptButton(int button, const char* what) const {
  if (button >= 0 && button < kButtons) return true;
  Log::warning(std::string("Parameter: ") + what + " " + std::to_string(button) +
               " is not a key of the keypad (0 to 9); it stays as it was");
  return false;
}

// The pattern of the float setters: check, store, label, keep. No range applies to the force here;
// a finite value is taken as it comes.
void Parameter::SetThusterValue(float value) {
  if (!acceptValue(value, "thruster force")) return;
  thrusterSettings.force = value;
  show(thrusterSettings.force_text, value);
  keep("ThrusterForce", value, false);
}

void Parameter::SetThusterPush(int button) {
  if (!acceptButton(button, "thruster push button")) return;
  thrusterSettings.push_button = button;
  // keep takes a float for both sorts of value. The numbers 0 to 9 are exact in a float, and the
  // true flag has them stored as an int, which is how restoreKept reads them back.
  keep("ThrusterPush", static_cast<float>(button), true);
}

void Parameter::SetThusterPull(int button) {
  if (!acceptButton(button, "thruster pull button")) return;
  thrusterSettings.pull_button = button;
  keep("ThrusterPull", static_cast<float>(button), true);
}

// A finite speed is stored unchanged. The slider's range comes into play in restoreKept, which
// limits a kept speed to it before calling this setter.
void Parameter::SetHoverValue(float value) {
  if (!acceptValue(value, "hover speed")) return;
  hoverSerttings.speed = value;
  show(hoverSerttings.speed_text, value);
  keep("HoverSpeed", value, false);
}

void Parameter::SetHoverUp(int button) {
  if (!acceptButton(button, "hover up button")) return;
  hoverSerttings.up_button = button;
  keep("HoverUp", static_cast<float>(button), true);
}

void Parameter::SetHoverDown(int button) {
  if (!acceptButton(button, "hover down button")) return;
  hoverSerttings.down_button = button;
  keep("HoverDown", static_cast<float>(button), true);
}

void Parameter::SetHoverDrag(float value) {
  if (!acceptValue(value, "hover air resistance")) return;
  // Below nothing the air would push; the ball holds the top itself.
  if (value < 0) {
    // A negative value is replaced, not refused: -0.3 is logged, and then 0 goes into the field
    // and the preferences.
    Log::warning("Parameter: hover air resistance " + labelText(value) + " is below 0; 0 is used");
    value = 0;
  }
  hoverSerttings.air_resistance = value;
  keep("HoverAirResistance", value, false);
}

void Parameter::SetDynamiteValue(float value) {
  if (!acceptValue(value, "dynamite delay")) return;
  dynamiteSettings.time = value;
  show(dynamiteSettings.time_text, value);
  keep("DynamiteDelay", value, false);
}

void Parameter::SetBalloonForce(float value) {
  if (!acceptValue(value, "balloon force")) return;
  // A force beyond the range moves to the nearer end without a log line. The limited field is what
  // gets kept, not the argument, so the preference matches what the next balloon is given.
  balloonSettings.force = std::clamp(value, Balloon::kMinForce, Balloon::kMaxForce);
  keep("BalloonForce", balloonSettings.force, false);
}

// Limited and kept in the same way as the balloon force; no label is written here.
void Parameter::SetBalloonLength(float value) {
  if (!acceptValue(value, "balloon rope length")) return;
  balloonSettings.length = std::clamp(value, Balloon::kMinLength, Balloon::kMaxLength);
  keep("BalloonLength", balloonSettings.length, false);
}

void Parameter::SetDynamiteButton(int button) {
  if (!acceptButton(button, "dynamite button")) return;
  dynamiteSettings.button = button;
  keep("DynamiteButton", static_cast<float>(button), true);
}

// The label changes even when no controller is set; the speed itself then goes nowhere, since the
// panel has no field for it. The jump and flight setters work the same way.
void Parameter::SetPlayerSpeedValue(float value) {
  if (!acceptValue(value, "walking speed")) return;
  show(playerSettings.speed_text, value);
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

// The one place that ties a kind to its page. The setters made by the macros below and their rows
// in keptSettings both come through here, so a setter and its row reach the same field.
ConstraintSettings& Parameter::constraintSettings(ConstraintKind kind) {
  switch (kind) {
    case ConstraintKind::Rope: return ropeSettings;
    case ConstraintKind::Axis: return axisSettings;
    case ConstraintKind::BallSocket: return ballSocketSettings;
    case ConstraintKind::Slider: return sliderSettings;
    case ConstraintKind::Winch: return winchSettings;
    case ConstraintKind::Elastic: return elasticSettings;
  }
  // A kind without a case above ends on the rope's page, so a new kind needs a case of its own.
  return ropeSettings;
}

const ConstraintSettings& Parameter::constraintSettings(ConstraintKind kind) const {
  // The cast lets the switch exist only once. Nothing is written on the way, and the caller gets
  // the page back as const.
  return const_cast<Parameter*>(this)->constraintSettings(kind);
}

// Makes one setter for each line of the value list. A value under Least is refused, not raised to
// it: SetAxisMinAngle(-200) logs and changes nothing, while -180 is taken because the test is
// strict. There is no upper limit and no label here. Key serves both as the preference key and as
// the name in the log.
#define BW_DEFINE_VALUE_SETTER(Setter, Kind, Field, Key, Least)                                            \
  void Parameter::Setter(float value) {                                                                     \
    if (!acceptValue(value, Key)) return;                                                                   \
    if (value < (Least)) {                                                                                  \
      Log::warning(std::string("Parameter: ") + Key + " " + labelText(value) + " is below " +              \
                   labelText(Least) + "; it stays as it was");                                              \
      return;                                                                                               \
    }                                                                                                       \
    constraintSettings(ConstraintKind::Kind).Field = value;                                                 \
    keep(Key, value, false);                                                                                \
  }
// The button form: the keypad check takes the place of the least value, and the number is kept as
// an int.
#define BW_DEFINE_BUTTON_SETTER(Setter, Kind, Field, Key)        \
  void Parameter::Setter(int button) {                           \
    if (!acceptButton(button, Key)) return;                      \
    constraintSettings(ConstraintKind::Kind).Field = button;     \
    keep(Key, static_cast<float>(button), true);                 \
  }
// The same two lists also produce the declarations, the reflected operations and the kept rows, so
// a line added to a list reaches all of them. The field it names must exist in ConstraintSettings.
BW_CONSTRAINT_VALUE_SETTERS(BW_DEFINE_VALUE_SETTER)
BW_CONSTRAINT_BUTTON_SETTERS(BW_DEFINE_BUTTON_SETTER)
#undef BW_DEFINE_VALUE_SETTER
#undef BW_DEFINE_BUTTON_SETTER

}  // namespace bw

// ---- the paint and material tools ----
namespace bw {

BW_REFLECT_RECORD(PaintSettings, field("colour", &PaintSettings::colour),
                  field("colour_text", &PaintSettings::colour_text), field("swatch", &PaintSettings::swatch))
BW_REFLECT_RECORD(MaterialSettings, field("material", &MaterialSettings::material),
                  field("material_text", &MaterialSettings::material_text))

void Parameter::SetPaintColour(int index) {
  const auto& palette = Surfaces::palette();
  // Tested before anything changes or the palette is read at index; with n colours, 0 to n − 1
  // pass. The log line looks up the colour that stays, so the current field has to be a valid
  // index itself.
  if (index < 0 || index >= static_cast<int>(palette.size())) {
    Log::warning("Parameter: paint colour " + std::to_string(index) + " is not one of the palette's " +
                 std::to_string(palette.size()) + "; it stays " + palette[paintSettings.colour].name);
    return;
  }
  paintSettings.colour = index;
  if (Text* t = paintSettings.colour_text.get()) t->text = palette[index].name;
  if (Image* i = paintSettings.swatch.get()) i->color = palette[index].color;
  // Kept as an int, like a button number, because restorePaintAndMaterial reads it with getInt.
  keep(kKeptPaintColour, static_cast<float>(index), true);
}

void Parameter::SetSurfaceMaterial(int index) {
  const auto& table = Surfaces::materials();
  // The same rule as for the paint colour, against the material table: a refused index leaves the
  // field, the label and the preference alone.
  if (index < 0 || index >= static_cast<int>(table.size())) {
    Log::warning("Parameter: material " + std::to_string(index) + " is not one of the " + std::to_string(table.size()) +
                 " materials; it stays " + table[materialSettings.material].name);
    return;
  }
  materialSettings.material = index;
  if (Text* t = materialSettings.material_text.get()) t->text = table[index].name;
  keep(kKeptSurfaceMaterial, static_cast<float>(index), true);
}

void Parameter::restorePaintAndMaterial() {
  // Without a running engine there are no preferences to read, and the choices already set stay.
  Engine* engine = Engine::currentOrNull();
  if (!engine) return;
  Prefs& prefs = engine->prefs();
  // The setters refuse (with a line) a kept index the palette or the table lacks.
  if (prefs.hasKey(kKeptPaintColour)) SetPaintColour(prefs.getInt(kKeptPaintColour, paintSettings.colour));
  // Each choice is restored on its own. A key that was never stored leaves the current material
  // and does not call the setter, so nothing is written either.
  if (prefs.hasKey(kKeptSurfaceMaterial))
    SetSurfaceMaterial(prefs.getInt(kKeptSurfaceMaterial, materialSettings.material));
}

}  // namespace bw
// ---- end of the paint and material tools ----

namespace bw {

// One row for each kept setting, restored in this order. read gives the current value as a float,
// and apply calls the public setter, so a kept value meets the same checks as one from a control.
// The key must be the one the setter passes to keep, or the stored value is not found at the next
// start; the setter name must be the operation the sliders call, or they are neither consulted for
// a range nor moved.
const std::vector<Parameter::Kept>& Parameter::keptSettings() {
  // Built on the first call and shared afterwards. The lambdas capture nothing, which is what lets
  // them convert to the plain function pointers in Kept.
  static const std::vector<Kept> kKept = {
      {"ThrusterForce", "SetThusterValue", false, [](const Parameter& p) { return p.thrusterSettings.force; },
       [](Parameter& p, float v) { p.SetThusterValue(v); }},
      {"ThrusterPush", "SetThusterPush", true,
       [](const Parameter& p) { return static_cast<float>(p.thrusterSettings.push_button); },
       [](Parameter& p, float v) { p.SetThusterPush(static_cast<int>(v)); }},
      {"ThrusterPull", "SetThusterPull", true,
       [](const Parameter& p) { return static_cast<float>(p.thrusterSettings.pull_button); },
       [](Parameter& p, float v) { p.SetThusterPull(static_cast<int>(v)); }},
      {"HoverSpeed", "SetHoverValue", false, [](const Parameter& p) { return p.hoverSerttings.speed; },
       [](Parameter& p, float v) { p.SetHoverValue(v); }},
      {"HoverUp", "SetHoverUp", true, [](const Parameter& p) { return static_cast<float>(p.hoverSerttings.up_button); },
       [](Parameter& p, float v) { p.SetHoverUp(static_cast<int>(v)); }},
      {"HoverDown", "SetHoverDown", true,
       [](const Parameter& p) { return static_cast<float>(p.hoverSerttings.down_button); },
       [](Parameter& p, float v) { p.SetHoverDown(static_cast<int>(v)); }},
      {"HoverAirResistance", "SetHoverDrag", false, [](const Parameter& p) { return p.hoverSerttings.air_resistance; },
       [](Parameter& p, float v) { p.SetHoverDrag(v); }},
      {"DynamiteDelay", "SetDynamiteValue", false, [](const Parameter& p) { return p.dynamiteSettings.time; },
       [](Parameter& p, float v) { p.SetDynamiteValue(v); }},
      {"DynamiteButton", "SetDynamiteButton", true,
       [](const Parameter& p) { return static_cast<float>(p.dynamiteSettings.button); },
       [](Parameter& p, float v) { p.SetDynamiteButton(static_cast<int>(v)); }},
      {"BalloonForce", "SetBalloonForce", false, [](const Parameter& p) { return p.balloonSettings.force; },
       [](Parameter& p, float v) { p.SetBalloonForce(v); }},
      {"BalloonLength", "SetBalloonLength", false, [](const Parameter& p) { return p.balloonSettings.length; },
       [](Parameter& p, float v) { p.SetBalloonLength(v); }},
#define BW_KEPT_VALUE(Setter, Kind, Field, Key, Least)                                                           \
  {Key, #Setter, false, [](const Parameter& p) { return p.constraintSettings(ConstraintKind::Kind).Field; }, \
   [](Parameter& p, float v) { p.Setter(v); }},
#define BW_KEPT_BUTTON(Setter, Kind, Field, Key)                                                           \
  {Key, #Setter, true,                                                                                     \
   [](const Parameter& p) { return static_cast<float>(p.constraintSettings(ConstraintKind::Kind).Field); }, \
   [](Parameter& p, float v) { p.Setter(static_cast<int>(v)); }},
      BW_CONSTRAINT_VALUE_SETTERS(BW_KEPT_VALUE)
      BW_CONSTRAINT_BUTTON_SETTERS(BW_KEPT_BUTTON)
#undef BW_KEPT_VALUE
#undef BW_KEPT_BUTTON
  };
  return kKept;
}

void Parameter::start() {
  restoreKept();
  // Apart from the table because these two are checked against the palette and the material list,
  // not a slider's range, and no control is moved for them.
  restorePaintAndMaterial();
}

namespace {

// The page's sliders whose value change calls `setter` of `panel`.
std::vector<Slider*> controlsOf(Scene& scene, const GameObject& panel, const char* setter) {
  std::vector<Slider*> out;
  for (Slider* slider : scene.findObjectsOfType<Slider>(true))
    for (const PersistentCall& call : slider->onValueChanged.persistentCalls())
      if (call.target.get() == &panel && call.component == "Parameter" && call.operation == setter) {
        // One matching call is enough. Leaving the inner loop here keeps a slider with two calls
        // to the same setter from being listed twice.
        out.push_back(slider);
        break;
      }
  return out;
}

}  // namespace

// Handles each row by itself: a missing key leaves the current value, and an unreadable number is
// logged and skipped, so one bad entry does not stop the rows after it.
void Parameter::restoreKept() {
  Engine* engine = Engine::currentOrNull();
  if (!engine) return;
  Prefs& prefs = engine->prefs();
  for (const Kept& k : keptSettings()) {
    if (!prefs.hasKey(k.key)) continue;
    // The value in force now: the fallback handed to getInt for a button, and the value the
    // warning names when a number does not read.
    float value = k.read(*this);
    if (k.button) {
      // Any int reads; one far off the keypad is only kept short of what a
      // float turns back into an int exactly, for the setter to refuse.
      value = static_cast<float>(std::clamp(prefs.getInt(k.key, static_cast<int>(value)), -1000, 1000));
    } else {
      const std::string text = prefs.getString(k.key);
      float parsed = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
      // The whole text has to be a number: "2.5" passes, but "2.5x" stops before the end and is
      // refused. from_chars also reads "inf" and "nan", hence the finite test.
      if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) {
        Log::warning(std::string("Parameter: the kept ") + k.key + " \"" + text + "\" does not read; the map's " +
                     labelText(value) + " stays");
        continue;
      }
      value = parsed;
    }
    // Looked up before the value is applied, because the sliders supply its range as well as being
    // moved afterwards.
    std::vector<Slider*> controls = controlsOf(scene(), gameObject(), k.setter);
    // The page's range holds: a value kept by hand or by another version
    // of the page is brought into it, as the control would.
    if (!controls.empty()) {
      // Where several sliders call the same setter, the first one found sets the range for all of
      // them.
      const Slider& c = *controls.front();
      // std::clamp needs its lower bound first, so the ends are put in order for a slider that
      // runs from high to low.
      const float lo = std::min(c.minValue, c.maxValue), hi = std::max(c.minValue, c.maxValue);
      // On a slider from 0.5 to 10, a kept 12 becomes 10 and a kept 0.1 becomes 0.5. A slider of
      // whole numbers then also turns 2.6 into 3.
      float held = std::clamp(value, lo, hi);
      if (c.wholeNumbers) held = std::round(held);
      if (held != value)
        Log::warning(std::string("Parameter: the kept ") + k.key + " " + labelText(value) + " is outside the page's " +
                     labelText(lo) + " to " + labelText(hi) + "; " + labelText(held) + " is used");
      value = held;
    }
    // Calling the setter directly makes the value arrive even when no slider is bound to it. The
    // setter also calls keep, so a value that was just brought into range replaces the stored one.
    k.apply(*this, value);
    // The controls show it (their own labels follow through their events).
    for (Slider* c : controls) c->setValue(value);
  }
}

// Writes only when the stored entry differs, so restoring a value, or a slider repeating it
// through its event, does not write the preferences again.
void Parameter::keep(const char* key, float value, bool button) {
  Engine* engine = Engine::currentOrNull();
  if (!engine) return;
  Prefs& prefs = engine->prefs();
  if (button) {
    const int whole = static_cast<int>(value);
    // The fallback whole + 1 can never equal whole, so an entry for which getInt returns the
    // fallback counts as different and is written anew.
    if (!prefs.hasKey(key) || prefs.getInt(key, whole + 1) != whole) prefs.setInt(key, whole);
    return;
  }
  // Stored as text because the shortest form reads back as the same float: 0.1 is kept as "0.1",
  // and restoreKept gets exactly that float again. Comparing the texts is therefore enough to see
  // a change.
  const std::string text = labelText(value);
  if (prefs.getString(key, "") != text || !prefs.hasKey(key)) prefs.setString(key, text);
}

}  // namespace bw
