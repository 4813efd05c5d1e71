#pragma once
// What the parameter panel gives the next rope, axis, ball socket, slider,
// winch or elastic the tool gun ties, and what each such constraint keeps
// of it. One record serves every kind; each kind reads the fields it has a
// use for (ConstraintSettings::forKind says which) and the panel shows only those.
#include <string>

#include "engine/scene/Component.h"

namespace bw {

// The kinds of constraint, by the number saves and dumps know them by.
enum class ConstraintKind : int { Rope = 0, Axis = 1, BallSocket = 2, Slider = 3, Winch = 4, Elastic = 5 };
BW_ENUM_RANGE(ConstraintKind, Rope, Elastic);

struct ConstraintSettings {
  BW_RECORD(ConstraintSettings)
  // Rope: the longest the rope lets the two points be, metres; 0 takes the
  // distance between the two points when it is tied (as does a length
  // shorter than that). Winch: the length it starts at, the same way.
  float length = 0;
  float width = 0.03f;  // m: the drawn line's thickness (rope, winch, elastic)
  // Axis motor: the most torque it turns with, N·m; 0 leaves the axis free
  // and its keys do nothing.
  float torque = 0;
  // Slider piston: the most force it drives with, N; 0 leaves it free.
  float force = 0;
  // Axis motor, degrees per second; slider piston and winch, metres per second.
  float speed = 90;
  int forward_button = 3;  // motor forward, piston out, winch in (shorter)
  int back_button = 4;     // motor back, piston in, winch out (longer)
  // Axis: degrees the second end turns (right-handed about the axis) from
  // the pose it was tied in; slider: metres the two points move apart along
  // its line from that pose. Both 0: no limits (a slider's piston then
  // drives without a stop).
  float min_limit = 0;
  float max_limit = 0;
  // Ball socket: the widest swing from the pose it was tied in and the most
  // twist about its line, degrees; 0: free.
  float cone = 0;
  float twist = 0;
  // Elastic: N/m and N·s/m.
  float stiffness = 500;
  float damping = 20;
  // Newtons; 0: it never breaks.
  float break_force = 0;

  // The panel's defaults for each kind of tool.
  static ConstraintSettings forKind(ConstraintKind kind);
  // Whether `kind` keys anything: an axis with a motor, a slider with a
  // piston, a winch.
  bool keyed(ConstraintKind kind) const;
};

// The kind's name as the game writes it ("Rope", "Axis", "BallSocket"...).
const char* constraintKindName(ConstraintKind kind);

}  // namespace bw
