/*
 * Fits a root canvas to the screen: the scaler gives the pixels per unit, the rectangle takes the
 * screen size divided by that, and the transform scales it back up and centres it. Waking does
 * this when the engine context has an input to ask for the screen size. Enabling and disabling add
 * the canvas to the scene's UiWorld and take it out.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/math/Scalar.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiWorld.h"

namespace bw {

BW_REFLECT(Canvas, Component, field("sortOrder", &Canvas::sortOrder), field("overrideSorting", &Canvas::overrideSorting),
           readonly("scaleFactor", &Canvas::scaleFactor))

bool Canvas::isRootCanvas() const {
  for (GameObject* p = gameObject().transform().parent(); p; p = p->transform().parent())
    if (p->getComponent<Canvas>()) return false;
  return true;
}

void Canvas::fitScreen(Vec2 screen) {
  // Written as a negation so that NaN sizes are refused too; the earlier fit then stays.
  if (!(screen.x > 0 && screen.y > 0)) return;
  const CanvasScaler* scaler = gameObject().getComponent<CanvasScaler>();
  float scale = scaler ? scaler->scaleFor(screen) : 1.0f;
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  scaleFactor_ = scale;
  RectTransform* rt = gameObject().getComponent<RectTransform>();
  if (!rt) return;
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0.5f, 0.5f};
  rt->sizeDelta = screen / scale;
  Transform& t = gameObject().transform();
  Vec3 parentScale{1, 1, 1};
  if (GameObject* p = t.parent()) parentScale = p->transform().lossyScale();
  // Divides out the parent's scale so that the world scale comes to `scale`: 2 under a parent of 4
  // needs a local 0.5. A zero parent axis counts as 1 to avoid a division by zero.
  Vec3 want{scale / (parentScale.x != 0 ? parentScale.x : 1), scale / (parentScale.y != 0 ? parentScale.y : 1),
            scale / (parentScale.z != 0 ? parentScale.z : 1)};
  if (!(t.localScale() == want)) t.setLocalScale(want);
  if (!(t.rotation() == Quat::identity())) t.setRotation(Quat::identity());
  Vec3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
  if (!(t.position() == centre)) t.setPosition(centre);
  rt->acceptTransform();
}

void Canvas::awake() {
  if (!isRootCanvas()) return;
  if (const EngineContext* e = EngineContext::current(); e && e->input) fitScreen(e->input->screenSize());
}

void Canvas::onEnable() { scene().extension<UiWorld>().add(*this); }

void Canvas::onDisable() {
  if (auto* world = scene().findExtension<UiWorld>()) world->remove(*this);
}
}  // namespace bw
