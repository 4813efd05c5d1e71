#pragma once
// Where the sun's shadow map lies, on the CPU with no GL: a light-space box
// that covers the part of a view that gets shadows.
#include "engine/math/Math.h"
#include "engine/render/FrustumCulling.h"

namespace bw {

struct ShadowFit {
  Mat4 lightViewProj;    // world to the shadow map's clip space
  float texelWorld = 0;  // metres one shadow-map texel spans
};

// Fits the shadow map of `mapSize` texels a side to the view `v` out to
// `distance` metres (never past its far plane), for a sun seen in the
// direction `sunTowards` (from the ground toward the sun, unit length).
// The covered region is a sphere around that part of the view, its radius
// rounded up to a quarter metre and its centre snapped to whole texels, so
// that shadows do not crawl as the camera turns or moves. Casters up to 80 m
// beyond it toward the sun are kept.
ShadowFit fitShadow(const RenderView& v, const Vec3& sunTowards, float distance, int mapSize);

}  // namespace bw
