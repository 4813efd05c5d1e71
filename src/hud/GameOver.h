#pragma once
// The panel that reports the end of a game: each time it is shown it writes
// the game-over line to the log and lets the host show an advertisement.
#include "engine/scene/Component.h"

namespace bw {

class GameOver : public Component {
  BW_COMPONENT(GameOver)

 public:
  void onEnable() override;
};

}  // namespace bw
