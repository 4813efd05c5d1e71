#pragma once
// The renderer's view and its culling, on the CPU with no GL: the view and
// projection of a camera, the six planes of a view-projection matrix, and
// whether a bounding sphere can show inside them.
#include <array>

#include "engine/math/Math.h"

namespace bw {

// A camera's view for one pass: pose, lens and the matrices made from them.
struct RenderView {
  Vec3 eye;
  Quat rotation;
  float fov = 60, nearClip = 0.1f, farClip = 1000, aspect = 1;  // degrees (vertical), metres, width / height
  Mat4 view, proj, viewProj;

  // Makes view, proj and viewProj from the pose and the lens.
  void finish();
};

// A plane n · p + d = 0 with n of unit length pointing into the frustum.
struct FrustumPlane {
  Vec3 n;
  float d = 0;
};
using Frustum = std::array<FrustumPlane, 6>;

// The six clip planes of a view-projection matrix (GL clip space, depth in
// [-1, 1]): left, right, bottom, top, near, far; normals inward.
Frustum frustumPlanes(const Mat4& viewProj);

// False only when the sphere lies wholly outside one of the planes; a sphere
// that straddles a plane is visible.
bool sphereVisible(const Frustum& planes, const Vec3& centre, float radius);

}  // namespace bw
