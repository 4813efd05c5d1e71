#include "engine/render/RenderPose.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace bw {

namespace {

// The nearest rigid body on `obj` or above it decides how `obj` moves: when
// that body interpolates, `obj` is drawn with it between fixed steps.
const Rigidbody* interpolatingBody(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->transform().parent()) {
    if (const Rigidbody* body = o->getComponent<Rigidbody>()) {
      return body->interpolation() && body->isSimulated() ? body : nullptr;
    }
  }
  return nullptr;
}

// interpolated body pose * inverse(current body pose): carries anything on
// the body from where the transform is to where it is drawn.
Mat4 bodyShift(const Rigidbody& body) {
  Vec3 pos;
  Quat rot;
  body.renderPose(pos, rot);
  const Transform& t = body.transform();
  return Mat4::trs(pos, rot, Vec3::one()) * Mat4::trs(t.position(), t.rotation(), Vec3::one()).inverse();
}

}  // namespace

void renderPoseOf(const GameObject& obj, Vec3& position, Quat& rotation) {
  position = obj.transform().position();
  rotation = obj.transform().rotation();
  const Rigidbody* body = interpolatingBody(obj);
  if (!body) return;
  Vec3 bodyPos;
  Quat bodyRot;
  body->renderPose(bodyPos, bodyRot);
  // Keep the object's place on the body, move the body.
  const Transform& bt = body->transform();
  Quat inv = bt.rotation().inverse();
  Vec3 localPos = inv * (position - bt.position());
  Quat localRot = inv * rotation;
  position = bodyPos + bodyRot * localPos;
  rotation = (bodyRot * localRot).normalized();
}

Mat4 RenderPoseCache::worldMatrix(const GameObject& obj) {
  Mat4 world = obj.transform().localToWorld();
  const Rigidbody* body = interpolatingBody(obj);
  if (!body) return world;
  auto [it, inserted] = shifts_.try_emplace(body);
  if (inserted) it->second = bodyShift(*body);
  return it->second * world;
}

}  // namespace bw
