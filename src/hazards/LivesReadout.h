#pragma once
// The HUD's count of the player's lives, on a map with hunters or health
// packs (elsewhere it stays hidden): "Lives 3", the word in the chosen
// language. A life gained flashes the full-screen `pickup_flash` in its own
// colour (a translucent green) and plays the AudioSource beside the
// readout; a life lost has the player's own damage flash.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Image;
class Text;

class LivesReadout : public Component {
  BW_COMPONENT(LivesReadout)

 public:
  static constexpr float kFlashSeconds = 0.5f;

  Ref<Image> pickup_flash;  // set in the scene; its colour is the flash's

  int shownLives() const { return shown_; }

  void start() override;
  void update() override;

 private:
  Routine flashPickup();

  Ref<Text> text_;
  int shown_ = 0;
  bool counting_ = false;  // the map has hunters or health packs
  int language_ = -1;      // the language version the text was written in
  Color flashColour_;
};

}  // namespace bw
