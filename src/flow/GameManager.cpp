#include "flow/GameManager.h"

#include <limits>
#include <vector>

#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "tools/ToolGun.h"
#include "undo/BackManager.h"

namespace bw {

BW_REFLECT(GameManager, Component, field("playerController", &GameManager::playerController).required(),
           field("toolGun", &GameManager::toolGun), field("back_manager", &GameManager::back_manager).required(),
           field("pause", &GameManager::pause), field("player_camera", &GameManager::player_camera),
           op("Pause", &GameManager::Pause), op("RotateCamera", &GameManager::RotateCamera),
           op("Buld", &GameManager::BuldByName))

namespace {
constexpr float kMinSpawnDistance = 3.0f;  // m
constexpr float kSpawnSizeDivisor = 1.7f;
}  // namespace

void GameManager::start() {
  if (playerController)
    player_camera = playerController->camera;
  else
    Log::warning("GameManager: no player controller set; objects spawn at the world origin");
  applyCursor();
}

// The death panel is shown by the player controller; the cursor follows it here.
void GameManager::update() { applyCursor(); }

void GameManager::applyCursor() {
  ScriptHelper* services = ScriptHelper::Instance();
  PlatformManager* platform = services ? services->platform_manager.get() : nullptr;
  if (!platform || platform->control != PlatformManager::Control::Pc) return;
  bool free = pause;
  if (PlayerControllerRigidbody* player = playerController.get())
    if (GameObject* death = player->deathMenu.get()) free = free || death->activeInHierarchy();
  Input& input = Engine::current().input();
  if (input.cursorLocked() == !free && input.cursorVisible() == free) return;
  input.setCursorLocked(!free);
  input.setCursorVisible(free);
}

GameObject* GameManager::Buld(GameObject* templateObject) {
  if (!templateObject) {
    Log::warning("GameManager.Buld: no template to spawn");
    return nullptr;
  }
  GameObject* clone = scene().instantiate(*templateObject, Vec3::zero(), Quat::identity());

  Vec3 origin, forward{0, 0, 1};
  if (GameObject* cam = player_camera.get()) {
    origin = cam->transform().position();
    forward = cam->transform().forward();
  }
  float d = DistanceObjectTest(clone);
  // Seated, the player's own camera is off with the body, back where the
  // player sat down: the spawn goes before the eyes the player now looks
  // through, beyond the chair or car (a chase camera stands behind it).
  GameObject* ride = ride_.get();
  if (ride) {
    if (Camera* view = Camera::current(scene())) {
      origin = view->transform().position();
      forward = view->transform().forward();
      d += std::max(0.0f, farSideOf(*ride, origin, forward));
    }
  }
  const Vec3 fallback = origin + forward * d;
  // The clone already stands at the world origin, where the player may be
  // too: its own colliders must not stop the ray, or it lands in the eye;
  // nor may the ride's.
  const RaycastHit* hit = nullptr;
  const std::vector<RaycastHit> hits = Physics::raycastAll(scene(), origin, forward, d, Layers::kDefaultRaycastMask);
  for (const RaycastHit& h : hits) {
    const Transform& t = h.collider->transform();
    if (t.isChildOf(*clone) || (ride && t.isChildOf(*ride))) continue;
    hit = &h;
    break;
  }
  // The origin goes on the hit point; no offset along the normal, no rotation.
  clone->transform().setPosition(hit ? hit->point : fallback);
  clone->setName(templateObject->name());

  if (back_manager)
    back_manager->AddDelete(clone);
  else
    Log::warning("GameManager: no undo history set; \"" + clone->name() + "\" is not recorded");
  return clone;
}

float GameManager::farSideOf(const GameObject& ride, const Vec3& origin, const Vec3& forward) {
  // The farthest corner of the ride's solid shapes along the view; its
  // origin when it has none (a chair's seat alone).
  float far = Vec3::dot(ride.transform().position() - origin, forward);
  for (Collider* c : ride.getComponentsInChildren<Collider>(false)) {
    if (c->isTrigger()) continue;
    const Bounds b = c->bounds();
    for (int k = 0; k < 8; ++k) {
      const Vec3 corner{k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z};
      far = std::max(far, Vec3::dot(corner - origin, forward));
    }
  }
  return far;
}

GameObject* GameManager::Buld(const std::string& templateName) {
  GameObject* t = Engine::current().templates().find(templateName);
  if (!t) {
    Log::warning("GameManager.Buld: no template named \"" + templateName + "\"");
    return nullptr;
  }
  return Buld(t);
}

float GameManager::DistanceObjectTest(GameObject* gm) const {
  float m = std::numeric_limits<float>::lowest();
  if (gm) {
    for (MeshRenderer* r : gm->getComponentsInChildren<MeshRenderer>(false)) {
      const MeshData* mesh = builtinMesh(r->meshId());
      if (!mesh) continue;
      const Vec3 s = mesh->boundsMax - mesh->boundsMin;
      // The local scale of the mesh's own object, not its scale in the world.
      const Vec3 k = r->transform().localScale();
      m = std::max(m, (s.x * k.x + s.y * k.y + s.z * k.z) / kSpawnSizeDivisor);
    }
  }
  return std::max(m, kMinSpawnDistance);
}

void GameManager::Pause(bool pause_time) {
  const bool was = pause;
  pause = !was;
  Time& time = Engine::current().time();
  if (was)
    time.setTimeScale(1);
  else if (pause_time)
    time.setTimeScale(0);
  if (playerController) playerController->rotate = !pause;
  applyCursor();
}

void GameManager::RotateCamera(bool rotate) {
  if (playerController) playerController->rotate = rotate;
}

}  // namespace bw
