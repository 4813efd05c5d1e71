/*
 * Shows the occupied car's speed as whole km/h, and an empty text on foot or in a chair.
 */
#include "vehicles/SpeedReadout.h"

#include <cmath>
#include <string>

#include "services/ScriptHelper.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/CarController.h"
#include "vehicles/Sitdown.h"
#include "vehicles/SitdownHelper.h"

namespace bw {

BW_REFLECT(SpeedReadout, Component, field("text", &SpeedReadout::text))

std::string SpeedReadout::reading(float forwardSpeed) {
  // NaN and infinity have no whole number to round to, so they get a placeholder before lround.
  if (!std::isfinite(forwardSpeed)) return "-- km/h";
  // Metres per second to km/h without the sign: reversing at -10 reads "36 km/h".
  const long kmh = std::lround(std::fabs(forwardSpeed) * 3.6f);
  return std::to_string(kmh) + " km/h";
}

void SpeedReadout::update() {
  Text* out = text.get();
  if (!out) return;
  ScriptHelper* services = ScriptHelper::Instance();
  SitdownHelper* seats = services ? services->sitdown_helper.get() : nullptr;
  const Sitdown* seat = seats && seats->sit ? seats->lastSitdown() : nullptr;
  const CarController* car = seat && seat->seat_type == Sitdown::Type::Car ? seat->car_controller.get() : nullptr;
  std::string shown = car ? reading(car->forwardSpeed()) : std::string();
  if (out->text != shown) out->text = std::move(shown);
}

}  // namespace bw
