#include "engine/render/ShadowFitting.h"

#include <algorithm>
#include <cmath>

namespace bw {

ShadowFit fitShadow(const RenderView& v, const Vec3& sunTowards, float distance, int mapSize) {
  // A sphere around the part of the view that gets shadows, fixed in size
  // so that snapping to texels keeps the shadows from crawling.
  float far = std::min(distance, v.farClip);
  float t = std::tan(v.fov * kDegToRad * 0.5f);
  Vec3 corners[8];
  int k = 0;
  for (float d : {v.nearClip, far})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) corners[k++] = v.eye + v.rotation * Vec3{sx * d * t * v.aspect, sy * d * t, d};
  // The sphere centre on the view axis nearest to all corners.
  float hFar2 = far * far * t * t * (1 + v.aspect * v.aspect);
  float hNear2 = v.nearClip * v.nearClip * t * t * (1 + v.aspect * v.aspect);
  float z = std::clamp((far * far + hFar2 - v.nearClip * v.nearClip - hNear2) / (2 * (far - v.nearClip)),
                       v.nearClip, far);
  Vec3 centre = v.eye + v.rotation * Vec3{0, 0, z};
  float radius = 0;
  for (const Vec3& c : corners) radius = std::max(radius, (c - centre).length());
  radius = std::ceil(radius * 4.0f) / 4.0f;

  Vec3 dir = -sunTowards;
  Quat rot = Quat::lookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up());
  Mat4 lightRot = Mat4::rotation(rot.inverse());
  Vec3 c = lightRot.transformPoint(centre);
  ShadowFit fit;
  fit.texelWorld = 2 * radius / static_cast<float>(mapSize);
  c.x = std::floor(c.x / fit.texelWorld) * fit.texelWorld;
  c.y = std::floor(c.y / fit.texelWorld) * fit.texelWorld;
  const float behind = 80;  // metres of casters between the sun and the shadowed part
  Mat4 ortho = Mat4::orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - behind,
                                  c.z + radius);
  fit.lightViewProj = ortho * lightRot;
  return fit;
}

}  // namespace bw
