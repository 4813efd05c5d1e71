/*
 * Registers the reflected field of each clipping component, Mask and RectMask.
 */
#include "engine/ui/Mask.h"

#include "engine/ui/RectMask.h"

namespace bw {

BW_REFLECT(Mask, Component, field("showMaskGraphic", &Mask::showMaskGraphic))
BW_REFLECT(RectMask, Component, field("padding", &RectMask::padding))

}  // namespace bw
