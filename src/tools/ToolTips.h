#pragma once
// The tool gun's caption panel on the HUD: shown while the tool gun is the
// weapon in hand, it names the current tool mode and, on a second line in
// English, what the tool expects next.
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

  // Shows or hides `panel`, touching it only when its own flag differs.
  void SetActive(bool active);
  // The caption of tool mode `mode`; empty for values outside 0..6.
  void SetMode(int mode);
  // The second line's text (the tool gun keeps it up to date).
  void SetHint(std::string text);

  // "无", "焊接", "删除", "复制", "推进器", "悬浮球", "炸药" for 0..6 in Chinese;
  // "None", "Weld", "Delete", "Duplicate", "Thruster", "Hover ball",
  // "Dynamite" in English.
  static std::string caption(int mode);
};

}  // namespace bw
