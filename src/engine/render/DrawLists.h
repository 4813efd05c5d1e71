#pragma once
// What the UI and the particle systems hand to the renderer each frame: per
// scene, an overlay list and the particles' batches (SceneDrawLists). The
// renderer draws these and knows nothing of who filled them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"

namespace bw {

// ---- 2D overlay (UI), drawn after the 3D scene in list order ----
struct UiVertex {
  Vec2 position;  // screen pixels, origin bottom left
  Vec2 uv;        // texture coordinates, origin bottom left
  Color color;
  float plain = 0;  // 1: the quad is plain colour within a textured command
};

struct UiDrawCommand {
  std::shared_ptr<Texture> texture;  // null: plain colour
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  bool clip = false;
  Vec2 clipMin, clipMax;  // screen pixels
  bool alphaTexture = false;  // texture's red channel is coverage (glyph atlas)
  bool opaque = false;        // a large plain quad of full alpha: drawn without blending
  bool ridersOnly = false;    // only small plain quads so far, which may take on a texture's call
};

// A screen rectangle (pixels, origin bottom left) that opaque overlay quads
// cover completely: the 3D pass need not shade what lies under it.
struct UiCover {
  Vec2 min, max;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiDrawCommand> commands;
  std::vector<UiCover> covers;  // the large opaque quads, whatever is drawn over them
  void clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    covers.clear();
  }
};

// ---- camera-facing quads (particles) ----
enum class BlendMode { Alpha, Additive };

struct Billboard {
  Vec3 position;  // world, metres
  float size = 1; // metres
  float rotation = 0;  // degrees about the view axis
  Color color;
};

struct BillboardBatch {
  BlendMode blend = BlendMode::Additive;
  std::shared_ptr<Texture> texture;  // null: a soft round spot
  std::vector<Billboard> billboards;
};

// One scene's draw lists for the frame about to be drawn. Whatever draws the
// scene empties them, lets each engine system add its part
// (EngineSystem::addDrawLists), then hands them to the renderer, so a run
// that draws nothing builds no overlay.
class SceneDrawLists : public SceneExtension {
 public:
  explicit SceneDrawLists(Scene&) {}
  UiDrawList ui;                          // over the 3D picture, in list order
  std::vector<BillboardBatch> billboards;  // in the 3D picture, batch by batch
  void clear() {
    ui.clear();
    billboards.clear();
  }
};

}  // namespace bw
