#pragma once
// F12 keeps a picture of the game: what the camera sees, without the HUD,
// as a PNG in the player's pictures folder, named by the date and time
// ("Brasswick 2026-12-23 20-15-04.png"). A short note on screen says where it
// went, or that it failed (the reason is logged).
#include <string>

#include "engine/scene/Component.h"

namespace bw {

class Text;

class ScreenshotKey : public Component {
  BW_COMPONENT(ScreenshotKey)

 public:
  // ---- set in the scene ----
  Ref<Text> note;           // shown for `note_seconds` after each picture
  float note_seconds = 3;   // real time: the note also fades while paused

  // Writes the picture now; its path, or empty when it failed.
  std::string TakeScreenshot();

  void awake() override;
  void update() override;

 private:
  void showNote(const std::string& text);
  float noteLeft_ = 0;
};

// "Brasswick YYYY-MM-DD HH-MM-SS.png" in `folder`, with " (2)", " (3)" … added
// when a picture of that second is already there.
std::string screenshotPath(const std::string& folder, const std::string& stamp);

}  // namespace bw
