/*
 * Opens an SDL window, its GL context and a Renderer, and lists the live devices so that other
 * code can find the newest. create() runs open(), whose steps each depend on the one before, and a
 * device joins the list only once all have succeeded. The destructor undoes however many steps
 * were reached, so a failed open() needs no cleanup of its own. acquire() reuses the newest device
 * or makes a small hidden one held by a shared pointer.
 */
#include "engine/platform/GraphicsDevice.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/core/AssetDir.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"

namespace bw {

namespace {
// Live devices, newest last; the newest is the current one.
std::vector<GraphicsDevice*>& liveDevices() {
  static std::vector<GraphicsDevice*> devices;
  return devices;
}
std::shared_ptr<GraphicsDevice>& sharedDevice() {
  static std::shared_ptr<GraphicsDevice> device;
  return device;
}

std::string defaultShaderFolder() {
  // A running engine's configured asset folder wins; with no engine, or an empty setting, the
  // default asset folder is used.
  if (Engine* e = Engine::currentOrNull(); e && !e->config().assetDir.empty()) return e->config().assetDir + "/shaders";
  return defaultAssetDir() + "/shaders";
}
}  // namespace

std::shared_ptr<GraphicsDevice> GraphicsDevice::create(const GraphicsDeviceDesc& desc) {
  std::shared_ptr<GraphicsDevice> device(new GraphicsDevice(desc));
  // Returning null drops the last reference, and the destructor then releases whatever open() had
  // managed to create.
  if (!device->open()) return nullptr;
  return device;
}

GraphicsDevice* GraphicsDevice::current() { return liveDevices().empty() ? nullptr : liveDevices().back(); }

GraphicsDevice* GraphicsDevice::acquire(bool gles) {
  if (GraphicsDevice* device = current()) {
    device->makeCurrent();
    return device;
  }
  GraphicsDeviceDesc desc;
  desc.gles = gles;
  desc.offscreen = true;
  desc.hidden = true;
  desc.width = 64;
  desc.height = 64;
  desc.vsync = false;
  desc.resizable = false;
  // A failed create() leaves the shared pointer null, so the next acquire() tries again.
  sharedDevice() = create(desc);
  return sharedDevice().get();
}

void GraphicsDevice::releaseShared() { sharedDevice().reset(); }

bool GraphicsDevice::open() {
  // SDL picks its video driver when video first starts, so the hint is set only then; if video is
  // already running, its driver is kept.
  const bool chooseDriver = desc_.offscreen && !SDL_WasInit(SDL_INIT_VIDEO);
  if (chooseDriver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
  // The hint is process-wide, so it is reset at once to keep it from steering a later start of
  // video.
  if (chooseDriver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (failed != 0) {
    Log::error(std::string("video: SDL could not start: ") + SDL_GetError());
    return false;
  }
  // SDL counts subsystem starts, so this flag makes the destructor give back exactly the one taken
  // here.
  videoInit_ = true;

  // These attributes are global to SDL and must be in place before the window is created; the
  // reset clears what an earlier device asked for.
  SDL_GL_ResetAttributes();
  if (desc_.gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own targets
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (desc_.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (desc_.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (desc_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(desc_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, desc_.width), std::max(1, desc_.height), flags);
  if (!window_) {
    Log::error(std::string("video: no window: ") + SDL_GetError());
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    Log::error(std::string("video: no ") + (desc_.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
               " context: " + SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (!desc_.offscreen) {
    // Adaptive sync when the driver has it, else plain v-sync.
    if (!desc_.vsync || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(desc_.vsync ? 1 : 0);
  }
  Log::info(std::string("video: ") + SDL_GetCurrentVideoDriver() + ", " +
            reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  renderer_ = std::make_unique<Renderer>(desc_.gles, desc_.shaderFolder.empty() ? defaultShaderFolder()
                                                                                  : desc_.shaderFolder);
  if (!renderer_->ok()) {
    Log::error("video: the renderer could not start");
    return false;
  }
  // Being last makes this device the one current() returns.
  liveDevices().push_back(this);
  return true;
}

GraphicsDevice::~GraphicsDevice() {
  auto& live = liveDevices();
  // Leaving the list first keeps current() below from returning the device being destroyed; after
  // a failed open() there is nothing to remove.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (context_) {
    // GL objects are deleted in whichever context is current, so this one must be bound while the
    // renderer goes, even if another device was in use.
    SDL_GL_MakeCurrent(window_, context_);
    renderer_.reset();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Destruction leaves no context bound, so the newest remaining device gets its own back.
  if (GraphicsDevice* other = current()) other->makeCurrent();
}

void GraphicsDevice::makeCurrent() {
  if (window_ && context_ && SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void GraphicsDevice::drawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(window_, &width, &height);
  // If no drawable size is reported, the window's size stands in.
  if (width <= 0 || height <= 0) SDL_GetWindowSize(window_, &width, &height);
}

void GraphicsDevice::present() {
  int w = 0, h = 0;
  drawableSize(w, h);
  renderer_->presentTo(w, h);
  SDL_GL_SwapWindow(window_);
}

}  // namespace bw
