#pragma once
// The desktop (and later Android) platform: the SDL window and GL context,
// device events fed to the engine's Input, and the renderer that draws each
// frame. Headless runs make no window; they render offscreen (SDL's offscreen
// video driver, EGL + Mesa) only when asked to, and otherwise touch no GL at all.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/app/Engine.h"

union SDL_Event;

namespace bw {

class GraphicsDevice;
class Renderer;

struct PlatformOptions {
  bool headless = false;
  bool gles = false;    // an OpenGL ES 3.0 context instead of GL 3.3 core
  bool render = true;   // headless only: render frames offscreen (a screenshot is wanted)
  int width = 1280;     // window or offscreen size, pixels
  int height = 720;
  std::string title = "Brasswick";
  bool vsync = true;
  bool fullscreen = false;
};

class Platform : public EngineSystem {
 public:
  // Opens the window (or the offscreen surface) and adds the platform to the
  // engine's systems. Null, with the reason logged, when SDL or GL fails.
  static std::unique_ptr<Platform> create(const PlatformOptions& options, Engine& engine);
  // Removes itself from the engine and closes the window.
  ~Platform() override;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Device events -> engine.input(); window close -> engine.requestQuit(0).
  // Applies the input's cursor lock and visibility to the window.
  void pollEvents() override;
  // One SDL event to the engine (pollEvents' work; tests feed made-up events).
  void handleEvent(const SDL_Event& event);
  // Empties the scene's draw lists, lets every system add to them
  // (addDrawLists), draws the scene with them and presents the frame.
  void render(Scene& scene) override;
  // PNG of the last rendered frame; false (logged) when nothing was rendered.
  bool screenshot(const std::string& path) override;
  // The system's browser, through SDL; headless runs open nothing.
  bool openUrl(const std::string& url) override;

  // False for a headless run that renders nothing.
  bool renders() const { return device_ != nullptr; }
  // Null when nothing is rendered.
  Renderer* renderer() const;
  void setFullscreen(bool on);
  // Drawable size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Platform(const PlatformOptions& options, Engine& engine);
  bool open();
  void applyCursorState();
  void applyTextInputState();
  int pointerIdFor(int64_t finger, bool allocate);
  void updateDrawableSize();

  PlatformOptions options_;
  Engine& engine_;
  std::shared_ptr<GraphicsDevice> device_;
  bool sdlEvents_ = false;   // SDL's event subsystem is ours to pump
  bool fullscreen_ = false;
  bool cursorLockedApplied_ = false, cursorVisibleApplied_ = true;
  bool textInputOn_ = false;
  bool mouseFingerDown_ = false;  // the left button, while the mouse acts as a finger
  int width_ = 0, height_ = 0;
  std::unordered_map<int64_t, int> fingerIds_;  // SDL finger -> pointer id 0, 1, ...
};

}  // namespace bw
