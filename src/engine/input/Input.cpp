#include "engine/input/Input.h"

#include <cmath>

#include "engine/math/Scalar.h"

namespace bw {

namespace {
struct KeyName {
  Key key;
  const char* name;
};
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
constexpr KeyAlias kAliases[] = {
    {"0", Key::Alpha0}, {"1", Key::Alpha1}, {"2", Key::Alpha2}, {"3", Key::Alpha3}, {"4", Key::Alpha4},
    {"5", Key::Alpha5}, {"6", Key::Alpha6}, {"7", Key::Alpha7}, {"8", Key::Alpha8}, {"9", Key::Alpha9},
    {"Left", Key::LeftArrow}, {"Right", Key::RightArrow}, {"Up", Key::UpArrow}, {"Down", Key::DownArrow},
    {"Enter", Key::Return}, {"Esc", Key::Escape}, {"Shift", Key::LeftShift}, {"Ctrl", Key::LeftControl},
    {"Alt", Key::LeftAlt},
};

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
  if (key == Key::Unknown || key == Key::Count) return;
  queuedKeys_.push_back({key, down});
}

void Input::mouseButtonEvent(int button, bool down) {
  if (button < 0 || button > 2) return;
  queuedButtons_.push_back({button, down});
}

void Input::mouseMotion(Vec2 delta) {
  if (delta.isFinite()) queuedMouseDelta_ += delta;
}

void Input::mouseMoveTo(Vec2 position) {
  if (position.isFinite()) mousePosition_ = position;
}

void Input::wheelEvent(float notches) {
  if (std::isfinite(notches)) queuedWheel_ += notches;
}

void Input::pointerEvent(const PointerEvent& e) {
  if (e.position.isFinite()) queuedPointers_.push_back(e);
}

void Input::textEvent(std::string_view utf8) { queuedText_ += utf8; }

void Input::setCursorLocked(bool locked) {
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

void Input::releaseAll() {
  for (size_t k = 0; k < kKeys; ++k)
    if (held_[k]) queuedKeys_.push_back({static_cast<Key>(k), false});
  for (int b = 0; b < 3; ++b)
    if (mouseHeld_[b]) queuedButtons_.push_back({b, false});
}

void Input::beginFrame(float dt) {
  down_.fill(false);
  up_.fill(false);
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  for (auto& q : queuedKeys_) {
    size_t k = idx(q.key);
    if (q.down && !held_[k]) down_[k] = true;
    if (!q.down && held_[k]) up_[k] = true;
    held_[k] = q.down;
  }
  queuedKeys_.clear();
  for (auto& q : queuedButtons_) {
    size_t b = static_cast<size_t>(q.button);
    if (q.down && !mouseHeld_[b]) mouseDown_[b] = true;
    if (!q.down && mouseHeld_[b]) mouseUp_[b] = true;
    mouseHeld_[b] = q.down;
  }
  queuedButtons_.clear();
  mouseDelta_ = queuedMouseDelta_;
  queuedMouseDelta_ = {};
  wheel_ = queuedWheel_;
  queuedWheel_ = 0;
  pointerEvents_ = std::move(queuedPointers_);
  queuedPointers_.clear();
  text_ = std::move(queuedText_);
  queuedText_.clear();
  if (dropMouseNextFrame_) {
    dropMouseNextFrame_ = false;
    dropMouseOfThisFrame();
  }

  // Smoothed axes: toward the raw value at kAxisSensitivity units a second,
  // snapping to 0 first when the raw value reverses.
  float step = kAxisSensitivity * (std::isfinite(dt) && dt > 0 ? dt : 0.0f);
  for (int a = 0; a < 2; ++a) {
    float raw = rawAxis(a);
    float& v = smoothed_[a];
    if (raw != 0.0f && v != 0.0f && (raw > 0.0f) != (v > 0.0f)) v = 0.0f;
    v = moveTowards(v, raw, step);
  }
}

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
  return v;
}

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
  return getAxis(name);
}

bool Input::getButton(std::string_view name) const { return name == "Jump" && getKey(Key::Space); }
bool Input::getButtonDown(std::string_view name) const { return name == "Jump" && getKeyDown(Key::Space); }
bool Input::getButtonUp(std::string_view name) const { return name == "Jump" && getKeyUp(Key::Space); }

}  // namespace bw
