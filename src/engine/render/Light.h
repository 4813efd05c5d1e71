#pragma once
// The sun: a directional light shining along its object's forward axis,
// casting the scene's one shadow map. With several, the one enabled last lights.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class Light : public Component {
  BW_COMPONENT(Light)

 public:
  Color color = Color::white();
  float intensity = 1;
  bool shadows = true;
  float shadowStrength = 0.85f;  // 0: no darkening, 1: only ambient light in shadow

  Vec3 direction() const;  // world, the way the light travels

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderWorld;
  int worldIndex_ = -1;
};

// The scene's sky and ambient light: a gradient sky from the horizon to the
// zenith with a sun disc, hemispheric ambient light between the sky and the
// ground colours, and distance fog toward the horizon colour.
class RenderSettings : public Component {
  BW_COMPONENT(RenderSettings)

 public:
  Color skyColor = Color::rgb8(86, 146, 222);     // zenith
  Color horizonColor = Color::rgb8(196, 218, 238);
  Color groundColor = Color::rgb8(110, 102, 92);  // ambient from below
  float ambientIntensity = 1;
  float fogDensity = 0.004f;  // per metre; 0 turns fog off
  float sunSize = 1;          // 0 hides the sun disc

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderWorld;
  int worldIndex_ = -1;
};

}  // namespace bw
