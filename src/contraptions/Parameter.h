#pragma once
// The map scene's parameter panel: the values that the tool gun gives the
// next thrusters, hover balls, dynamite charges and balloons it places, and the
// player's walking speed, jump velocity and flight speed. The panel's
// controls call the setters; each value setter also writes the value into
// its label, when the panel has one.
//
// The pages of the rope, axis, ball socket, slider, winch and elastic tools
// hold one ConstraintSettings each; every constraint may break above its
// break force (0: never).
//
// The placement settings (the thrusters', hover balls' and dynamite's keys,
// force, speed, air resistance and delay) are kept in the preferences: every
// setter stores its value, and on its first frame the panel takes the kept
// values back and moves the page's controls bound to its setters onto them,
// so that a map change or an opened save keeps what the player chose. The
// paint tool's colour and the material tool's surface are kept the same way.
// The player's own speeds are not kept; each map sets them.
#include <string>
#include <vector>

#include "contraptions/Balloon.h"
#include "contraptions/ConstraintSettings.h"
#include "contraptions/Dynamite.h"
#include "contraptions/HoverBall.h"
#include "contraptions/Thruster.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bw {

class PlayerControllerRigidbody;

// The constraint tools' settings on the panel, one line each: the setter
// (an operation the page's controls call), the tool's kind, the field it
// sets, the preference key it is kept under, and the least value it takes
// (below it the value is refused; limits take any number).
#define BW_CONSTRAINT_VALUE_SETTERS(X)                                   \
  X(SetRopeLength, Rope, length, "RopeLength", 0)                        \
  X(SetRopeWidth, Rope, width, "RopeWidth", 0)                           \
  X(SetRopeBreakForce, Rope, break_force, "RopeBreakForce", 0)           \
  X(SetAxisTorque, Axis, torque, "AxisTorque", 0)                        \
  X(SetAxisSpeed, Axis, speed, "AxisSpeed", 0)                           \
  X(SetAxisMinAngle, Axis, min_limit, "AxisMinAngle", -180)              \
  X(SetAxisMaxAngle, Axis, max_limit, "AxisMaxAngle", -180)              \
  X(SetAxisBreakForce, Axis, break_force, "AxisBreakForce", 0)           \
  X(SetBallCone, BallSocket, cone, "BallCone", 0)                        \
  X(SetBallTwist, BallSocket, twist, "BallTwist", 0)                     \
  X(SetBallBreakForce, BallSocket, break_force, "BallBreakForce", 0)     \
  X(SetSliderMin, Slider, min_limit, "SliderMin", -100)                  \
  X(SetSliderMax, Slider, max_limit, "SliderMax", -100)                  \
  X(SetSliderForce, Slider, force, "SliderForce", 0)                     \
  X(SetSliderSpeed, Slider, speed, "SliderSpeed", 0)                     \
  X(SetSliderBreakForce, Slider, break_force, "SliderBreakForce", 0)     \
  X(SetWinchLength, Winch, length, "WinchLength", 0)                     \
  X(SetWinchSpeed, Winch, speed, "WinchSpeed", 0)                        \
  X(SetWinchWidth, Winch, width, "WinchWidth", 0)                        \
  X(SetWinchBreakForce, Winch, break_force, "WinchBreakForce", 0)        \
  X(SetElasticStiffness, Elastic, stiffness, "ElasticStiffness", 0)      \
  X(SetElasticDamping, Elastic, damping, "ElasticDamping", 0)            \
  X(SetElasticWidth, Elastic, width, "ElasticWidth", 0)                  \
  X(SetElasticBreakForce, Elastic, break_force, "ElasticBreakForce", 0)
#define BW_CONSTRAINT_BUTTON_SETTERS(X)                                  \
  X(SetAxisForward, Axis, forward_button, "AxisForward")                 \
  X(SetAxisBack, Axis, back_button, "AxisBack")                          \
  X(SetSliderForward, Slider, forward_button, "SliderForward")           \
  X(SetSliderBack, Slider, back_button, "SliderBack")                    \
  X(SetWinchIn, Winch, forward_button, "WinchIn")                        \
  X(SetWinchOut, Winch, back_button, "WinchOut")

struct PlayerSetting {
  BW_RECORD(PlayerSetting)
  Ref<Text> speed_text;      // label of the walking speed
  Ref<Text> jump_text;       // label of the jump velocity
  Ref<Text> fly_speed_text;  // label of the flight speed
  Ref<PlayerControllerRigidbody> player_controller;
};

