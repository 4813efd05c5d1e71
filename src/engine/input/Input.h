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

// A gamepad in the common layout (SDL's game controller): A at the bottom of
// the four face buttons, the D-pad, two shoulders, two sticks, two triggers.
enum class PadButton {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Count
};
// Sticks -1..1 with x right and y up; triggers 0..1.
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// "a", "leftshoulder", "dpup", ... (SDL's names); Count when unknown.
PadButton padButtonFromName(std::string_view name);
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

  // ---- keys a body keeps for itself ----
  // While a key is reserved it reaches only the holder of the reservation:
  // the queries above report it to no one else, so the map's own key readers
  // (Z takes back, X turns gravity, the digits press the keypad) stay quiet
  // while a body that uses the same keys for its own moves is played. The
  // holder reads its keys with its token. Tokens start at 1; releasing an
  // unknown token does nothing.
  int reserveKeys(const std::vector<Key>& keys);
  void releaseKeys(int token);
  bool reserved(Key key) const { return reservedBy_[idx(key)] > 0; }
  bool getKey(Key key, int token) const { return holds(token, key) && typingAllows(key) && held_[idx(key)]; }
  bool getKeyDown(Key key, int token) const { return holds(token, key) && typingAllows(key) && down_[idx(key)]; }
  bool getKeyUnfiltered(Key key) const { return held_[idx(key)]; }
  bool getKeyDownUnfiltered(Key key) const { return down_[idx(key)]; }
  bool getMouseButton(int button) const { return button >= 0 && button < 3 && mouseHeld_[button]; }
  bool getMouseButtonDown(int button) const { return button >= 0 && button < 3 && mouseDown_[button]; }
  bool getMouseButtonUp(int button) const { return button >= 0 && button < 3 && mouseUp_[button]; }
  Vec2 mousePosition() const { return mousePosition_; }
  Vec2 mouseDelta() const { return mouseDelta_; }  // pixels this frame, y up
  float wheelDelta() const { return wheel_; }      // notches this frame, up positive

  // "Horizontal", "Vertical" (smoothed), "Mouse X", "Mouse Y"; 0 for unknown
  // names. A gamepad's left stick adds to the first two, its right stick to
  // the mouse's (as a mouse moving up to kPadLookPixelsPerSecond).
  float getAxis(std::string_view name) const;
  float getAxisRaw(std::string_view name) const;
  // "Jump" (Space).
  bool getButton(std::string_view name) const;
  bool getButtonDown(std::string_view name) const;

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
  // This frame's typing for a text field, in the order it came: text,
  // every press of Backspace (two in one frame are two), Ctrl+A.
  struct TextEdit {
    enum class Kind { Text, Backspace, SelectAll };
    Kind kind = Kind::Text;
    std::string text;     // Kind::Text only
    bool repeat = false;  // Kind::Backspace: the keyboard's own repeat of a held key
  };
  const std::vector<TextEdit>& textEdits() const { return edits_; }
  // Whether a text field wants typing; the platform then starts text input
  // (and, on touch screens, shows the on-screen keyboard).
  bool textInputWanted() const { return textInputWanted_; }
  void setTextInputWanted(bool wanted) { textInputWanted_ = wanted; }
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 size) { screenSize_ = size; }
  // Whether the mouse also acts as touch pointer -1 (on by default; the UI reads it).
  bool mouseAsPointer() const { return mouseAsPointer_; }
  void setMouseAsPointer(bool on) { mouseAsPointer_ = on; }

  // ---- the gamepad ----
  // Its buttons and triggers stand for the desktop's keys and mouse buttons,
  // so everything the keyboard drives, a pad drives too (held while either
  // holds): A Space (jump), B F (fly), X E (sit), Y R (rotate the held
  // object), Back Z (take back), Start Escape (pause), the left stick's click
  // G (ragdoll); the right trigger the left mouse button (fire), the left
  // trigger the right one (freeze). A shoulder tapped alone is Y (switch the
  // weapon) on the left and Q (the tool menu) on the right; held, it turns the
  // D-pad into numbered keys: left shoulder up/right/down/left 1-4, right
  // shoulder 5-8, both up 9 and down 0.
  static constexpr float kPadLookPixelsPerSecond = 1200.0f;
  static Key padKeyOf(PadButton button);
  bool padConnected() const { return padConnected_; }
  // Stick travel below this fraction reads 0; the rest is rescaled to 0..1.
  float padDeadZone() const { return padDeadZone_; }
  void setPadDeadZone(float fraction);

  // ---- feeding: events between frames; beginFrame applies them ----
  void keyEvent(Key key, bool down);
  // The keyboard repeated a held key (the platform's auto-repeat): no change
  // of the key's state, one more Backspace for a text field.
  void keyRepeatEvent(Key key);
  void mouseButtonEvent(int button, bool down);
  void mouseMotion(Vec2 delta);
  void mouseMoveTo(Vec2 position);
  void wheelEvent(float notches);
  void pointerEvent(const PointerEvent& e);
  void textEvent(std::string_view utf8);
  void padButtonEvent(PadButton button, bool down);
  void padAxisEvent(PadAxis axis, float value);
  // A pad came or went: going, it lets go of everything it held.
  void padConnectedEvent(bool connected);
  // Drops held keys and buttons (focus lost, scene change), the pad's too.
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
  void applyPad();
  void releasePad();
  Vec2 deadZoned(Vec2 stick) const;
  bool typingAllows(Key k) const { return !textInputWanted_ || k == Key::Escape; }
  bool reachesGame(Key k) const { return typingAllows(k) && reservedBy_[idx(k)] == 0; }
  bool holds(int token, Key k) const;
  void dropMouseOfThisFrame();

  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  std::array<bool, kKeys> held_{}, down_{}, up_{};
  std::array<bool, kKeys> keyboardHeld_{}, padKeys_{};  // held_ is either
  struct Reservation {
    int token;
    std::vector<Key> keys;
  };
  std::vector<Reservation> reservations_;
  std::array<int, kKeys> reservedBy_{};  // how many reservations hold each key
  int nextToken_ = 1;
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  std::array<bool, 3> deviceMouseHeld_{}, padMouse_{};

  static constexpr size_t kPadButtons = static_cast<size_t>(PadButton::Count);
  struct QueuedPad {
    bool isAxis;
    int code;
    float value;
  };
  std::vector<QueuedPad> queuedPad_;
  std::array<bool, kPadButtons> padHeld_{};
  std::array<float, static_cast<size_t>(PadAxis::Count)> padAxes_{};
  bool padConnected_ = false;
  bool dpadUsedWhileShoulder_[2] = {false, false};  // a shoulder held with the D-pad is no tap
  Key padTap_ = Key::Unknown;                       // a tap's key, held for the next frame
  bool triggerOn_[2] = {false, false};              // left, right; with some hysteresis
  float padDeadZone_ = 0.2f;
  Vec2 padMove_, padLook_;
  std::vector<QueuedKey> queuedKeys_;
  std::vector<QueuedButton> queuedButtons_;
  std::vector<PointerEvent> queuedPointers_, pointerEvents_;
  std::string queuedText_, text_;
  std::vector<TextEdit> queuedEdits_, edits_;
  int editCtrl_ = 0;  // which Control keys are down in the order of the queued events (bit 0 left, 1 right)
  Vec2 queuedMouseDelta_, mouseDelta_, mousePosition_;
  float queuedWheel_ = 0, wheel_ = 0;
  float smoothed_[2] = {0, 0};  // Horizontal, Vertical
  bool cursorLocked_ = false, cursorVisible_ = true, mouseAsPointer_ = true, textInputWanted_ = false;
  bool dropMouseNextFrame_ = false;  // the cursor was locked this frame
  Vec2 screenSize_{1280, 720};
};

}  // namespace bw
