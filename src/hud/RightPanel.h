#pragma once
// The touch action panel at the right of the screen: fire, freeze, rotate,
// plus and minus, given their meaning for the gun in hand. With the gravity
// gun fire grabs and drops, freeze fixes the held object in place, rotate
// makes the look input turn the held object instead of the view, plus and
// minus move it away or nearer; with the tool gun fire applies the tool.
// A mode button switches the gravity gun between carrying and building while
// it holds nothing, and names the mode it is in.
// On the desktop the mouse buttons, R, B and the wheel press the same buttons.
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Image;
class Text;
class GraviPushka;
class ToolGun;

class RightPanel : public Component {
  BW_COMPONENT(RightPanel)

 public:
  enum class Mode { GravityGun = 0, ToolGun = 1, FireMode = 2 };

  // ---- set in the scene ----
  Ref<Image> fire_button;    // tinted while an object is held
  std::vector<Ref<GameObject>> fire_childs;  // shown only while the panel holds an object
  Ref<Image> rotate_button;  // tinted while rotating
  Ref<Text> mode_label;      // the mode button's caption; optional
  Mode mode = Mode::GravityGun;  // the gun in hand; WeaponManager sets it
  Ref<GraviPushka> gravi_gun;
  Ref<ToolGun> tool_gun;
  Color press_fire_color{1, 0.6f, 0.2f, 1};
  Color press_rotate_color{1, 0.6f, 0.2f, 1};

  // Bound to the pointer-down (and, for plus and minus, pointer-up) events
  // of the panel's buttons.
  void FireDown();
  void FreezeDown();
  void RotateDown();
  // The gravity gun's carry mode, while it is in hand and holds nothing.
  void ModeDown();
  // Every press moves at least one step, also when it is let go in the
  // frame it came: a wheel notch presses and releases in one frame, and two
  // notches in one frame are two steps.
  void PlusDown() {
    plus = true;
    ++plusPresses_;
  }
  void PlusUp() { plus = false; }
  void MinDown() {
    min = true;
    ++minPresses_;
  }
  void MinUp() { min = false; }
  // Drops a held object and returns the panel to rest (pausing, sitting down).
  void Reset();

  bool holding() const { return press; }
  bool rotating() const { return rotate; }

  void start() override;
  void update() override;

 private:
  void setFireChilds(bool shown);
  void setPlayerLook(bool on);
  void tint(const Ref<Image>& image, const Color& color);
  void showMode();
  int plusPresses_ = 0;  // presses since the last frame step
  int minPresses_ = 0;

 public:
  // ---- state (public for the registry; not set in scenes) ----
  bool press = false;  // the gravity gun holds an object grabbed through the panel
  bool plus = false;
  bool min = false;
  bool rotate = false;
  Color start_fire_color = Color::white();
  Color start_rotate_color = Color::white();
};
BW_ENUM_RANGE(RightPanel::Mode, GravityGun, FireMode);

}  // namespace bw
