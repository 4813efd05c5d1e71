#pragma once
#include "engine/scene/Component.h"

namespace bw {

// Sits in the start scene and leaves it for the menu on its first frame.
class StartScene : public Component {
  BW_COMPONENT(StartScene)
 public:
  void start() override;
  // Loads the scene named "Menu".
  void LoadMenu();
};

}  // namespace bw
