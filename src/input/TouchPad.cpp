#include "input/TouchPad.h"

#include "engine/app/Engine.h"

namespace bw {

BW_REFLECT(TouchPad, Component, field("x", &TouchPad::x), field("y", &TouchPad::y), field("drag", &TouchPad::drag_),
           field("lastDragFrameNumber", &TouchPad::lastDragFrameNumber))

namespace {
int64_t renderedFrames() { return static_cast<int64_t>(Engine::current().time().renderedFrameCount()); }
}  // namespace

void TouchPad::pointerDown(Vec2 delta) {
  drag_ = true;
  drag(delta);
}

void TouchPad::drag(Vec2 delta) {
  drag_ = true;
  x = delta.x;
  y = delta.y;
  lastDragFrameNumber = renderedFrames();
}

void TouchPad::pointerUp() {
  drag_ = false;
  x = y = 0;
}

void TouchPad::update() {
  // A finger resting on the pad stops turning the view from the third frame
  // after its last movement; the pad stays in the dragging state.
  if (drag_ && lastDragFrameNumber < renderedFrames() - 2) x = y = 0;
}

}  // namespace bw
