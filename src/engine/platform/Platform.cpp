/*
 * Connects the engine to a window: SDL events become key, mouse and pointer events on Input, and
 * render() draws a scene through the graphics device. The options pick one of three set-ups: no
 * device at all, an offscreen device that reads no events, or a window with both. pollEvents()
 * drains the queue first and then applies the cursor and text-input states Input asks for. width_
 * and height_, the drawable size in pixels, are shared by event conversion, Input's screen size
 * and rendering.
 */
#include "engine/platform/Platform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "engine/log/Log.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/SdlKeys.h"
#include "engine/render/DrawLists.h"
#include "engine/render/Renderer.h"
#include "engine/time/FrameStats.h"

namespace bw {

// open() does the part that can fail, so a platform is registered only once it works. The engine
// gets a raw pointer while the caller owns the object; the destructor takes the pointer out again.
std::unique_ptr<Platform> Platform::create(const PlatformOptions& options, Engine& engine) {
  std::unique_ptr<Platform> p(new Platform(options, engine));
  if (!p->open()) return nullptr;
  engine.addSystem(p.get());
  return p;
}

Platform::Platform(const PlatformOptions& options, Engine& engine) : options_(options), engine_(engine) {
  // A requested 0 x -5 becomes 1 x 1, so the sizes passed on are at least one pixel.
  options_.width = std::max(1, options_.width);
  options_.height = std::max(1, options_.height);
}

bool Platform::open() {
  width_ = options_.width;
  height_ = options_.height;
  if (options_.headless && !options_.render) {
    // Nothing to draw and no devices to read: no SDL, no GL.
    engine_.input().setScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
    return true;
  }
  GraphicsDeviceDesc desc;
  desc.gles = options_.gles;
  desc.offscreen = options_.headless;
  desc.hidden = options_.headless;
  desc.width = options_.width;
  desc.height = options_.height;
  desc.title = options_.title;
  // A headless run ignores the options for vsync and full screen: there is no screen to wait for
  // or to fill.
  desc.vsync = options_.vsync && !options_.headless;
  desc.fullscreen = options_.fullscreen && !options_.headless;
  desc.resizable = !options_.headless;
  device_ = GraphicsDevice::create(desc);
  if (!device_) return false;
  fullscreen_ = desc.fullscreen;
  // Also tells the destructor whether there is mouse mode and text input to undo.
  sdlEvents_ = !options_.headless;
  // Text input runs only while a field has focus (see applyTextInputState).
  if (sdlEvents_) SDL_StopTextInput();
  updateDrawableSize();
  return true;
}

// Deregistering comes first, so the engine no longer holds a pointer to an object being torn down;
// SDL's input modes are reset while the device still exists.
Platform::~Platform() {
  engine_.removeSystem(this);
  if (sdlEvents_) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_StopTextInput();
  }
  device_.reset();
}

Renderer* Platform::renderer() const { return device_ ? &device_->renderer() : nullptr; }

void Platform::updateDrawableSize() {
  if (!device_) return;
  // Headless keeps the requested size. A real window is asked, since on a high-density display its
  // drawable can have more pixels than its window size says.
  if (options_.headless) {
    width_ = options_.width;
    height_ = options_.height;
  } else {
    device_->drawableSize(width_, height_);
  }
  engine_.input().setScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
}

