/*
 * Moves and turns a camera rig toward its target, closing a share of the remaining gap on each
 * call. FollowTarget picks a forward and an up from the target's drawn pose or its velocity, works
 * out a turn amount, then applies position and rotation. The turn amount, its smoothing rate, the
 * last heading and the roll's up carry over from one frame to the next.
 */
#include "vehicles/CarCamera.h"

#include <cmath>
#include <limits>

#include "engine/app/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderPose.h"
#include "engine/scene/Transform.h"

namespace bw {

BW_REFLECT(CarCamera, Component, field("m_Target", &CarCamera::m_Target), field("m_MoveSpeed", &CarCamera::m_MoveSpeed),
           field("m_TurnSpeed", &CarCamera::m_TurnSpeed), field("m_RollSpeed", &CarCamera::m_RollSpeed),
           field("m_FollowVelocity", &CarCamera::m_FollowVelocity), field("m_FollowTilt", &CarCamera::m_FollowTilt),
           field("m_SpinTurnLimit", &CarCamera::m_SpinTurnLimit),
           field("m_TargetVelocityLowerLimit", &CarCamera::m_TargetVelocityLowerLimit),
           field("m_SmoothTurnTime", &CarCamera::m_SmoothTurnTime),
           field("m_LastFlatAngle", &CarCamera::m_LastFlatAngle),
           field("m_CurrentTurnAmount", &CarCamera::m_CurrentTurnAmount),
           field("m_TurnSpeedVelocityChange", &CarCamera::m_TurnSpeedVelocityChange),
           field("m_RollUp", &CarCamera::m_RollUp), field("targetRigidbody", &CarCamera::targetRigidbody))

void CarCamera::SetTarget(GameObject* target) {
  m_Target.reset(target);
  if (target) targetRigidbody.reset(target->getComponent<Rigidbody>());
}

// Once a frame, after the physics steps: the car is drawn between its last
// two steps, and a rig that followed the step poses would jump against it
// whenever a frame holds one step more or less than the last.
void CarCamera::lateUpdate() { FollowTarget(Engine::current().time().deltaTime()); }

void CarCamera::FollowTarget(float dt) {
  GameObject* target = m_Target.get();
  // The spin below is divided by dt, so a zero step must stop here; the negated test also stops a
  // NaN.
  if (!(dt > 0.0f) || !target) return;
  // The target as it is drawn this frame.
  Vec3 targetPosition;
  Quat targetRotation;
  renderPoseOf(*target, targetPosition, targetRotation);
  Vec3 fwd = targetRotation * Vec3::forward();
  Vec3 up = targetRotation * Vec3::up();

  if (m_FollowVelocity) {
    const Rigidbody* body = targetRigidbody.get();
    if (body && body->velocity().length() > m_TargetVelocityLowerLimit) fwd = body->velocity().normalized();
    up = Vec3::up();
    m_CurrentTurnAmount = smoothDamp(m_CurrentTurnAmount, 1.0f, m_TurnSpeedVelocityChange, m_SmoothTurnTime, dt);
  } else {
    const float heading = std::atan2(fwd.x, fwd.z) * kRadToDeg;
    if (m_SpinTurnLimit > 0.0f) {
      const float spin = std::fabs(deltaAngle(m_LastFlatAngle, heading)) / dt;
      // Falls from 1 at three quarters of the limit to 0 at the limit: with 90, a spin of 78.75
      // deg/s gives (78.75 - 90) / (67.5 - 90) = 0.5.
      const float desired = clamp01((spin - m_SpinTurnLimit) / (0.75f * m_SpinTurnLimit - m_SpinTurnLimit));
      // Turning lets go quickly when a spin starts and comes back slowly, so the view does not
      // snap round afterwards.
      const float smoothTime = m_CurrentTurnAmount > desired ? 0.1f : 1.0f;
      m_CurrentTurnAmount = smoothDamp(m_CurrentTurnAmount, desired, m_TurnSpeedVelocityChange, smoothTime, dt);
    } else {
      m_CurrentTurnAmount = 1.0f;
    }
    m_LastFlatAngle = heading;
  }

  Transform& rig = transform();
  rig.setPosition(Vec3::lerp(rig.position(), targetPosition, m_MoveSpeed * dt));

  if (!m_FollowTilt) {
    fwd.y = 0;
    // A forward pointing straight up or down is zero once flattened; the rig's own forward then
    // gives lookRotation a direction.
    if (fwd.sqrLength() < std::numeric_limits<float>::denorm_min()) fwd = rig.forward();
  }
  // Uses the roll's up from the previous frame; the update below shows in the next one.
  const Quat look = Quat::lookRotation(fwd, m_RollUp);
  m_RollUp = m_RollSpeed > 0.0f ? Vec3::slerp(m_RollUp, up, clamp01(m_RollSpeed * dt)) : Vec3::up();
  rig.setRotation(Quat::nlerp(rig.rotation(), look, clamp01(m_TurnSpeed * m_CurrentTurnAmount * dt)));
}

}  // namespace bw
