#pragma once
// Puts a first-person weapon rig into the player's view: on its first frame
// it moves its own object under `view` (the player's camera), keeping its
// local pose, so a gun object at the local origin aims exactly along the
// crosshair. Lets a map place the "Weapons" template beside the player
// rather than inside the player's template.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class ViewMount : public Component {
  BW_COMPONENT(ViewMount)

 public:
  Ref<GameObject> view;  // the camera object; set in the scene

  void start() override;
};

}  // namespace bw
