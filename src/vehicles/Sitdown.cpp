#include "vehicles/Sitdown.h"

#include "flow/GameManager.h"
#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineAudio.h"
#include "vehicles/CarCamera.h"
#include "vehicles/SitdownHelper.h"

namespace bw {

BW_REFLECT(Sitdown, Component, field("type", &Sitdown::seat_type), field("camera", &Sitdown::camera),
           field("car_controller", &Sitdown::car_controller), field("car_audio", &Sitdown::car_audio),
           field("sit", &Sitdown::sit), field("player", &Sitdown::player),
           field("sitdown_helper", &Sitdown::sitdown_helper), op("Sit", &Sitdown::Sit),
           op("StandUp", &Sitdown::StandUp))

namespace {
bool alive(const GameObject* o) { return o && !o->isDestroying(); }

// Tells the game manager what the player sits in (spawns look past it), or
// that the player is on foot again.
void tellRide(GameObject* ride) {
  ScriptHelper* services = ScriptHelper::Instance();
  if (GameManager* gm = services ? services->game_manager.get() : nullptr) gm->SetRide(ride);
}
}  // namespace

// Before start has run the handle is empty, so the helper is looked up through the services.
SitdownHelper* Sitdown::helper() const {
  if (SitdownHelper* h = sitdown_helper.get()) return h;
  ScriptHelper* services = ScriptHelper::Instance();
  return services ? services->sitdown_helper.get() : nullptr;
}

void Sitdown::start() {
  ScriptHelper* services = ScriptHelper::Instance();
  SitdownHelper* h = services ? services->sitdown_helper.get() : nullptr;
  sitdown_helper.reset(h);
  player.reset(h ? h->player.get() : nullptr);
}

// The sideways offset turns with the seat, but the height is along the world's y: an unturned seat
// at (10, 0, 5) gives (11.5, 2, 5).
Vec3 Sitdown::standingPoint() const {
  const Transform& t = transform();
  return t.position() + t.right() * 1.5f + Vec3{0, 2, 0};
}

void Sitdown::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  SitdownHelper* h = helper();
  if (!h) return;
  h->ActiveButton(true);
  h->last_vehicle.reset(&gameObject());
}

void Sitdown::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  SitdownHelper* h = helper();
  // Sitting down switches the player's body off, which ends its overlaps
  // with every volume: that is not walking away, and the button stays to
  // stand up with.
  if (!h || h->sit) return;
  // Where volumes overlap, leaving the first seat after entering a second keeps the button, since
  // last_vehicle is then the second.
  if (h->last_vehicle.get() == &gameObject()) h->ActiveButton(false);
}

GameObject* Sitdown::playerObject() const {
  if (GameObject* p = player.get()) return p;
  // A seat taken in the frame it was spawned in has not had its first frame yet.
  SitdownHelper* h = helper();
  return h ? h->player.get() : nullptr;
}

void Sitdown::Sit() {
  sit = true;
  if (GameObject* p = playerObject()) p->setActive(false);
  tellRide(hitObjectOf(gameObject()));
  SitdownHelper* h = helper();
  if (seat_type == Type::Car) {
    if (CarCamera* rig = h ? h->car_camera.get() : nullptr) {
      rig->gameObject().setActive(true);
      rig->SetTarget(&gameObject());
    }
    if (CarEngineAudio* audio = car_audio.get()) audio->StartSound();
  } else if (GameObject* view = camera.get()) {
    view->setActive(true);
  }
}

void Sitdown::restorePlayer() {
  GameObject* p = playerObject();
  if (!alive(p)) return;
  // Moved before it is switched on, so the body does not come alive at the spot where it sat down.
  p->transform().setPosition(standingPoint());
  p->setActive(true);
}

void Sitdown::StandUp() {
  sit = false;
  restorePlayer();
  tellRide(nullptr);
  SitdownHelper* h = helper();
  if (seat_type == Type::Car) {
    if (CarCamera* rig = h ? h->car_camera.get() : nullptr) {
      rig->gameObject().setActive(false);
      rig->SetTarget(nullptr);
    }
    if (CarController* car = car_controller.get()) car->Move(0, 0, 0, 0);
    if (CarEngineAudio* audio = car_audio.get()) audio->StopSound();
  } else if (GameObject* view = camera.get()) {
    view->setActive(false);
  }
}

void Sitdown::onDisable() {
  SitdownHelper* h = helper();
  // The scene is ending: nothing is left to hand the player back to.
  if (!h || !alive(&h->gameObject())) {
    sit = false;
    return;
  }
  if (h->last_vehicle.get() == &gameObject()) h->ActiveButton(false);
  if (!sit) return;
  sit = false;
  restorePlayer();
  tellRide(nullptr);
  if (seat_type == Type::Car) {
    if (CarCamera* rig = h->car_camera.get(); rig && alive(&rig->gameObject())) {
      rig->gameObject().setActive(false);
      rig->SetTarget(nullptr);
    }
    if (CarEngineAudio* audio = car_audio.get()) audio->StopSound();
  } else if (GameObject* view = camera.get(); alive(view)) {
    view->setActive(false);
  }
  h->ActiveButton(false);
  h->seatLost(*this);
}

}  // namespace bw
