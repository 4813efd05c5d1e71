#include "input/TouchPad.h"

#include "engine/app/Engine.h"

namespace bw {

BW_REFLECT(TouchPad, Component, field("x", &TouchPad::x), field("y", &TouchPad::y), field("drag", &TouchPad::drag_),
           field("lastDragFrameNumber", &TouchPad::lastDragFrameNumber))

namespace {
// The engine counts a rendered frame at the end of each frame, so the count
// is the same from the UI's dispatch to the last LateUpdate of one frame.
int64_t renderedFrames() { return static_cast<int64_t>(Engine::current().time().renderedFrameCount()); }
}  // namespace

void TouchPad::pointerDown(Vec2 delta) {
  drag_ = true;
  drag(delta);
}

void TouchPad::drag(Vec2 delta) {
  drag_ = true;
  const int64_t now = renderedFrames();
  if (lastDragFrameNumber != now) x = y = 0;  // the first event of this frame
  x += delta.x;
  y += delta.y;
  lastDragFrameNumber = now;
}

void TouchPad::pointerUp() {
  drag_ = false;
  x = y = 0;
}

Vec2 TouchPad::movement() const {
  if (lastDragFrameNumber != renderedFrames()) return {};
  return {x, y};
}

void TouchPad::update() {
  // A frame without movement turns nothing: the reading of an earlier frame
  // is never counted again.
  if (lastDragFrameNumber != renderedFrames()) x = y = 0;
}

}  // namespace bw
