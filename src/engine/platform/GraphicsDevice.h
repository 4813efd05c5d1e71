#pragma once
// One SDL window with its GL context and the renderer that draws into it.
// The platform makes a visible (or offscreen) one; object pictures ask for
// whichever exists, and make a hidden offscreen one when none does, so that
// headless runs can still draw catalogue pictures.
#include <memory>
#include <string>

struct SDL_Window;

namespace bw {

class Renderer;

struct GraphicsDeviceDesc {
  bool gles = false;       // OpenGL ES 3.0 instead of GL 3.3 core
  bool offscreen = false;  // SDL's offscreen video driver (EGL + Mesa), no window on screen
  bool hidden = false;     // create the window hidden
  int width = 1280, height = 720;  // pixels
  std::string title = "Brasswick";
  bool vsync = true;
  bool fullscreen = false;
  bool resizable = true;
  std::string shaderFolder;  // empty: <assets>/shaders
};

class GraphicsDevice {
 public:
  // Null, with the reason logged, when the video driver, the window, the
  // context or the shaders fail.
  static std::shared_ptr<GraphicsDevice> create(const GraphicsDeviceDesc& desc);
  // The most recently made device that is still alive, or null.
  static GraphicsDevice* current();
  // current(), or else a hidden offscreen device made now and kept until
  // releaseShared() (or the end of the program). `gles` only matters when a
  // device has to be made. Null when none can be made (logged).
  static GraphicsDevice* acquire(bool gles);
  static void releaseShared();

  ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  SDL_Window* window() const { return window_; }
  Renderer& renderer() { return *renderer_; }
  void makeCurrent();
  // Drawable size in pixels.
  void drawableSize(int& width, int& height) const;
  // Shows the renderer's last frame in the window and swaps.
  void present();

 private:
  explicit GraphicsDevice(const GraphicsDeviceDesc& desc) : desc_(desc) {}
  bool open();

  GraphicsDeviceDesc desc_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool videoInit_ = false;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace bw
