#pragma once
// The on-screen movement stick. Pointer positions are screen pixels, origin
// bottom left; the stick and its knob sit on the screen-overlay UI, where a
// UI element's position is its screen position in pixels.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Joystick : public Component,
               public PointerDownHandler,
               public DragHandler,
               public PointerUpHandler,
               public InitializePotentialDragHandler {
  BW_COMPONENT(Joystick)

 public:
  // Floating stick: the centre is wherever the finger first touches and the
  // knob hides while untouched. Otherwise the centre is fixed and the knob
  // rests there. (Data key "auto".)
  bool auto_ = false;
  float radius = 100;  // largest knob distance from the centre, pixels
  Ref<GameObject> JoyModel;  // the knob graphic
  // Unit direction of the knob from the centre (x right, z up on screen,
  // y always 0); zero while untouched.
  Vec3 joydelta;
  Vec2 currpos;  // knob position, pixels; (0, 0) on press and release

  // Pointer events on the stick's area, screen pixels.
  void pointerDown(Vec2 position);
  void drag(Vec2 position);
  void pointerUp();

  // The UI's pointer events on the stick's area.
  void onInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }
  void onPointerDown(const PointerEventData& data) override { pointerDown(data.position); }
  void onDrag(const PointerEventData& data) override { drag(data.position); }
  void onPointerUp(const PointerEventData&) override { pointerUp(); }

  void start() override;
  void update() override;

 private:
  void moveKnob(Vec2 position);
  bool touch = false;
  Vec3 startpos;  // the centre, pixels
  bool returnJoystick = false;
};

}  // namespace bw
