#pragma once
// Where an object is drawn this frame. Objects moved by an interpolating
// rigid body are drawn between its last two fixed steps (by the frame's
// fixed-step fraction), so that motion is smooth at any frame rate; all
// other objects are drawn where their transform is.
#include <unordered_map>

#include "engine/math/Math.h"

namespace bw {

class GameObject;
class Rigidbody;

// World position and rotation to draw (or look from) `obj` at.
void renderPoseOf(const GameObject& obj, Vec3& position, Quat& rotation);

// World matrices to draw objects with during one frame; asks each body for
// its drawing pose once, however many parts it carries.
class RenderPoseCache {
 public:
  Mat4 worldMatrix(const GameObject& obj);

 private:
  std::unordered_map<const Rigidbody*, Mat4> shifts_;
};

}  // namespace bw
