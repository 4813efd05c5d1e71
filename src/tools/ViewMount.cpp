/*
 * Hangs the rig under its view at start, or warns and leaves it unmoved.
 */
#include "tools/ViewMount.h"

#include "engine/log/Log.h"

namespace bw {

BW_REFLECT(ViewMount, Component, field("view", &ViewMount::view).required())

void ViewMount::start() {
  GameObject* camera = view.get();
  if (!camera) {
    Log::warning("ViewMount on \"" + gameObject().path() + "\": no view to mount into");
    return;
  }
  // Mounting under itself or its own descendant would close the hierarchy into a loop.
  if (camera == &gameObject() || camera->transform().isChildOf(gameObject())) {
    Log::warning("ViewMount on \"" + gameObject().path() + "\": the view lies inside the rig");
    return;
  }
  transform().setParent(camera, false);
}

}  // namespace bw
