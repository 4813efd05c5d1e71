/*
 * Turns each frame's look input into a clamped offset from the rest position, then moves the local
 * position part of the way there. start() must record the rest position before update() uses it.
 * Without input or a player the target is the rest position.
 */
#include "camera/SmoothCamera.h"

#include <algorithm>
#include <cmath>

#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/math/Scalar.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "tools/GraviPushka.h"

namespace bw {

BW_REFLECT(SmoothCamera, Component, field("gravi_gun", &SmoothCamera::gravi_gun),
           field("player_controller", &SmoothCamera::player_controller).required(), field("amount", &SmoothCamera::amount),
           field("maxAmount", &SmoothCamera::maxAmount), field("smooth", &SmoothCamera::smooth),
           field("def", &SmoothCamera::def), field("factor", &SmoothCamera::factor))

void SmoothCamera::start() { def = transform().localPosition(); }

void SmoothCamera::update() {
  // The position stays where it is, so the sway later resumes from there.
  if (const GraviPushka* gun = gravi_gun.get(); gun && gun->rotation) return;
  ScriptHelper* services = ScriptHelper::Instance();
  const PlatformManager* input = services ? services->platform_manager.get() : nullptr;
  const PlayerControllerRigidbody* player = player_controller.get();
  Vec2 look;
  if (input && player) look = input->Rotation() * (PlayerControllerRigidbody::kLookScale * player->camSpeed);
  // A burst of device input that is no number moves nothing.
  if (!std::isfinite(look.x) || !std::isfinite(look.y)) look = {};
  // std::clamp needs a low bound no higher than its high one, which a negative maxAmount would
  // break.
  const float limit = std::fabs(maxAmount);
  // With amount 0.02 and limit 0.03, a look.x of 2 gives -0.04, held to -0.03.
  factor.x = std::clamp(amount * -look.x, -limit, limit);
  factor.y = std::clamp(look.y * amount, -limit, limit);
  factor.z = 0;
  const float t = clamp01(Engine::current().time().deltaTime() * smooth);
  transform().setLocalPosition(Vec3::lerp(transform().localPosition(), def + factor, t));
}

}  // namespace bw
