/*
 * Turns raw keyboard, mouse, pointer, text and gamepad events into per-frame input state. Most
 * event methods only queue what they are given; beginFrame drains the queues once a frame, works
 * out held, pressed and released for keys and mouse buttons, and rebuilds the mouse and axis
 * values. Gamepad input is translated by applyPad into the same keys and mouse buttons, then
 * merged with the real devices, so a query need not know which device answered. Query methods
 * therefore read the state of the last beginFrame, and events arriving after it show up in the
 * next one.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/math/Scalar.h"

namespace bw {

namespace {
struct KeyName {
  Key key;
  const char* name;
};
// The canonical spelling of each key. keyName returns these strings, and keyFromName searches them
// before the aliases, so a key left out here prints as "Unknown".
constexpr KeyName kKeyNames[] = {
    {Key::A, "A"}, {Key::B, "B"}, {Key::C, "C"}, {Key::D, "D"}, {Key::E, "E"}, {Key::F, "F"}, {Key::G, "G"},
    {Key::H, "H"}, {Key::I, "I"}, {Key::J, "J"}, {Key::K, "K"}, {Key::L, "L"}, {Key::M, "M"}, {Key::N, "N"},
    {Key::O, "O"}, {Key::P, "P"}, {Key::Q, "Q"}, {Key::R, "R"}, {Key::S, "S"}, {Key::T, "T"}, {Key::U, "U"},
    {Key::V, "V"}, {Key::W, "W"}, {Key::X, "X"}, {Key::Y, "Y"}, {Key::Z, "Z"},
    {Key::Alpha0, "Alpha0"}, {Key::Alpha1, "Alpha1"}, {Key::Alpha2, "Alpha2"}, {Key::Alpha3, "Alpha3"},
    {Key::Alpha4, "Alpha4"}, {Key::Alpha5, "Alpha5"}, {Key::Alpha6, "Alpha6"}, {Key::Alpha7, "Alpha7"},
    {Key::Alpha8, "Alpha8"}, {Key::Alpha9, "Alpha9"},
    {Key::Space, "Space"}, {Key::Escape, "Escape"}, {Key::Return, "Return"}, {Key::Tab, "Tab"},
    {Key::Backspace, "Backspace"}, {Key::Delete, "Delete"},
    {Key::LeftArrow, "LeftArrow"}, {Key::RightArrow, "RightArrow"}, {Key::UpArrow, "UpArrow"},
    {Key::DownArrow, "DownArrow"},
    {Key::LeftShift, "LeftShift"}, {Key::RightShift, "RightShift"}, {Key::LeftControl, "LeftControl"},
    {Key::RightControl, "RightControl"}, {Key::LeftAlt, "LeftAlt"}, {Key::RightAlt, "RightAlt"},
    {Key::F1, "F1"}, {Key::F2, "F2"}, {Key::F3, "F3"}, {Key::F4, "F4"}, {Key::F5, "F5"}, {Key::F6, "F6"},
    {Key::F7, "F7"}, {Key::F8, "F8"}, {Key::F9, "F9"}, {Key::F10, "F10"}, {Key::F11, "F11"}, {Key::F12, "F12"},
    {Key::Minus, "Minus"}, {Key::Equals, "Equals"}, {Key::Home, "Home"}, {Key::End, "End"},
    {Key::PageUp, "PageUp"}, {Key::PageDown, "PageDown"},
};
struct KeyAlias {
  const char* alias;
  Key key;
};
// Extra spellings accepted on input only; keyName does not return them. Unsided modifiers mean the
// left-hand key, so "Ctrl" finds LeftControl.
constexpr KeyAlias kAliases[] = {
    {"0", Key::Alpha0}, {"1", Key::Alpha1}, {"2", Key::Alpha2}, {"3", Key::Alpha3}, {"4", Key::Alpha4},
    {"5", Key::Alpha5}, {"6", Key::Alpha6}, {"7", Key::Alpha7}, {"8", Key::Alpha8}, {"9", Key::Alpha9},
    {"Left", Key::LeftArrow}, {"Right", Key::RightArrow}, {"Up", Key::UpArrow}, {"Down", Key::DownArrow},
    {"Enter", Key::Return}, {"Esc", Key::Escape}, {"Shift", Key::LeftShift}, {"Ctrl", Key::LeftControl},
    {"Alt", Key::LeftAlt},
};

// Folds only ASCII letters ('A' is 65, 'a' is 97, hence the 32) and ignores the locale; other
// bytes must match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}
}  // namespace

// Tries the canonical names, then the aliases: "esc" misses the first table and finds Escape in
// the second. Key::Unknown means no match, and keyEvent and reserveKeys ignore that value.
Key keyFromName(std::string_view name) {
  for (auto& k : kKeyNames)
    if (equalsIgnoreCase(name, k.name)) return k.key;
  for (auto& a : kAliases)
    if (equalsIgnoreCase(name, a.alias)) return a.key;
  return Key::Unknown;
}

const char* keyName(Key key) {
  for (auto& k : kKeyNames)
    if (k.key == key) return k.name;
  return "Unknown";
}

void Input::keyEvent(Key key, bool down) {
  // Neither value is a real key, and beginFrame uses the queued key as an array index.
  if (key == Key::Unknown || key == Key::Count) return;
  queuedKeys_.push_back({key, down});
  // One bit per Ctrl key: with both down the value is 3, and letting go of the left one leaves 2,
  // so Ctrl still counts as held. It is tracked here rather than in beginFrame so that an A
  // arriving later in the same frame already sees it.
  if (key == Key::LeftControl || key == Key::RightControl) {
    const int bit = key == Key::LeftControl ? 1 : 2;
    editCtrl_ = down ? (editCtrl_ | bit) : (editCtrl_ & ~bit);
  }
  if (!down) return;
  if (key == Key::Backspace) queuedEdits_.push_back({TextEdit::Kind::Backspace, {}});
  if (key == Key::A && editCtrl_ != 0) queuedEdits_.push_back({TextEdit::Kind::SelectAll, {}});
}

// A repeat adds to the edits but not to the key queue, so holding Backspace keeps deleting without
// producing new presses. The third field marks the edit as a repeat.
void Input::keyRepeatEvent(Key key) {
  if (key == Key::Backspace) queuedEdits_.push_back({TextEdit::Kind::Backspace, {}, true});
}

void Input::mouseButtonEvent(int button, bool down) {
  // The button number later indexes three-element arrays.
  if (button < 0 || button > 2) return;
  queuedButtons_.push_back({button, down});
}

void Input::mouseMotion(Vec2 delta) {
  // One NaN added to the sum would spoil the whole frame's movement, so such a delta is dropped.
  if (delta.isFinite()) queuedMouseDelta_ += delta;
}

// Unlike the movement delta, the position is not queued: it changes at once, even between frames.
void Input::mouseMoveTo(Vec2 position) {
  if (position.isFinite()) mousePosition_ = position;
}

void Input::wheelEvent(float notches) {
  if (std::isfinite(notches)) queuedWheel_ += notches;
}

void Input::pointerEvent(const PointerEvent& e) {
  if (e.position.isFinite()) queuedPointers_.push_back(e);
}

// Text is kept twice: as one plain string, and in the edit list, where its order relative to
// Backspace and select-all matters. Neighbouring pieces join into one edit: "a", "b", Backspace,
// "c" becomes Text "ab", Backspace, Text "c".
void Input::textEvent(std::string_view utf8) {
  queuedText_ += utf8;
  if (utf8.empty()) return;
  if (!queuedEdits_.empty() && queuedEdits_.back().kind == TextEdit::Kind::Text)
    queuedEdits_.back().text += utf8;
  else
    queuedEdits_.push_back({TextEdit::Kind::Text, std::string(utf8)});
}

// Counts reservations per key, so several holders may reserve the same key and it stays reserved
// until the last one lets go. The returned token is what releaseKeys and holds look up.
int Input::reserveKeys(const std::vector<Key>& keys) {
  Reservation r{nextToken_++, {}};
  for (Key k : keys) {
    // A key listed twice is counted once, which keeps the count in step with releaseKeys, as that
    // takes off one per stored key.
    if (k == Key::Unknown || k == Key::Count || std::find(r.keys.begin(), r.keys.end(), k) != r.keys.end()) continue;
    r.keys.push_back(k);
    ++reservedBy_[idx(k)];
  }
  reservations_.push_back(std::move(r));
  return reservations_.back().token;
}

// An unknown or already released token changes nothing. The loop must end after the erase, which
// invalidates the iterator.
void Input::releaseKeys(int token) {
  for (auto it = reservations_.begin(); it != reservations_.end(); ++it) {
    if (it->token != token) continue;
    for (Key k : it->keys) --reservedBy_[idx(k)];
    reservations_.erase(it);
    return;
  }
}

bool Input::holds(int token, Key k) const {
  for (const Reservation& r : reservations_)
    if (r.token == token) return std::find(r.keys.begin(), r.keys.end(), k) != r.keys.end();
  return false;
}

void Input::setCursorLocked(bool locked) {
  // Only the change from unlocked to locked drops mouse input; locking again while locked loses
  // nothing. The next frame is dropped too, since movement already queued would otherwise come
  // through in it.
  if (locked && !cursorLocked_) {
    dropMouseOfThisFrame();
    dropMouseNextFrame_ = true;
  }
  cursorLocked_ = locked;
}

void Input::dropMouseOfThisFrame() {
  mouseDelta_ = {};
  wheel_ = 0;
  // Held buttons stay held, so their release still comes, but nothing went
  // down: a press must begin after the lock to count.
  mouseDown_.fill(false);
  mouseUp_.fill(false);
}

// Queues releases instead of clearing the held arrays, so that the next beginFrame reports them as
// ordinary key and button releases.
void Input::releaseAll() {
  // The releases below go straight into the queue and bypass keyEvent, so the Ctrl bits must be
  // cleared by hand.
  editCtrl_ = 0;
  for (size_t k = 0; k < kKeys; ++k)
    if (keyboardHeld_[k]) queuedKeys_.push_back({static_cast<Key>(k), false});
  for (int b = 0; b < 3; ++b)
    if (deviceMouseHeld_[b]) queuedButtons_.push_back({b, false});
  releasePad();
}

// ---- the gamepad ----

namespace {

// Indexed by the PadButton value, so the order must follow the enum. The assertion below checks
// only the number of names, not their order.
constexpr const char* kPadButtonNames[] = {"a",          "b",          "x",         "y",           "back",
                                           "guide",      "start",      "leftstick", "rightstick",  "leftshoulder",
                                           "rightshoulder", "dpup",    "dpdown",    "dpleft",      "dpright"};
static_assert(std::size(kPadButtonNames) == static_cast<size_t>(PadButton::Count));

}  // namespace

// PadButton::Count stands for "no such button"; padButtonEvent ignores it.
PadButton padButtonFromName(std::string_view name) {
  for (size_t b = 0; b < std::size(kPadButtonNames); ++b)
    if (equalsIgnoreCase(name, kPadButtonNames[b])) return static_cast<PadButton>(b);
  return PadButton::Count;
}

// The key a button acts as while held. Space on A also makes that button answer to "Jump" in
// getButton.
Key Input::padKeyOf(PadButton button) {
  switch (button) {
    case PadButton::A: return Key::Space;
    case PadButton::B: return Key::F;
    case PadButton::X: return Key::E;
    case PadButton::Y: return Key::R;
    case PadButton::Back: return Key::Z;
    case PadButton::Start: return Key::Escape;
    case PadButton::LeftStick: return Key::G;
    case PadButton::RightStick: return Key::B;
    default: return Key::Unknown;  // the shoulders and the D-pad work together; the rest is unused
  }
}

void Input::setPadDeadZone(float fraction) {
  // The upper limit keeps the divisor 1 - padDeadZone_ in deadZoned at about 0.1 or more. A
  // non-finite value leaves the old setting.
  if (std::isfinite(fraction)) padDeadZone_ = std::clamp(fraction, 0.0f, 0.9f);
}

void Input::padButtonEvent(PadButton button, bool down) {
  if (button == PadButton::Count) return;
  // Buttons and axes share one queue; a button travels as 1 or 0 and applyPad splits it at 0.5.
  queuedPad_.push_back({false, static_cast<int>(button), down ? 1.0f : 0.0f});
}

void Input::padAxisEvent(PadAxis axis, float value) {
  if (axis == PadAxis::Count || !std::isfinite(value)) return;
  queuedPad_.push_back({true, static_cast<int>(axis), value});
}

void Input::padConnectedEvent(bool connected) {
  if (!connected) releasePad();
  padConnected_ = connected;
}

// Leaves padKeys_ and padMouse_ alone on purpose: the next beginFrame compares them with the now
// empty pad and so reports the releases.
void Input::releasePad() {
  queuedPad_.clear();
  padHeld_.fill(false);
  padAxes_.fill(0.0f);
  triggerOn_[0] = triggerOn_[1] = false;
  padTap_ = Key::Unknown;
}

// Works on the stick's length, not on each axis, so the direction is kept. The rest of the range
// is stretched to start at 0: with a dead zone of 0.2, a stick at (0.6, 0) gives (0.6 - 0.2) /
// 0.8, or (0.5, 0). The second test avoids dividing by zero.
Vec2 Input::deadZoned(Vec2 stick) const {
  const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
  if (length <= padDeadZone_ || length <= 0.0f) return {};
  const float scaled = std::min(1.0f, (length - padDeadZone_) / (1.0f - padDeadZone_));
  return stick * (scaled / length);
}

void Input::applyPad() {
  const auto held = [this](PadButton b) { return padHeld_[static_cast<size_t>(b)]; };
  for (const QueuedPad& q : queuedPad_) {
    if (q.isAxis) {
      // Relies on the triggers coming after the stick axes in PadAxis. Triggers run from 0 to 1,
      // sticks from -1 to 1.
      const bool trigger = q.code >= static_cast<int>(PadAxis::LeftTrigger);
      padAxes_[static_cast<size_t>(q.code)] = std::clamp(q.value, trigger ? 0.0f : -1.0f, 1.0f);
      continue;
    }
    const auto button = static_cast<PadButton>(q.code);
    const bool down = q.value > 0.5f;
    const bool was = held(button);
    padHeld_[static_cast<size_t>(q.code)] = down;
    const bool isShoulder = button == PadButton::LeftShoulder || button == PadButton::RightShoulder;
    const int side = button == PadButton::LeftShoulder ? 0 : 1;
    // A shoulder has two uses: held, it picks a row of digits for the D-pad; tapped alone, it is Y
    // (left) or Q (right). Which one it was is known only on release, so the tap is reported then,
    // unless a D-pad press came in between.
    if (isShoulder && down && !was) dpadUsedWhileShoulder_[side] = false;
    if (isShoulder && !down && was && !dpadUsedWhileShoulder_[side]) padTap_ = side == 0 ? Key::Y : Key::Q;
    const bool isDpad = button >= PadButton::DpadUp && button <= PadButton::DpadRight;
    if (isDpad && down) {
      if (held(PadButton::LeftShoulder)) dpadUsedWhileShoulder_[0] = true;
      if (held(PadButton::RightShoulder)) dpadUsedWhileShoulder_[1] = true;
    }
  }
  queuedPad_.clear();

  // Rebuilt from nothing each frame, so a key whose button was let go drops out by itself.
  padKeys_.fill(false);
  padMouse_.fill(false);
  padMove_ = padLook_ = {};
  if (!padConnected_) return;
  for (size_t b = 0; b < kPadButtons; ++b) {
    const Key key = padKeyOf(static_cast<PadButton>(b));
    if (key != Key::Unknown && padHeld_[b]) padKeys_[idx(key)] = true;
  }
  // A tap holds its key for this one frame; the rebuild in the next frame turns it into a release.
  if (padTap_ != Key::Unknown) padKeys_[idx(padTap_)] = true;
  padTap_ = Key::Unknown;

  // Numbered keys: which shoulders are held picks the row, the D-pad the key.
  const bool left = held(PadButton::LeftShoulder), right = held(PadButton::RightShoulder);
  const PadButton directions[] = {PadButton::DpadUp, PadButton::DpadRight, PadButton::DpadDown, PadButton::DpadLeft};
  for (int d = 0; d < 4; ++d) {
    if (!held(directions[d]) || (!left && !right)) continue;
    int digit = -1;
    // Clockwise from up, the left shoulder gives 1, 2, 3, 4 and the right one 5, 6, 7, 8. With
    // both held, up is 9, down is 0 and the sides give nothing.
    if (left && right) digit = d == 0 ? 9 : d == 2 ? 0 : -1;
    else digit = (left ? 1 : 5) + d;
    if (digit >= 0) padKeys_[idx(static_cast<Key>(static_cast<int>(Key::Alpha0) + digit))] = true;
  }

  for (int t = 0; t < 2; ++t) {
    const float v = padAxes_[static_cast<size_t>(PadAxis::LeftTrigger) + static_cast<size_t>(t)];
    // Two thresholds stop a trigger resting near the edge from flickering: it goes on above 0.5
    // and off at 0.4 or below, so 0.45 keeps whatever state it had.
    triggerOn_[t] = triggerOn_[t] ? v > 0.4f : v > 0.5f;
  }
  padMouse_[0] = triggerOn_[1];  // right trigger: fire
  padMouse_[1] = triggerOn_[0];  // left trigger: freeze
  const auto axis = [this](PadAxis a) { return padAxes_[static_cast<size_t>(a)]; };
  padMove_ = deadZoned({axis(PadAxis::LeftX), axis(PadAxis::LeftY)});
  padLook_ = deadZoned({axis(PadAxis::RightX), axis(PadAxis::RightY)});
}

void Input::beginFrame(float dt) {
  // The old state must be copied before the queues and applyPad overwrite it, as the merge below
  // needs both.
  const auto keyboardBefore = keyboardHeld_;
  const auto padBefore = padKeys_;
  std::array<bool, kKeys> pressed{}, released{};
  for (auto& q : queuedKeys_) {
    size_t k = idx(q.key);
    // Compared with the state as it changes through the queue, so a repeated down is no new press,
    // while a down and up in one frame set both flags and leave the key not held.
    if (q.down && !keyboardHeld_[k]) pressed[k] = true;
    if (!q.down && keyboardHeld_[k]) released[k] = true;
    keyboardHeld_[k] = q.down;
  }
  queuedKeys_.clear();
  const auto mouseBefore = deviceMouseHeld_;
  const auto padMouseBefore = padMouse_;
  std::array<bool, 3> clicked{}, unclicked{};
  for (auto& q : queuedButtons_) {
    size_t b = static_cast<size_t>(q.button);
    if (q.down && !deviceMouseHeld_[b]) clicked[b] = true;
    if (!q.down && deviceMouseHeld_[b]) unclicked[b] = true;
    deviceMouseHeld_[b] = q.down;
  }
  queuedButtons_.clear();
  applyPad();
  // Held while the keyboard (mouse) or the pad holds it. A press counts
  // unless the other one held it already, a release unless the other one
  // still holds it; a press and release within one frame count as both.
  auto merge = [](bool devicePressed, bool deviceReleased, bool deviceBefore, bool deviceNow, bool padWas, bool padNow,
                  bool& held, bool& down, bool& up) {
    held = deviceNow || padNow;
    // If the pad lets go of a key in the same frame as the keyboard presses it, neither a press
    // nor a release is reported: the key simply stays held.
    down = (devicePressed && !padWas) || (padNow && !padWas && !deviceBefore);
    up = (deviceReleased && !padNow) || (padWas && !padNow && !deviceNow);
  };
  for (size_t k = 0; k < kKeys; ++k) {
    bool held = false, down = false, up = false;
    merge(pressed[k], released[k], keyboardBefore[k], keyboardHeld_[k], padBefore[k], padKeys_[k], held, down, up);
    held_[k] = held, down_[k] = down, up_[k] = up;
  }
  for (size_t b = 0; b < 3; ++b) {
    bool held = false, down = false, up = false;
    merge(clicked[b], unclicked[b], mouseBefore[b], deviceMouseHeld_[b], padMouseBefore[b], padMouse_[b], held, down,
          up);
    mouseHeld_[b] = held, mouseDown_[b] = down, mouseUp_[b] = up;
  }
  const float seconds = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  // Mouse movement is already a distance, but a stick gives a speed, so only the stick is
  // multiplied by the frame time. A zero or invalid dt gives no stick look.
  mouseDelta_ = queuedMouseDelta_ + padLook_ * (kPadLookPixelsPerSecond * seconds);
  queuedMouseDelta_ = {};
  wheel_ = queuedWheel_;
  queuedWheel_ = 0;
  pointerEvents_ = std::move(queuedPointers_);
  // A moved-from container has an unspecified content, so it is cleared before new events are
  // added.
  queuedPointers_.clear();
  text_ = std::move(queuedText_);
  queuedText_.clear();
  edits_ = std::move(queuedEdits_);
  queuedEdits_.clear();
  // Has to come after the mouse fields are filled above, or the values to be dropped would be
  // written back.
  if (dropMouseNextFrame_) {
    dropMouseNextFrame_ = false;
    dropMouseOfThisFrame();
  }

  // Smoothed axes: toward the raw value at kAxisSensitivity units a second,
  // snapping to 0 first when the raw value reverses.
  float step = kAxisSensitivity * seconds;
  // Comes after applyPad because rawAxis reads this frame's padMove_.
  for (int a = 0; a < 2; ++a) {
    float raw = rawAxis(a);
    float& v = smoothed_[a];
    if (raw != 0.0f && v != 0.0f && (raw > 0.0f) != (v > 0.0f)) v = 0.0f;
    v = moveTowards(v, raw, step);
  }
}

// Opposite keys cancel out, and the stick adds to the keys before the clamp: D with the stick at
// 0.5 sums to 1.5 and gives 1. While text input is wanted the stick is left out.
float Input::rawAxis(int axis) const {
  auto held = [this](Key k) { return getKey(k); };
  float v = 0;
  if (axis == 0) {
    if (held(Key::D) || held(Key::RightArrow)) v += 1;
    if (held(Key::A) || held(Key::LeftArrow)) v -= 1;
  } else {
    if (held(Key::W) || held(Key::UpArrow)) v += 1;
    if (held(Key::S) || held(Key::DownArrow)) v -= 1;
  }
  if (!textInputWanted_) v += axis == 0 ? padMove_.x : padMove_.y;
  return std::clamp(v, -1.0f, 1.0f);
}

// Names are matched exactly, including case; an unknown name reads as 0.
float Input::getAxis(std::string_view name) const {
  if (name == "Horizontal") return smoothed_[0];
  if (name == "Vertical") return smoothed_[1];
  if (name == "Mouse X") return mouseDelta_.x * kMouseAxisScale;
  if (name == "Mouse Y") return mouseDelta_.y * kMouseAxisScale;
  return 0.0f;
}

float Input::getAxisRaw(std::string_view name) const {
  if (name == "Horizontal") return rawAxis(0);
  if (name == "Vertical") return rawAxis(1);
  // The mouse axes are not smoothed, so their raw value is the same as in getAxis.
  return getAxis(name);
}

bool Input::getButton(std::string_view name) const { return name == "Jump" && getKey(Key::Space); }
bool Input::getButtonDown(std::string_view name) const { return name == "Jump" && getKeyDown(Key::Space); }

}  // namespace bw
