#pragma once
// Keyboard, mouse and touch state of the current frame, fed by the platform
// (SDL) and by the automation script through the same calls.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vec2.h"

namespace bw {

enum class Key {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Escape, Return, Tab, Backspace, Delete,
  LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Minus, Equals, Home, End, PageUp, PageDown,
  Count
};

// "A", "Space", "Escape", "Alpha3" (also "3"), "LeftArrow" (also "Left"), ...
Key keyFromName(std::string_view name);
const char* keyName(Key key);

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };
enum class PointerPhase { Down, Move, Up };

// One touch or the mouse acting as a finger. Positions in screen pixels,
// origin at the bottom left.
struct PointerEvent {
  int id = 0;  // -1 is the mouse
  PointerPhase phase = PointerPhase::Down;
  Vec2 position;
};

class Input {
 public:
  static constexpr float kAxisSensitivity = 3.0f;  // units per second toward the raw value
  static constexpr float kMouseAxisScale = 0.1f;   // axis units per pixel

  // ---- queries ----
  // While a text field has focus (textInputWanted) the keyboard belongs to
  // it: these see no key but Escape, and the movement axes read 0. The field
  // itself reads the keys through the unfiltered queries below.
  bool getKey(Key key) const { return reachesGame(key) && held_[idx(key)]; }
  bool getKeyDown(Key key) const { return reachesGame(key) && down_[idx(key)]; }
  bool getKeyUp(Key key) const { return reachesGame(key) && up_[idx(key)]; }
  bool getKeyUnfiltered(Key key) const { return held_[idx(key)]; }
  bool getKeyDownUnfiltered(Key key) const { return down_[idx(key)]; }
  bool getKeyUpUnfiltered(Key key) const { return up_[idx(key)]; }
  bool getMouseButton(int button) const { return button >= 0 && button < 3 && mouseHeld_[button]; }
  bool getMouseButtonDown(int button) const { return button >= 0 && button < 3 && mouseDown_[button]; }
  bool getMouseButtonUp(int button) const { return button >= 0 && button < 3 && mouseUp_[button]; }
  Vec2 mousePosition() const { return mousePosition_; }
  Vec2 mouseDelta() const { return mouseDelta_; }  // pixels this frame, y up
  float wheelDelta() const { return wheel_; }      // notches this frame, up positive

  // "Horizontal", "Vertical" (smoothed), "Mouse X", "Mouse Y"; 0 for unknown names.
  float getAxis(std::string_view name) const;
  float getAxisRaw(std::string_view name) const;
  // "Jump" (Space).
  bool getButton(std::string_view name) const;
  bool getButtonDown(std::string_view name) const;
  bool getButtonUp(std::string_view name) const;

  bool cursorLocked() const { return cursorLocked_; }
  // Locking drops the mouse movement, buttons and wheel of the frame that
  // locks (they were made for the free cursor: a click on a menu's close
  // button must not also fire) and of the next frame's events.
  void setCursorLocked(bool locked);
  // The platform calls this once it has entered relative mouse mode: the
  // motion queued so far (the warp to the window's centre) is dropped.
  void dropQueuedMouseMotion() { queuedMouseDelta_ = {}; }
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }

  // Pointer events of this frame, in arrival order.
  const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
  // Text typed this frame (UTF-8).
  const std::string& textInput() const { return text_; }
  // Whether a text field wants typing; the platform then starts text input
  // (and, on touch screens, shows the on-screen keyboard).
  bool textInputWanted() const { return textInputWanted_; }
  void setTextInputWanted(bool wanted) { textInputWanted_ = wanted; }
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 size) { screenSize_ = size; }
  // Whether the mouse also acts as touch pointer -1 (on by default; the UI reads it).
  bool mouseAsPointer() const { return mouseAsPointer_; }
  void setMouseAsPointer(bool on) { mouseAsPointer_ = on; }

  // ---- feeding: events between frames; beginFrame applies them ----
  void keyEvent(Key key, bool down);
  void mouseButtonEvent(int button, bool down);
  void mouseMotion(Vec2 delta);
  void mouseMoveTo(Vec2 position);
  void wheelEvent(float notches);
  void pointerEvent(const PointerEvent& e);
  void textEvent(std::string_view utf8);
  // Drops held keys and buttons (focus lost, scene change).
  void releaseAll();

  // Engine side: turns the queued events into this frame's state and moves
  // the smoothed axes by `dt` unscaled seconds.
  void beginFrame(float dt);

 private:
  static size_t idx(Key k) { return static_cast<size_t>(k); }
  struct QueuedKey {
    Key key;
    bool down;
  };
  struct QueuedButton {
    int button;
    bool down;
  };
  float rawAxis(int axis) const;
  bool reachesGame(Key k) const { return !textInputWanted_ || k == Key::Escape; }
  void dropMouseOfThisFrame();

  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  std::array<bool, kKeys> held_{}, down_{}, up_{};
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  std::vector<QueuedKey> queuedKeys_;
  std::vector<QueuedButton> queuedButtons_;
  std::vector<PointerEvent> queuedPointers_, pointerEvents_;
  std::string queuedText_, text_;
  Vec2 queuedMouseDelta_, mouseDelta_, mousePosition_;
  float queuedWheel_ = 0, wheel_ = 0;
  float smoothed_[2] = {0, 0};  // Horizontal, Vertical
  bool cursorLocked_ = false, cursorVisible_ = true, mouseAsPointer_ = true, textInputWanted_ = false;
  bool dropMouseNextFrame_ = false;  // the cursor was locked this frame
  Vec2 screenSize_{1280, 720};
};

}  // namespace bw
