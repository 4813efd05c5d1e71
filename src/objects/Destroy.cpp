/*
 * Queues its object's removal at start; the scene does the waiting.
 */
#include "objects/Destroy.h"

#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(Destroy, Component, field("timer", &Destroy::timer))

void Destroy::start() { scene().destroy(&gameObject(), timer); }

}  // namespace bw
