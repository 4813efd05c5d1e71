#pragma once
// The ears of the scene, on a camera object. Of the enabled listeners on
// active objects the one enabled last hears; without one, the scene is
// heard from the view in use (the camera that renders it: a chase camera or
// a seat's own view has no listener of its own), and without any camera from
// the world origin looking along +z.
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class AudioListener : public Component {
  BW_COMPONENT(AudioListener)

 public:
  void onEnable() override;
  void onDisable() override;
  // The listener that hears `scene` now, or null.
  static AudioListener* current(Scene& scene);
  // Where `scene` is heard from now (world position and rotation), by the rule above.
  static void earsOf(Scene& scene, Vec3& position, Quat& rotation);

 private:
  uint64_t enableSerial_ = 0;
};

}  // namespace bw
