/*
 * Builds the starting record for a constraint kind, tells from a record whether that kind answers
 * to buttons, and gives the kind's name. forKind and keyed work as a pair: the torque or force
 * that forKind fills in is what makes keyed true for a fresh axis or slider. Nothing here keeps
 * state.
 */
#include "contraptions/ConstraintSettings.h"

namespace bw {

BW_REFLECT_RECORD(ConstraintSettings, field("length", &ConstraintSettings::length),
                  field("width", &ConstraintSettings::width), field("torque", &ConstraintSettings::torque),
                  field("force", &ConstraintSettings::force), field("speed", &ConstraintSettings::speed),
                  field("forward_button", &ConstraintSettings::forward_button),
                  field("back_button", &ConstraintSettings::back_button),
                  field("min_limit", &ConstraintSettings::min_limit), field("max_limit", &ConstraintSettings::max_limit),
                  field("cone", &ConstraintSettings::cone), field("twist", &ConstraintSettings::twist),
                  field("stiffness", &ConstraintSettings::stiffness), field("damping", &ConstraintSettings::damping),
                  field("break_force", &ConstraintSettings::break_force))

ConstraintSettings ConstraintSettings::forKind(ConstraintKind kind) {
  // Starts from the member defaults, so a case sets only what differs: a ball socket still carries
  // speed 90 and buttons 3 and 4.
  ConstraintSettings s;
  switch (kind) {
    case ConstraintKind::Axis:
      s.torque = 500;
      s.speed = 90;
      break;
    case ConstraintKind::Slider:
      s.force = 5000;
      s.speed = 1;
      s.min_limit = 0;
      s.max_limit = 1;
      // Each motorised kind starts on its own pair, the axis keeping 3 and 4, so new constraints
      // of different kinds don't move on one press.
      s.forward_button = 5;
      s.back_button = 6;
      break;
    case ConstraintKind::Winch:
      s.speed = 0.5f;
      s.forward_button = 7;
      s.back_button = 8;
      break;
    case ConstraintKind::Elastic:
      s.width = 0.05f;
      break;
    case ConstraintKind::Rope:
    case ConstraintKind::BallSocket:
      break;
  }
  return s;
}

bool ConstraintSettings::keyed(ConstraintKind kind) const {
  switch (kind) {
    // A fresh axis has torque 500 and is keyed; at 0 it is not.
    case ConstraintKind::Axis: return torque > 0;
    case ConstraintKind::Slider: return force > 0;
    case ConstraintKind::Winch: return true;
    default: return false;
  }
}

const char* constraintKindName(ConstraintKind kind) {
  switch (kind) {
    case ConstraintKind::Rope: return "Rope";
    case ConstraintKind::Axis: return "Axis";
    case ConstraintKind::BallSocket: return "BallSocket";
    case ConstraintKind::Slider: return "Slider";
    case ConstraintKind::Winch: return "Winch";
    case ConstraintKind::Elastic: return "Elastic";
  }
  // Reached only by a number outside the enum, such as one cast from an int.
  return "Constraint";
}

}  // namespace bw
