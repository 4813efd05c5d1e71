#pragma once
// The physics step every walking body shares (the player and the alternate
// walkers): its velocity, seen in the body's own frame, moves toward a
// target velocity by at most a given change across the ground, and a jump
// sets its speed along the frame's up. Applied as a velocity change, so a
// heavier body walks alike.
#include "engine/math/Math.h"

namespace bw {

class Rigidbody;
class Transform;

// `target` in world axes, m/s; `maxChange` in m/s a step; `jumpVelocity`
// the upward speed a jump leaves the body with, m/s (only when `jumping`).
void stepWalkVelocity(Rigidbody& body, const Transform& bodyFrame, const Vec3& target, float maxChange, bool jumping,
                      float jumpVelocity);

}  // namespace bw
