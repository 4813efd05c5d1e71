#pragma once
// Hands the particles of the shown scene to the renderer: one batch of
// alpha-blended particles (the renderer sorts them back to front), then one
// of additive ones.
#include "engine/app/Engine.h"

namespace bw {

class FxSystem : public EngineSystem {
 public:
  FxSystem() = default;
  // Leaves the running engine, which may outlive it.
  ~FxSystem() override;
  FxSystem(const FxSystem&) = delete;
  FxSystem& operator=(const FxSystem&) = delete;
  void collectBillboards(Scene& scene, const Vec3& cameraPosition, std::vector<BillboardBatch>& batches) override;
};

}  // namespace bw
