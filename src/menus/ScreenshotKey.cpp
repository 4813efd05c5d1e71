/*
 * Takes a picture of the scene on F12, writes it as a PNG into the user's pictures folder and
 * shows a short note of the outcome. TakeScreenshot() returns the path, or an empty string on
 * failure. showNote() starts a countdown that update() runs down before hiding the label again.
 */
#include "menus/ScreenshotKey.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/ObjectPicture.h"
#include "engine/platform/UserFolders.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "settings/Language.h"

namespace bw {

BW_REFLECT(ScreenshotKey, Component, field("note", &ScreenshotKey::note),
           field("note_seconds", &ScreenshotKey::note_seconds))

namespace fs = std::filesystem;

// The stamp is exact to the second, so two pictures may ask for one name: the second gets " (2)"
// before the extension, the next " (3)". The error code keeps a failed lookup from throwing; it
// then counts as a free name.
std::string screenshotPath(const std::string& folder, const std::string& stamp) {
  const std::string base = (fs::path(folder) / ("Brasswick " + stamp)).string();
  std::string path = base + ".png";
  std::error_code ec;
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n) path = base + " (" + std::to_string(n) + ").png";
  return path;
}

namespace {

std::string localStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Hyphens stand in the time because colons are not allowed in file names on some systems. The
  // text is 19 characters long and fits the buffer with its end mark.
  std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
  return text;
}

}  // namespace

void ScreenshotKey::awake() {
  if (Text* text = note.get()) text->gameObject().setActive(false);
}

void ScreenshotKey::update() {
  if (Engine::current().input().getKeyDown(Key::F12)) TakeScreenshot();
  // Zero or less means that no note is counting down.
  if (noteLeft_ <= 0) return;
  const Time* clock = gameObject().scene().clock();
  // Unscaled time lets the note run out even while the game's clock is slowed or stopped.
  noteLeft_ -= clock ? clock->unscaledDeltaTime() : 0;
  if (noteLeft_ <= 0)
    if (Text* text = note.get()) text->gameObject().setActive(false);
}

std::string ScreenshotKey::TakeScreenshot() {
  const std::string folder = userPicturesFolder();
  if (folder.empty()) {
    Log::warning("screenshot not taken: no home folder to find the pictures folder in");
    showNote(translate("Screenshot failed"));
    return "";
  }
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(folder, ec);
  if (ec) {
    Log::warning("screenshot not taken: cannot make " + folder + ": " + ec.message());
    showNote(translate("Screenshot failed"));
    return "";
  }
  const Vec2 size = Engine::current().input().screenSize();
  Texture pixels("screenshot", 0, 0);
  if (!renderScenePicture(gameObject().scene(), static_cast<int>(size.x), static_cast<int>(size.y), pixels)) {
    showNote(translate("Screenshot failed"));  // the reason is logged
    return "";
  }
  const std::string path = screenshotPath(folder, localStamp());
  // The size is read back from the texture, so it matches the pixels actually drawn.
  if (!writePng(path, pixels.width(), pixels.height(), pixels.pixels().data())) {
    showNote(translate("Screenshot failed"));
    return "";
  }
  Log::info("screenshot written: " + path);
  showNote(translate("Screenshot saved: ") + fs::path(path).filename().string());
  return path;
}

// A new note replaces the text of one still showing and gets the full time again.
void ScreenshotKey::showNote(const std::string& text) {
  Text* label = note.get();
  if (!label) return;
  label->text = text;
  label->gameObject().setActive(true);
  noteLeft_ = note_seconds;
}

}  // namespace bw
