#pragma once
// An enemy that hunts the player over the navigation mesh and hurts on
// contact. It sits on an object with a NavMeshAgent and a trigger collider
// (its contact zone). Every sixth frame, while it may hit, it sends its
// agent to the mesh point nearest the player; every frame it faces the
// player. A player in its zone is hit at once, then the enemy rests 3 s of
// game time (no hits, no new plans) before "ResumeCapture" lets it hunt again.
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace bw {

class NavMeshAgent;

class EnemyController : public Component {
  BW_COMPONENT(EnemyController)
 public:
  static constexpr int kReplanEveryFrames = 6;
  static constexpr float kRestSeconds = 3.0f;
  static constexpr float kSearchDistance = 500.0f;  // m, how far from the mesh the player may stand

  void ResumeCapture();

  bool canHit() const { return canCapture; }
  GameObject* target() const { return player.get(); }
  int replans() const { return replans_; }
  int64_t lastReplanFrame() const { return lastReplanFrame_; }

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;

 private:
  void touch(Collider& other);

  Ref<GameObject> player;
  Ref<NavMeshAgent> agent;
  bool canCapture = false;
  int replans_ = 0;                // destinations given to the agent
  int64_t lastReplanFrame_ = -1;   // the frame of the last one
};

}  // namespace bw
