#pragma once
// The frame-rate readout: the smoothed frame time and frame rate, refreshed
// every `interval` seconds of game time, followed by the last physics step's
// time and the number of simulated bodies:
//   "16.7 ms (60 fps) · physics 2.1 ms · 340 bodies"
// While the game clock stands still (frame time 0) nothing changes: the text
// keeps its last refresh and the average keeps its value for the resume.
#include <string>

#include "engine/scene/Component.h"

namespace bw {

class Text;

class FpsDisplay : public Component {
  BW_COMPONENT(FpsDisplay)

 public:
  float interval = 0.5f;  // seconds of game time between refreshes; 0: every frame

  // "{0:0.0} ms ({1:0.} fps)" for a frame time in seconds: the milliseconds
  // to one decimal and the rate to a whole number, halves away from zero,
  // with a point for the decimal separator.
  static std::string frameText(float deltaTimeSeconds);
  // The physics part: " · physics 2.1 ms · 340 bodies".
  static std::string physicsText(double stepMilliseconds, int bodies);

  void awake() override;
  void update() override;

 private:
  Ref<Text> text;
  float timer = 0;      // game seconds since the last refresh
  float deltaTime = 0;  // smoothed frame time, seconds
};

}  // namespace bw
