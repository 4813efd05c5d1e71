#include "engine/render/RenderPose.h"

#include "engine/scene/GameObject.h"

namespace bw {

namespace {

// The interpolating rigid body that carries `obj` (on it or above it) and
// that body's pose to draw this frame; null when none moves `obj`.
// The physics engine's Rigidbody::renderPose is not in the tree yet; until
// it is, every object is drawn at its transform.
const GameObject* interpolatingBody(const GameObject& obj, Vec3& position, Quat& rotation) {
  (void)obj;
  (void)position;
  (void)rotation;
  return nullptr;
}

}  // namespace

void renderPoseOf(const GameObject& obj, Vec3& position, Quat& rotation) {
  Vec3 bodyPos;
  Quat bodyRot;
  const GameObject* body = interpolatingBody(obj, bodyPos, bodyRot);
  position = obj.transform().position();
  rotation = obj.transform().rotation();
  if (!body) return;
  // Keep the object's place on the body, move the body.
  const Transform& bt = body->transform();
  Quat inv = bt.rotation().inverse();
  Vec3 localPos = inv * (position - bt.position());
  Quat localRot = inv * rotation;
  position = bodyPos + bodyRot * localPos;
  rotation = (bodyRot * localRot).normalized();
}

const RenderPoseCache::Correction& RenderPoseCache::correctionFor(const GameObject* body) {
  auto [it, inserted] = bodies_.try_emplace(body);
  if (inserted) {
    Vec3 pos;
    Quat rot;
    if (interpolatingBody(*body, pos, rot) == body) {
      const Transform& t = body->transform();
      it->second.moves = true;
      it->second.shift = Mat4::trs(pos, rot, Vec3::one()) * Mat4::trs(t.position(), t.rotation(), Vec3::one()).inverse();
    }
  }
  return it->second;
}

Mat4 RenderPoseCache::worldMatrix(const GameObject& obj) {
  Vec3 pos;
  Quat rot;
  const GameObject* body = interpolatingBody(obj, pos, rot);
  Mat4 world = obj.transform().localToWorld();
  if (!body) return world;
  const Correction& c = correctionFor(body);
  return c.moves ? c.shift * world : world;
}

}  // namespace bw
