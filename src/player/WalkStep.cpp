/*
 * Works out one step of walking in the body's own frame, so ground and jump parts stay apart until
 * turned back to world axes.
 */
#include "player/WalkStep.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace bw {

void stepWalkVelocity(Rigidbody& body, const Transform& bodyFrame, const Vec3& target, float maxChange, bool jumping,
                      float jumpVelocity) {
  const Vec3 velocityNow = bodyFrame.inverseTransformDirection(body.velocity());
  const Vec3 velocityWanted = bodyFrame.inverseTransformDirection(target);
  const Vec3 change = Vec3::clampMagnitude(velocityWanted - velocityNow, maxChange);
  // Only the missing speed is added: rising at 2 with a jumpVelocity of 5 gives 3.
  const float up = jumping ? jumpVelocity - velocityNow.y : 0.0f;
  body.addForce(bodyFrame.transformDirection({change.x, up, change.z}), ForceMode::VelocityChange);
}

}  // namespace bw
