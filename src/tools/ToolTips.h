#pragma once
// The guns' caption panels on the HUD: shown while the tool gun is the
// weapon in hand, one names the current tool mode and, on a second line in
// English, what the tool expects next; shown while the gravity gun is, the
// other names its carry mode and what the keys do now.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Text;

class ToolTips : public Component {
  BW_COMPONENT(ToolTips)

 public:
  Ref<GameObject> panel;  // the caption panel; set in the scene
  Ref<Text> main_name;    // the caption; set in the scene
  Ref<Text> hint;         // the second line, what to do next; optional, set in the scene
  // The gravity gun's panel and its two lines; optional, set in the scene.
  Ref<GameObject> gravity_panel;
  Ref<Text> gravity_caption;
  Ref<Text> gravity_hint;

  // Shows or hides `panel`, touching it only when its own flag differs.
  void SetActive(bool active);
  // The caption of tool mode `mode`; empty for a number no mode has.
  void SetMode(int mode);
  // The second line's text (the tool gun keeps it up to date).
  void SetHint(std::string text);
  // Shows or hides the gravity gun's panel; sets its two lines (the gun
  // keeps them up to date).
  void SetGravityActive(bool active);
  void SetGravity(const std::string& caption, const std::string& hint);

  // The caption of the mode with number `mode` in the chosen language, empty
  // for a number no mode has: for 0..6 "无", "焊接", "删除", "复制", "推进器",
  // "悬浮球", "炸药" in Chinese; "None", "Weld", "Delete", "Duplicate",
  // "Thruster", "Hover ball", "Dynamite" in English.
  static std::string caption(int mode);
};

}  // namespace bw
