#pragma once
// A transform animation: keyed local position, rotation and scale of objects
// on paths below the animated object ("" is the object itself), linearly
// interpolated (rotations spherically). An additive clip adds its values to
// the pose the objects had when the animator bound them (positions added,
// rotations applied after, scales multiplied), so one recoil fits any gun.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Reflection.h"

namespace bw {

enum class AnimProperty { Position, Rotation, Scale };

struct AnimationCurve {
  std::string path;
  AnimProperty property = AnimProperty::Position;
  std::vector<float> times;  // ascending, seconds
  std::vector<Vec3> vectors; // Position, Scale
  std::vector<Quat> rotations;  // Rotation
  // Before the first key the first value, after the last the last.
  Vec3 sampleVector(float t) const;
  Quat sampleRotation(float t) const;
};

class AnimationClip {
 public:
  std::string name;
  float length = 0;  // seconds; at least the last key's time
  bool loop = false;
  bool additive = false;
  std::vector<AnimationCurve> curves;

  // Clip time for `t` seconds since the clip started: wrapped when looping,
  // held at the end otherwise.
  float localTime(float t) const;

  // From a data-file object (see docs/animation.md). Bad parts are logged
  // with `where` and left out; null only when nothing usable is left.
  static std::shared_ptr<AnimationClip> fromJson(const json& doc, const std::string& clipName, const std::string& where);
};

}  // namespace bw
