#pragma once
// The settings the engine itself applies: the graphics quality and the
// gamepad sticks' dead zone, and the level the engine measured on the first
// run (kept, never shown on a panel).
#include "engine/prefs/Setting.h"

namespace bw::settings {

// The quality level the player chose (0 "Very Low" … 5 "Ultra"); the
// defaults button picks 4. Absent, the engine uses the measured level.
extern const Setting& quality;
// The level the first frames held 30 fps at, for the next starts.
extern const Setting& measuredQuality;
// The sticks' dead zone in percent of their travel.
extern const Setting& deadZone;

}  // namespace bw::settings
