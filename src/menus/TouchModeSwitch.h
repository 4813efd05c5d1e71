#pragma once
// Builds a map scene in the input mode the program was started in: with
// `--mobile` the scene's PlatformManager (on the same object) is switched to
// the touch mode before anything has had its first frame. Either way, the
// HUD pieces that belong to one mode only are shown or hidden to match: the
// stick and the look pad, the on-screen tool and pause buttons (touch), the
// key hints (desktop). The on-screen buttons that desktop keys and mouse
// buttons press (jump, fly, the action panel) stay in the scene on the
// desktop, since their shortcuts act through them, but are not drawn.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class TouchModeSwitch : public Component {
  BW_COMPONENT(TouchModeSwitch)

 public:
  std::vector<Ref<GameObject>> touch_only;    // set in the scene
  std::vector<Ref<GameObject>> desktop_only;  // set in the scene
  std::vector<Ref<GameObject>> touch_drawn;   // set in the scene: drawn in the touch mode only

  void awake() override;
};

}  // namespace bw
