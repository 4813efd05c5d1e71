/*
 * Cameras join their scene's RenderWorld while enabled, and the static lookup asks that world
 * which one is active. The two projection methods undo each other: both build on the same clamped
 * vertical field of view and aspect, so a pixel turned into a ray projects back to itself.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/render/RenderWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(Camera, Component,
           field("fieldOfView", &Camera::fieldOfView),
           field("near", &Camera::nearClip),
           field("far", &Camera::farClip),
           field("depth", &Camera::depth))

Camera* Camera::current(Scene& scene) {
  auto* world = scene.findExtension<RenderWorld>();
  return world ? world->activeCamera() : nullptr;
}

Mat4 Camera::viewMatrix() const { return Mat4::view(transform().position(), transform().rotation()); }

Vec3 Camera::worldToScreenPoint(const Vec3& world, Vec2 screenSize) const {
  Vec3 v = viewMatrix().transformPoint(world);  // view space: +z ahead, metres
  float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
  float t = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad * 0.5f);
  // Keeps the sign of z, so points behind the camera come out mirrored; callers must check the
  // returned z. With a 90 degree lens and square 100 pixel screen, x = 1, z = 2 gives 75.
  float w = std::fabs(v.z) > 1e-6f ? v.z : 1e-6f;
  float ndcX = v.x / (w * t * aspect);
  float ndcY = v.y / (w * t);
  return {(ndcX * 0.5f + 0.5f) * screenSize.x, (ndcY * 0.5f + 0.5f) * screenSize.y, v.z};
}

Ray Camera::screenPointToRay(Vec2 p, Vec2 screenSize) const {
  float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
  float t = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad * 0.5f);
  float ndcX = screenSize.x > 0 ? p.x / screenSize.x * 2 - 1 : 0;
  float ndcY = screenSize.y > 0 ? p.y / screenSize.y * 2 - 1 : 0;
  // Depth stays 1 here, so scaling by nearClip lands exactly on the near plane.
  Vec3 local{ndcX * t * aspect, ndcY * t, 1};
  Quat rot = transform().rotation();
  Vec3 dir = (rot * local).normalized();
  // Starts on the near plane, as the view does.
  return {transform().position() + rot * (local * nearClip), dir};
}

void Camera::onEnable() {
  auto& world = scene().extension<RenderWorld>();
  // Renewed at each enabling, before the world receives the camera.
  enableSerial_ = world.nextSerial();
  world.add(*this);
}

void Camera::onDisable() {
  if (auto* world = scene().findExtension<RenderWorld>()) world->remove(*this);
}

}  // namespace bw
