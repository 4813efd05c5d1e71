#pragma once
// The ears of the scene, on a camera object. Of the enabled listeners on
// active objects the one enabled last hears; without one, the listener sits
// at the world origin looking along +z.
#include <cstdint>

#include "engine/scene/Component.h"

namespace bw {

class AudioListener : public Component {
  BW_COMPONENT(AudioListener)

 public:
  void onEnable() override;
  void onDisable() override;
  uint64_t enableSerial() const { return enableSerial_; }
  // The listener that hears `scene` now, or null.
  static AudioListener* current(Scene& scene);

 private:
  uint64_t enableSerial_ = 0;
};

}  // namespace bw