void Platform::setFullscreen(bool on) {
  if (!device_ || options_.headless || on == fullscreen_) return;
  // fullscreen_ changes only after SDL has agreed, so after a failure the next toggle still starts
  // from the true state.
  if (SDL_SetWindowFullscreen(device_->window(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::warning(std::string("full screen: ") + SDL_GetError());
    return;
  }
  fullscreen_ = on;
  updateDrawableSize();
}

// Fingers get ids from 0 up, the mouse acts as pointer -1, and -2 means a finger not known here.
// With 0 and 2 held, a new finger gets 1.
int Platform::pointerIdFor(int64_t finger, bool allocate) {
  auto it = fingerIds_.find(finger);
  if (it != fingerIds_.end()) return it->second;
  if (!allocate) return -2;
  // The smallest id not held by another finger.
  int id = 0;
  while (std::any_of(fingerIds_.begin(), fingerIds_.end(), [&](const auto& held) { return held.second == id; })) ++id;
  fingerIds_[finger] = id;
  return id;
}

void Platform::applyCursorState() {
  Input& in = engine_.input();
  // Compared with what was last applied, so SDL is called only on a change.
  if (in.cursorLocked() != cursorLockedApplied_) {
    SDL_SetRelativeMouseMode(in.cursorLocked() ? SDL_TRUE : SDL_FALSE);
    cursorLockedApplied_ = in.cursorLocked();
    if (cursorLockedApplied_) {
      // Entering relative mode warps the pointer to the window's centre; that
      // jump (the travel made while the cursor was free) is no look input.
      SDL_PumpEvents();
      // The jump can sit in three places: SDL's queue, SDL's relative counter and the motion Input
      // has already queued. The pump brings it into the queue first, or it would arrive after the
      // flush.
      SDL_FlushEvent(SDL_MOUSEMOTION);
      SDL_GetRelativeMouseState(nullptr, nullptr);
      in.dropQueuedMouseMotion();
    }
  }
  if (in.cursorVisible() != cursorVisibleApplied_) {
    SDL_ShowCursor(in.cursorVisible() ? SDL_ENABLE : SDL_DISABLE);
    cursorVisibleApplied_ = in.cursorVisible();
  }
}

void Platform::pollEvents() {
  if (!sdlEvents_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(e);
  applyCursorState();
  applyTextInputState();
}

void Platform::applyTextInputState() {
  bool wanted = engine_.input().textInputWanted();
  if (wanted == textInputOn_) return;
  textInputOn_ = wanted;
  if (wanted)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void Platform::handleEvent(const SDL_Event& e) {
  Input& in = engine_.input();
  int windowW = width_, windowH = height_;
  if (device_ && device_->window()) SDL_GetWindowSize(device_->window(), &windowW, &windowH);
  // Window coordinates (top left) to drawable pixels (bottom left).
  const float sx = windowW > 0 ? static_cast<float>(width_) / windowW : 1.0f;
  // For a 1280 x 720 window with a 2560 x 1440 drawable both scales are 2: window y 0 becomes
  // 1439, the top row, and y 719 becomes 1.
  const float sy = windowH > 0 ? static_cast<float>(height_) / windowH : 1.0f;
  auto toScreen = [&](float x, float y) { return Vec2{x * sx, height_ - 1 - y * sy}; };

  switch (e.type) {
    case SDL_QUIT:
      engine_.requestQuit(0);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      if (down && e.key.repeat) {
        // The keyboard's repeat (or presses so fast that SDL takes them for
        // it) deletes in a text field; it is no new press for the game.
        in.keyRepeatEvent(keyFromScancode(e.key.keysym.scancode));
        break;
      }
      if (down && (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                   (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))))
        setFullscreen(!fullscreen_);
      // The full-screen shortcuts are not swallowed: their keys go on to Input like others that
      // keyFromScancode knows.
      Key k = keyFromScancode(e.key.keysym.scancode);
      if (k != Key::Unknown) in.keyEvent(k, down);
      break;
    }
    case SDL_TEXTINPUT:
      in.textEvent(e.text.text);
      break;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers come as touches
      // A difference needs only the scale and the sign flip, not the height offset that toScreen
      // adds.
      in.mouseMotion({e.motion.xrel * sx, -e.motion.yrel * sy});
      Vec2 p = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      in.mouseMoveTo(p);
      if (mouseFingerDown_) in.pointerEvent({-1, PointerPhase::Move, p});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                   : e.button.button == SDL_BUTTON_RIGHT ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : -1;
      // Side buttons and the like have no number here and are dropped.
      if (button < 0) break;
      Vec2 p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      in.mouseMoveTo(p);
      in.mouseButtonEvent(button, down);
      if (button == 0) {
        // mouseFingerDown_ records that a Down was sent. The Up therefore follows even if
        // mouseAsPointer() is switched off during the press, and no Up goes out without its Down.
        if (down && in.mouseAsPointer() && !mouseFingerDown_) {
          mouseFingerDown_ = true;
          in.pointerEvent({-1, PointerPhase::Down, p});
        } else if (!down && mouseFingerDown_) {
          mouseFingerDown_ = false;
          in.pointerEvent({-1, PointerPhase::Up, p});
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float notches = static_cast<float>(e.wheel.y);
      // With flipped scrolling SDL reports the opposite sign; negating it gives one direction for
      // both settings.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches != 0) in.wheelEvent(notches);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse, already handled
      Vec2 p = toScreen(e.tfinger.x * windowW, e.tfinger.y * windowH);  // x, y are 0..1 of the window
      if (e.type == SDL_FINGERDOWN) {
        in.pointerEvent({pointerIdFor(e.tfinger.fingerId, true), PointerPhase::Down, p});
      } else {
        int id = pointerIdFor(e.tfinger.fingerId, false);
        if (id < -1) break;  // a finger that went down before we looked
        bool up = e.type == SDL_FINGERUP;
        in.pointerEvent({id, up ? PointerPhase::Up : PointerPhase::Move, p});
        // The id is freed only after its Up has gone out, so the next finger down may take it
        // again.
        if (up) fingerIds_.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        updateDrawableSize();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while away would otherwise stay held.
        in.releaseAll();
        // Ends the mouse's pointer press at its last known position; clearing the flag keeps a
        // late button release from sending a second Up.
        if (mouseFingerDown_) {
          mouseFingerDown_ = false;
          in.pointerEvent({-1, PointerPhase::Up, in.mousePosition()});
        }
      }
      break;
    default:
      break;
  }
}

void Platform::render(Scene& scene) {
  if (!device_) return;
  // This frame's overlay and particles, handed over by every system.
  SceneDrawLists& lists = scene.extension<SceneDrawLists>();
  // The lists stay with the scene between frames, so without this the previous frame's items would
  // be drawn again.
  lists.clear();
  // Loops over a copy, so a change to the engine's list during these calls cannot invalidate the
  // iteration.
  for (EngineSystem* s : std::vector<EngineSystem*>(engine_.systems())) s->addDrawLists(scene, lists);
  // GL calls go to whichever context is current, and more than one device can exist.
  device_->makeCurrent();
  device_->renderer().renderFrame(scene, width_, height_, engine_.qualityLevel());
  if (FrameStats* stats = engine_.frameStats()) {
    // Only while timing frames: waiting here keeps the GPU's work out of the swap.
    stats->lap(FramePhase::RenderSubmit);
    device_->renderer().finish();
    stats->lap(FramePhase::GpuWait);
  }
  // Without a window to show it in, the frame stays in the renderer, where screenshot() reads it.
  if (!options_.headless) device_->present();
  if (FrameStats* stats = engine_.frameStats()) stats->lap(FramePhase::Swap);
}

bool Platform::openUrl(const std::string& url) {
  if (options_.headless) return false;
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::warning("could not open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

bool Platform::screenshot(const std::string& path) {
  if (!device_) {
    Log::warning("screenshot " + path + ": this run renders nothing");
    return false;
  }
  device_->makeCurrent();
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  // The size comes with the frame and not from width_ and height_, which a resize may have changed
  // since it was drawn.
  if (!device_->renderer().readFrame(pixels, w, h)) {
    Log::warning("screenshot " + path + ": no frame has been rendered yet");
    return false;
  }
  if (!writePng(path, w, h, pixels.data())) return false;
  Log::info("screenshot written: " + path);
  return true;
}

}  // namespace bw