// ---- the paint and material tools ----
// The colour (an index of Surfaces::palette()) and the material (an index of
// Surfaces::materials()) the paint and material tools give what they hit;
// the labels show their names, the swatch the colour.
struct PaintSettings {
  BW_RECORD(PaintSettings)
  int colour = 3;  // red
  Ref<Text> colour_text;
  Ref<Image> swatch;
};
struct MaterialSettings {
  BW_RECORD(MaterialSettings)
  int material = 0;  // wood
  Ref<Text> material_text;
};
// ---- end of the paint and material tools ----

class Parameter : public Component {
  BW_COMPONENT(Parameter)

 public:
  ThrusterSettings thrusterSettings;
  HoverSettings hoverSerttings;
  DynamiteSettings dynamiteSettings;
  BalloonSettings balloonSettings;
  PlayerSetting playerSettings;
  ConstraintSettings ropeSettings = ConstraintSettings::forKind(ConstraintKind::Rope);
  ConstraintSettings axisSettings = ConstraintSettings::forKind(ConstraintKind::Axis);
  ConstraintSettings ballSocketSettings = ConstraintSettings::forKind(ConstraintKind::BallSocket);
  ConstraintSettings sliderSettings = ConstraintSettings::forKind(ConstraintKind::Slider);
  ConstraintSettings winchSettings = ConstraintSettings::forKind(ConstraintKind::Winch);
  ConstraintSettings elasticSettings = ConstraintSettings::forKind(ConstraintKind::Elastic);

  // The page of a constraint tool.
  ConstraintSettings& constraintSettings(ConstraintKind kind);
  const ConstraintSettings& constraintSettings(ConstraintKind kind) const;

  // ---- the paint and material tools ----
  PaintSettings paintSettings;
  MaterialSettings materialSettings;
  // index: of the palette / of the material table; outside it is refused (logged).
  void SetPaintColour(int index);
  void SetSurfaceMaterial(int index);
  // The preference keys the choices are kept under, like the placement settings.
  static constexpr const char* kKeptPaintColour = "PaintColour";
  static constexpr const char* kKeptSurfaceMaterial = "SurfaceMaterial";
  // ---- end of the paint and material tools ----

  void SetThusterValue(float value);  // newtons
  void SetThusterPush(int button);
  void SetThusterPull(int button);
  void SetHoverValue(float value);  // m/s
  void SetHoverUp(int button);
  void SetHoverDown(int button);
  void SetHoverDrag(float value);  // 1/s, the air resistance of new hover balls
  void SetDynamiteValue(float value);  // seconds
  void SetDynamiteButton(int button);
  void SetBalloonForce(float value);   // newtons, held to the balloon's range
  void SetBalloonLength(float value);  // metres of rope, held to the balloon's range
  void SetPlayerSpeedValue(float value);      // m/s
  void SetPlayerJumpValue(float value);       // m/s
  void SetPlayerFlySpeedValue(float value);   // m/s
  // The constraint tools' pages (metres, N, N·m, degrees, m/s or deg/s, N/m,
  // N·s/m, as ConstraintSettings says of each field).
#define BW_DECLARE_VALUE_SETTER(Setter, Kind, Field, Key, Least) void Setter(float value);
#define BW_DECLARE_BUTTON_SETTER(Setter, Kind, Field, Key) void Setter(int button);
  BW_CONSTRAINT_VALUE_SETTERS(BW_DECLARE_VALUE_SETTER)
  BW_CONSTRAINT_BUTTON_SETTERS(BW_DECLARE_BUTTON_SETTER)
#undef BW_DECLARE_VALUE_SETTER
#undef BW_DECLARE_BUTTON_SETTER

  // A float as a label shows it: the shortest decimal text that reads back
  // as the same float ("1000", "2.5", "0.1").
  static std::string labelText(float value);

  void start() override;

  // One kept placement setting: its preference key, the setter the page's
  // control is bound to, and whether it is a key number.
  struct Kept {
    const char* key;
    const char* setter;
    bool button;
    float (*read)(const Parameter&);
    void (*apply)(Parameter&, float);
  };
  static const std::vector<Kept>& keptSettings();

 private:
  // Takes the kept values back (see above).
  void restoreKept();
  void restorePaintAndMaterial();  // the paint and material tools' own
  // Stores a setter's value under its key, unless it is stored already.
  void keep(const char* key, float value, bool button);

  // False (logged) for a value a control cannot give: not a finite number,
  // or a button outside the keypad's 0..9.
  bool acceptValue(float value, const char* what) const;
  bool acceptButton(int button, const char* what) const;
};

}  // namespace bw
