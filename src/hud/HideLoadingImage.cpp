/*
 * Picks the tint once, in start, so a later change in the host's answer has no effect; without an
 * Image it only logs a warning.
 */
#include "hud/HideLoadingImage.h"

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "services/HostServices.h"

namespace bw {

BW_REFLECT(HideLoadingImage, Component)

void HideLoadingImage::start() {
  auto* image = gameObject().getComponent<Image>();
  if (!image) {
    Log::warning("HideLoadingImage on \"" + gameObject().path() + "\": no image to tint");
    return;
  }
  image->color = HostServices::loadingImageIsBlack() ? Color::black() : Color::white();
}

}  // namespace bw
