#include "vehicles/SeatPanel.h"

#include <cmath>

#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "settings/Language.h"
#include "vehicles/Sitdown.h"
#include "vehicles/SitdownHelper.h"

namespace bw {

BW_REFLECT(SeatPanel, Component, field("hints", &SeatPanel::hints), field("car_hints", &SeatPanel::car_hints),
           field("chair_hints", &SeatPanel::chair_hints), field("right_button", &SeatPanel::right_button),
           field("tip_time", &SeatPanel::tip_time), field("tip_angle", &SeatPanel::tip_angle),
           readonly("tipped_for", &SeatPanel::tippedFor), op("RightCar", &SeatPanel::RightCar))

namespace {
// Righted, the car is set down this high above where it lay, metres: on its
// side or roof its body reaches below where its wheels will stand.
constexpr float kRightingLift = 1.0f;
}  // namespace

Sitdown* SeatPanel::seat() const {
  ScriptHelper* services = ScriptHelper::Instance();
  SitdownHelper* seats = services ? services->sitdown_helper.get() : nullptr;
  return seats && seats->sit ? seats->lastSitdown() : nullptr;
}

Rigidbody* SeatPanel::carBody() const {
  Sitdown* s = seat();
  if (!s || s->seat_type != Sitdown::Type::Car) return nullptr;
  // The car's own body, or its group's once welded to something.
  GameObject* carrier = hitObjectOf(s->gameObject());
  return carrier ? carrier->getComponent<Rigidbody>() : nullptr;
}

void SeatPanel::update() {
  const Sitdown* s = seat();
  if (Text* out = hints.get(); out && s) {
    std::string shown = translate(s->seat_type == Sitdown::Type::Car ? car_hints : chair_hints);
    if (out->text != shown) out->text = std::move(shown);
  }

  Rigidbody* body = carBody();
  // The seat turns with the car, also when the car's body is a weld group's.
  const float lean = body ? Vec3::angle(s->transform().up(), Vec3::up()) : 0.0f;
  if (body && lean > tip_angle)
    tippedFor_ += Engine::current().time().deltaTime();
  else
    tippedFor_ = 0;
  if (GameObject* button = right_button.get()) {
    const bool offer = body && tippedFor_ >= tip_time;
    if (button->activeSelf() != offer) button->setActive(offer);
  }
}

void SeatPanel::onDisable() {
  // Paused or back on foot: the wait starts again on return.
  tippedFor_ = 0;
}

Quat SeatPanel::uprightOf(const Quat& tipped) {
  Vec3 heading = tipped * Vec3::forward();
  heading.y = 0;
  if (heading.sqrLength() < 1e-4f) {
    // On its nose or tail: its roof faces the way it was going, or came from.
    const Vec3 forward = tipped * Vec3::forward();
    heading = tipped * Vec3::up() * (forward.y < 0 ? 1.0f : -1.0f);
    heading.y = 0;
  }
  if (heading.sqrLength() < 1e-8f) return Quat::identity();
  return Quat::lookRotation(heading.normalized(), Vec3::up());
}

void SeatPanel::RightCar() {
  Rigidbody* body = carBody();
  if (!body) return;
  const Transform& seatPose = seat()->transform();
  if (Vec3::angle(seatPose.up(), Vec3::up()) <= tip_angle) return;
  Transform& car = body->transform();
  const Vec3 at = car.position() + Vec3{0, kRightingLift, 0};
  Log::info("car: \"" + body->gameObject().name() + "\" righted");
  // The turn that stands the seat (and so the car) upright, given to the
  // whole body it belongs to.
  const Quat turn = uprightOf(seatPose.rotation()) * seatPose.rotation().inverse();
  body->setRotation((turn * car.rotation()).normalized());
  body->setPosition(at);
  body->setVelocity({});
  body->setAngularVelocity({});
  body->wakeUp();
  tippedFor_ = 0;
  if (GameObject* button = right_button.get()) button->setActive(false);
}

}  // namespace bw
