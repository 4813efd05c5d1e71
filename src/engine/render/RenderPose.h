#pragma once
// Where an object is drawn this frame. Objects moved by an interpolating
// rigid body are drawn between its last two fixed steps (by the frame's
// fixed-step fraction), so that motion is smooth at any frame rate; all
// other objects are drawn where their transform is.
#include <unordered_map>

#include "engine/math/Math.h"

namespace bw {

class GameObject;

// World position and rotation to draw (or look from) `obj` at.
void renderPoseOf(const GameObject& obj, Vec3& position, Quat& rotation);

// World matrices to draw objects with during one frame; remembers each
// body's correction so a body with many parts is asked once.
class RenderPoseCache {
 public:
  Mat4 worldMatrix(const GameObject& obj);

 private:
  struct Correction {
    bool moves = false;
    Mat4 shift;  // interpolated body pose * inverse(current body pose)
  };
  const Correction& correctionFor(const GameObject* body);
  std::unordered_map<const GameObject*, Correction> bodies_;
};

}  // namespace bw
