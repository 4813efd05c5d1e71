/*
 * Turns an enemy toward the player on each update and at intervals sends its NavMeshAgent to the
 * navigation point nearest the player. A touch in the trigger zone damages the player and clears
 * canCapture, which holds back both new destinations and further hits until ResumeCapture runs.
 * Turning goes on during that rest.
 */
#include "hazards/EnemyController.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw {

BW_REFLECT(EnemyController, Component, field("player", &EnemyController::player),
           field("agent", &EnemyController::agent), field("canCapture", &EnemyController::canCapture),
           field("replans", &EnemyController::replans_), field("lastReplanFrame", &EnemyController::lastReplanFrame_),
           op("ResumeCapture", &EnemyController::ResumeCapture))

void EnemyController::start() {
  agent = gameObject().getComponent<NavMeshAgent>();
  if (!agent)
    Log::warning("EnemyController " + gameObject().path() + ": no NavMeshAgent on the enemy; it does not chase");
  canCapture = true;
  // Looked up once: a player inactive now (seated) is never found later.
  player = scene().findWithTag("Player");
}

void EnemyController::update() {
  GameObject* target = player.get();
  if (!target) return;
  const Time* clock = scene().clock();
  // Without a clock the frame stays 0, which passes the interval test below, so every update
  // replans.
  uint64_t frame = clock ? clock->frameCount() : 0;
  NavMeshAgent* legs = agent.get();
  if (frame % kReplanEveryFrames == 0 && canCapture && legs) {
    // The player may stand off the mesh, hence the nearest point on it; if none is found, the
    // earlier destination is left alone.
    if (auto point = NavWorld::of(scene()).nearestPoint(target->transform().position(), kSearchDistance)) {
      if (legs->setDestination(*point)) {
        ++replans_;
        lastReplanFrame_ = static_cast<int64_t>(frame);
      }
    }
  }
  Vec3 toPlayer = target->transform().position() - transform().position();
  // Height is dropped so the enemy turns without tilting. A player straight above or below leaves
  // no direction, and the length test then keeps the old rotation.
  toPlayer.y = 0;
  if (toPlayer.length() > 1e-5f) transform().setRotation(Quat::lookRotation(toPlayer.normalized()));
}

// The zone's first touch counts as well as its stays, so a hit lands on contact.
void EnemyController::onTriggerEnter(Collider& other) { touch(other); }
void EnemyController::onTriggerStay(Collider& other) { touch(other); }

void EnemyController::touch(Collider& other) {
  if (!canCapture || !other.gameObject().compareTag("Player")) return;
  Log::error("抓到玩家!");
  // Cleared at the first touch, so the stay calls that follow do not hit again during the rest.
  canCapture = false;
  invoke("ResumeCapture", kRestSeconds);
  // The rest has begun even if no controller is found to take the damage.
  if (auto* controller = other.gameObject().getComponentInChildren<PlayerControllerRigidbody>()) controller->GetDamage();
}

// A player still in the zone is hit again at the next stay call.
void EnemyController::ResumeCapture() {
  canCapture = true;
  Log::error("恢复移动!");
}

}  // namespace bw
