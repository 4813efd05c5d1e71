#pragma once
// A balloon on a rope: a light sphere that pulls up with `force` newtons
// (its own weight made up for), tied by a rope of `rope_length` metres to a
// point of a buildable object's body. It pops (gone, with a sound) when a
// shot or a blast hits it, and goes quietly when what it is tied to goes.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;

// What the parameter panel gives the next balloon tied on.
struct BalloonSettings {
  BW_RECORD(BalloonSettings)
  float force = 40;  // N
  float length = 2;  // m, the rope
};

class Balloon : public Component {
  BW_COMPONENT(Balloon)

 public:
  static constexpr const char* kTemplate = "Balloon";
  static constexpr float kMinForce = 0, kMaxForce = 500;        // N
  static constexpr float kMinLength = 0.2f, kMaxLength = 20;  // m
  // The least share of the tied body's mass the balloon weighs (just over
  // the solver's one in ten, see fixedUpdate).
  static constexpr float kTiedMassShare = 0.101f;

  float force = 40;         // N upward, besides its own weight
  float rope_length = 2;    // m
  float radius = 0.5f;      // m: the rope ties on at the bottom of the sphere
  Ref<GameObject> tied_to;  // the object it was tied to (its body's object)
  Vec3 tied_at;             // the rope's end, in tied_to's local frame (metres before scale)

  // A balloon from the template "Balloon", its rope tied to `target`'s body
  // at `worldPoint`, floating `length` above it; null (nothing made, a line
  // logged) without the template or a body.
  static GameObject* tie(GameObject& target, const Vec3& worldPoint, float force, float length);
  // The same with the balloon at `balloonAt` (world, m) instead (a load).
  static GameObject* tie(GameObject& target, const Vec3& worldPoint, float force, float length, const Vec3& balloonAt);

  // Gone with a pop heard where it was.
  void pop();

  void fixedUpdate() override;
  void update() override;

 private:
  float own_mass_ = 0;  // kg: its template's, before it weighed in heavier
};

}  // namespace bw
