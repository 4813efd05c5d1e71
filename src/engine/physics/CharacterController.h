#pragma once
// A walking capsule moved by the game, not by forces: move() sweeps it
// through the world, sliding along walls, climbing steps up to `stepOffset`
// and slopes up to `slopeLimit`. Other bodies collide with it as with a
// kinematic body; rays and triggers see it as a collider. It never belongs to
// a rigid body's compound shape.
#include "engine/physics/Collider.h"

namespace bw {

class CharacterController : public Collider {
  BW_COMPONENT(CharacterController)
 public:
  // What the last move touched.
  enum Touch : int { kNone = 0, kSides = 1, kAbove = 2, kBelow = 4 };

  // Moves by `displacement` (world, metres) and returns the Touch flags of
  // this move. A non-finite displacement is refused with a log line.
  int move(const Vec3& displacement);
  // The last move ended on walkable ground.
  bool isGrounded() const { return grounded_; }
  int collisionFlags() const { return touched_; }

  float radius() const { return radius_; }
  void setRadius(float r);
  // Overall height along y, caps included (never below twice the radius).
  float height() const { return height_; }
  void setHeight(float h);
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  // Metres: the highest step it walks onto.
  float stepOffset() const { return stepOffset_; }
  void setStepOffset(float metres);
  // Degrees from horizontal: the steepest ground it walks up and stands on.
  float slopeLimit() const { return slopeLimit_; }
  void setSlopeLimit(float degrees);
  // Metres of clearance kept from surfaces.
  float skinWidth() const { return skinWidth_; }
  void setSkinWidth(float metres);

  Shape shape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Vec3 center_;
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45.0f;
  float skinWidth_ = 0.02f;
  bool grounded_ = false;
  int touched_ = kNone;
};

}  // namespace bw
