#pragma once
// The tint of a loading picture: on its first frame the image on its own
// object turns black or white, as the host says.
#include "engine/scene/Component.h"

namespace bw {

class HideLoadingImage : public Component {
  BW_COMPONENT(HideLoadingImage)

 public:
  void start() override;
};

}  // namespace bw
