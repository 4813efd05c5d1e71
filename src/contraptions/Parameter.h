#pragma once
// The map scene's parameter panel: the values that the tool gun gives the
// next thrusters, hover balls, dynamite charges and balloons it places, and the
// player's walking speed, jump velocity and flight speed. The panel's
// controls call the setters; each value setter also writes the value into
// its label, when the panel has one.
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
#include "contraptions/Dynamite.h"
#include "contraptions/HoverBall.h"
#include "contraptions/Thruster.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bw {

class PlayerControllerRigidbody;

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
