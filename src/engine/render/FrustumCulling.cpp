/*
 * Turns a camera's pose and lens into matrices, and a view-projection matrix into six planes that
 * a bounding sphere can be tested against.
 */
#include "engine/render/FrustumCulling.h"

namespace bw {

void RenderView::finish() {
  view = Mat4::view(eye, rotation);
  proj = Mat4::perspective(fov, aspect, nearClip, farClip);
  viewProj = proj * view;
}

Frustum frustumPlanes(const Mat4& m) {
  auto row = [&](int r) { return std::array<float, 4>{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
  auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Frustum planes;
  const std::array<float, 4>* rows[3] = {&r0, &r1, &r2};
  for (int i = 0; i < 3; ++i) {
    const auto& r = *rows[i];
    for (int sign = 0; sign < 2; ++sign) {
      float k = sign == 0 ? 1.0f : -1.0f;
      // A point is inside when -w <= x <= w, so w + x and w - x must both be at least 0: row 3
      // plus or minus row i.
      Vec3 n{r3[0] + k * r[0], r3[1] + k * r[1], r3[2] + k * r[2]};
      float d = r3[3] + k * r[3];
      float len = n.length();
      // Unit normals make the plane value a distance, comparable with a sphere's radius.
      planes[static_cast<size_t>(i * 2 + sign)] = len > 0 ? FrustumPlane{n / len, d / len} : FrustumPlane{n, d};
    }
  }
  return planes;
}

bool sphereVisible(const Frustum& planes, const Vec3& c, float r) {
  for (const FrustumPlane& p : planes)
    if (Vec3::dot(p.n, c) + p.d < -r) return false;
  return true;
}

}  // namespace bw
