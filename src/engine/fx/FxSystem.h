#pragma once
// Hands the particles of the shown scene to the renderer: one batch of
// additive particles and one of alpha-blended ones (the renderer sorts the
// latter back to front).
#include "engine/app/Engine.h"

namespace bw {

class FxSystem : public EngineSystem {
 public:
  void collectBillboards(Scene& scene, const Vec3& cameraPosition, std::vector<BillboardBatch>& batches) override;
};

}  // namespace bw
