#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/log/Log.h"

namespace bw {

namespace {

constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxPathPolys = 512;
constexpr int kVertsPerPoly = 6;
// Grids up to this many cells are built whole; larger ones in square tiles
// of kTileCells a side, one a core.
constexpr long long kSingleGridCells = 360LL * 360;
constexpr int kTileCells = 200;

// Recast's pieces, freed however the build ends.
struct RecastParts {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  ~RecastParts() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

// Settings Recast can work with: cells of 1 cm to 10 m, an agent no larger
// than a house (the grid counts in cells must stay small integers).
bool usableDesc(const NavMeshBuildDesc& d) {
  for (float v : {d.agentRadius, d.agentHeight, d.agentClimb, d.agentSlope, d.cellSize, d.cellHeight})
    if (!std::isfinite(v)) return false;
  return d.cellSize >= 0.01f && d.cellSize <= 10 && d.cellHeight >= 0.01f && d.cellHeight <= 10 &&
         d.agentRadius >= 0 && d.agentRadius <= 50 && d.agentHeight > 0 && d.agentHeight <= 100 &&
         d.agentClimb >= 0 && d.agentClimb <= 100 && d.agentSlope >= 0 && d.agentSlope < 90;
}

// The scenery as Recast takes it, shared by every tile.
struct TileInput {
  const float* verts;
  int pointCount;
  const int* tris;
  const unsigned char* areas;
  int triCount;
  const NavMeshBuildDesc& desc;
};

// One tile's Detour data (owned until a mesh takes it), or why there is none.
struct TileResult {
  enum Failure { None, RecastFailed, DetourFailed, TooManyVertices } failure = None;
  unsigned char* data = nullptr;
  int size = 0;
  int polys = 0;
};

// Runs Recast over one grid (the whole map, or a tile with its border) and
// makes Detour's data for it; no polygons is no data and no failure. Safe to
// run on several threads at once: it logs nothing and shares only `in`.
TileResult buildTile(const TileInput& in, const rcConfig& cfg, int tileX, int tileZ);

}  // namespace

void NavGeometry::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  int base = static_cast<int>(points.size());
  points.push_back(a);
  points.push_back(b);
  points.push_back(c);
  triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {
  filter_->setIncludeFlags(0xffff);
  filter_->setExcludeFlags(0);
}

NavMesh::~NavMesh() { clear(); }

void NavMesh::clear() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  polyCount_ = 0;
}

bool NavMesh::build(const NavGeometry& geometry, const NavMeshBuildDesc& desc) {
  auto began = std::chrono::steady_clock::now();
  clear();
  auto finish = [&](bool built) {
    buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    return built;
  };
  if (!usableDesc(desc)) {
    Log::warning("navigation mesh: the agent and grid settings must be sizes of up to 50 m (radius), 100 m "
                 "(height, climb) and 1 cm to 10 m (cells), and a slope below 90 degrees; no mesh built");
    return finish(false);
  }
  if (geometry.empty()) {
    Log::warning("navigation mesh: no static scenery to walk on; the mesh is empty");
    return finish(false);
  }

  const int pointCount = static_cast<int>(geometry.points.size());
  const int triCount = static_cast<int>(geometry.triangles.size() / 3);
  std::vector<float> verts(static_cast<size_t>(pointCount) * 3);
  for (int i = 0; i < pointCount; ++i) {
    verts[i * 3] = geometry.points[i].x;
    verts[i * 3 + 1] = geometry.points[i].y;
    verts[i * 3 + 2] = geometry.points[i].z;
  }
  float lowest = INFINITY;
  for (const Vec3& p : geometry.points) lowest = std::fmin(lowest, p.y);
  std::vector<int> tris;
  tris.reserve(geometry.triangles.size());
  for (int t = 0; t < triCount; ++t) {
    const int* idx = &geometry.triangles[t * 3];
    if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= pointCount || idx[1] >= pointCount ||
        idx[2] >= pointCount)
      continue;
    // Downward faces at the very bottom of the scenery (the ground's
    // underside) have nothing below them to walk or to block; leaving them
    // out halves the spans of a map's ground. An upward face there (a
    // single-sided floor) stays.
    const Vec3 &a = geometry.points[idx[0]], &b = geometry.points[idx[1]], &c = geometry.points[idx[2]];
    if (std::fmax(a.y, std::fmax(b.y, c.y)) < lowest + 1e-3f && Vec3::cross(b - a, c - a).y < 0) continue;
    tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
  }
  const int usedTris = static_cast<int>(tris.size() / 3);

  rcConfig cfg{};
  cfg.cs = desc.cellSize;
  cfg.ch = desc.cellHeight;
  cfg.walkableSlopeAngle = desc.agentSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(desc.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(desc.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(desc.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Islands under half a square metre are dropped (a crate's lid stays).
  cfg.minRegionArea = std::max(1, static_cast<int>(std::ceil(0.5f / (cfg.cs * cfg.cs))));
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kVertsPerPoly;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch * 1.0f;
  rcCalcBounds(verts.data(), pointCount, cfg.bmin, cfg.bmax);
  // One grid covers the map; a map too wide for it (or with points at no
  // finite place) says so instead of asking Recast for billions of cells.
  double across = (static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs;
  double along = (static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
  double tall = (static_cast<double>(cfg.bmax[1]) - cfg.bmin[1]) / cfg.ch;
  if (!(across * along <= 16e6) || !(tall <= 1e6)) {
    Log::warning("navigation mesh: the scenery spans " + std::to_string(across) + " x " + std::to_string(along) +
                 " cells, too many for one grid; no mesh built");
    return finish(false);
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  // Every tile rasterises the same walkable marks.
  std::vector<unsigned char> areas(static_cast<size_t>(usedTris), RC_NULL_AREA);
  {
    rcContext ctx(false);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), pointCount, tris.data(), usedTris,
                            areas.data());
  }
  const TileInput input{verts.data(), pointCount, tris.data(), areas.data(), usedTris, desc};

  // A small map is one grid, as it always was; a town-sized one is cut in
  // tiles built side by side on the machine's cores.
  const bool tiled = static_cast<long long>(cfg.width) * cfg.height > kSingleGridCells;
  const int tilesX = tiled ? (cfg.width + kTileCells - 1) / kTileCells : 1;
  const int tilesZ = tiled ? (cfg.height + kTileCells - 1) / kTileCells : 1;
  const int tileCount = tilesX * tilesZ;
  std::vector<TileResult> results(static_cast<size_t>(tileCount));
  auto buildOne = [&](int index) {
    const int tx = index % tilesX, tz = index / tilesX;
    rcConfig tileCfg = cfg;
    if (tiled) {
      tileCfg.tileSize = kTileCells;
      tileCfg.borderSize = cfg.walkableRadius + 3;
      tileCfg.width = tileCfg.height = kTileCells + 2 * tileCfg.borderSize;
      const float tileMetres = kTileCells * cfg.cs, border = tileCfg.borderSize * cfg.cs;
      tileCfg.bmin[0] = cfg.bmin[0] + tx * tileMetres - border;
      tileCfg.bmin[2] = cfg.bmin[2] + tz * tileMetres - border;
      tileCfg.bmax[0] = cfg.bmin[0] + (tx + 1) * tileMetres + border;
      tileCfg.bmax[2] = cfg.bmin[2] + (tz + 1) * tileMetres + border;
    }
    results[static_cast<size_t>(index)] = buildTile(input, tileCfg, tx, tz);
  };
  if (tileCount == 1) {
    buildOne(0);
  } else {
    std::atomic<int> next{0};
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(8, tileCount));
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; ++w)
      pool.emplace_back([&] {
        for (int i = next++; i < tileCount; i = next++) buildOne(i);
      });
    for (int i = next++; i < tileCount; i = next++) buildOne(i);
    for (std::thread& t : pool) t.join();
  }

  int polys = 0;
  for (const TileResult& r : results) {
    if (r.failure == TileResult::TooManyVertices) {
      Log::warning("navigation mesh: more than 65535 vertices for one tile; no mesh built");
      for (TileResult& each : results) dtFree(each.data);
      return finish(false);
    }
    if (r.failure == TileResult::RecastFailed || r.failure == TileResult::DetourFailed) {
      Log::warning("navigation mesh: Recast or Detour could not build a tile; no mesh built");
      for (TileResult& each : results) dtFree(each.data);
      return finish(false);
    }
    polys += r.polys;
  }
  if (polys == 0) {
    Log::warning("navigation mesh: the scenery has no walkable area for an agent of radius " +
                 std::to_string(desc.agentRadius) + " m and height " + std::to_string(desc.agentHeight) +
                 " m; the mesh is empty");
    for (TileResult& each : results) dtFree(each.data);
    return finish(false);
  }

  mesh_ = dtAllocNavMesh();
  bool ready = mesh_ != nullptr;
  if (ready && !tiled) {
    TileResult& only = results[0];
    ready = dtStatusSucceed(mesh_->init(only.data, only.size, DT_TILE_FREE_DATA));
    if (ready) only.data = nullptr;  // the mesh owns it now
  } else if (ready) {
    dtNavMeshParams params{};
    rcVcopy(params.orig, cfg.bmin);
    params.tileWidth = params.tileHeight = kTileCells * cfg.cs;
    params.maxTiles = tileCount;
    // A polygon reference holds the tile's number, the polygon's and a salt
    // of at least 10 bits in 32.
    const int tileBits = static_cast<int>(std::ceil(std::log2(std::max(2, tileCount))));
    params.maxPolys = 1 << std::min(20, 22 - tileBits);
    ready = dtStatusSucceed(mesh_->init(&params));
    for (TileResult& r : results) {
      if (!ready || !r.data) continue;
      ready = dtStatusSucceed(mesh_->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr));
      if (ready) r.data = nullptr;
    }
  }
  for (TileResult& r : results) dtFree(r.data);
  if (!ready) {
    Log::warning("navigation mesh: Detour could not take the mesh; no mesh built");
    clear();
    return finish(false);
  }
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(mesh_, 4096))) {
    clear();
    return finish(false);
  }
  polyCount_ = polys;
  return finish(true);
}

namespace {

TileResult buildTile(const TileInput& in, const rcConfig& cfg, int tileX, int tileZ) {
  TileResult out;
  rcContext ctx(false);
  RecastParts parts;
  auto failed = [&out](TileResult::Failure why) {
    out.failure = why;
    return out;
  };
  parts.solid = rcAllocHeightfield();
  if (!parts.solid || !rcCreateHeightfield(&ctx, *parts.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return failed(TileResult::RecastFailed);
  if (!rcRasterizeTriangles(&ctx, in.verts, in.pointCount, in.tris, in.areas, in.triCount, *parts.solid,
                            cfg.walkableClimb))
    return failed(TileResult::RecastFailed);
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *parts.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *parts.solid);

  parts.compact = rcAllocCompactHeightfield();
  if (!parts.compact ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.solid, *parts.compact))
    return failed(TileResult::RecastFailed);
  rcFreeHeightField(parts.solid);
  parts.solid = nullptr;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *parts.compact)) return failed(TileResult::RecastFailed);
  // Monotone regions: half the time of watershed's on a town-sized grid;
  // the longer, thinner polygons it gives are walked as well once the path
  // is pulled straight.
  if (!rcBuildRegionsMonotone(&ctx, *parts.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return failed(TileResult::RecastFailed);
  parts.contours = rcAllocContourSet();
  if (!parts.contours ||
      !rcBuildContours(&ctx, *parts.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *parts.contours))
    return failed(TileResult::RecastFailed);
  if (parts.contours->nconts == 0) return out;  // nothing to walk in this tile
  parts.polys = rcAllocPolyMesh();
  if (!parts.polys || !rcBuildPolyMesh(&ctx, *parts.contours, cfg.maxVertsPerPoly, *parts.polys))
    return failed(TileResult::RecastFailed);
  parts.detail = rcAllocPolyMeshDetail();
  if (!parts.detail || !rcBuildPolyMeshDetail(&ctx, *parts.polys, *parts.compact, cfg.detailSampleDist,
                                              cfg.detailSampleMaxError, *parts.detail))
    return failed(TileResult::RecastFailed);
  if (parts.polys->npolys == 0) return out;
  if (parts.polys->nverts >= 0xffff) return failed(TileResult::TooManyVertices);
  for (int i = 0; i < parts.polys->npolys; ++i)
    parts.polys->flags[i] = parts.polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = parts.polys->verts;
  params.vertCount = parts.polys->nverts;
  params.polys = parts.polys->polys;
  params.polyAreas = parts.polys->areas;
  params.polyFlags = parts.polys->flags;
  params.polyCount = parts.polys->npolys;
  params.nvp = parts.polys->nvp;
  params.detailMeshes = parts.detail->meshes;
  params.detailVerts = parts.detail->verts;
  params.detailVertsCount = parts.detail->nverts;
  params.detailTris = parts.detail->tris;
  params.detailTriCount = parts.detail->ntris;
  params.walkableHeight = in.desc.agentHeight;
  params.walkableRadius = in.desc.agentRadius;
  params.walkableClimb = in.desc.agentClimb;
  params.tileX = tileX;
  params.tileY = tileZ;
  params.tileLayer = 0;
  rcVcopy(params.bmin, parts.polys->bmin);
  rcVcopy(params.bmax, parts.polys->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return failed(TileResult::DetourFailed);
  out.polys = parts.polys->npolys;
  return out;
}

}  // namespace

uint64_t NavMesh::nearestPoly(const Vec3& point, const Vec3& extents, Vec3* onMesh) const {
  if (!query_) return 0;
  float centre[3] = {point.x, point.y, point.z};
  float half[3] = {extents.x, extents.y, extents.z};
  float nearest[3] = {0, 0, 0};
  dtPolyRef ref = 0;
  if (dtStatusFailed(query_->findNearestPoly(centre, half, filter_.get(), &ref, nearest)) || !ref) return 0;
  if (onMesh) *onMesh = {nearest[0], nearest[1], nearest[2]};
  return ref;
}

std::optional<Vec3> NavMesh::nearestPoint(const Vec3& point, float maxDistance) const {
  if (!query_ || !std::isfinite(maxDistance) || maxDistance < 0 || !std::isfinite(point.x) ||
      !std::isfinite(point.y) || !std::isfinite(point.z))
    return std::nullopt;
  Vec3 onMesh;
  if (!nearestPoly(point, {maxDistance, maxDistance, maxDistance}, &onMesh)) return std::nullopt;
  // The search box reaches into its corners; the distance is a sphere's.
  if ((onMesh - point).length() > maxDistance) return std::nullopt;
  return onMesh;
}

std::vector<Vec3> NavMesh::findPath(const Vec3& from, const Vec3& to, float snapDistance) const {
  std::vector<Vec3> corners;
  Vec3 start, end;
  Vec3 extents{snapDistance, snapDistance, snapDistance};
  dtPolyRef startRef = static_cast<dtPolyRef>(nearestPoly(from, extents, &start));
  dtPolyRef endRef = static_cast<dtPolyRef>(nearestPoly(to, extents, &end));
  if (!startRef || !endRef) return corners;
  dtPolyRef path[kMaxPathPolys];
  int pathCount = 0;
  float s[3] = {start.x, start.y, start.z}, e[3] = {end.x, end.y, end.z};
  if (dtStatusFailed(query_->findPath(startRef, endRef, s, e, filter_.get(), path, &pathCount, kMaxPathPolys)) ||
      pathCount == 0)
    return corners;
  // A partial path ends on the last polygon reached, at its point nearest the goal.
  if (path[pathCount - 1] != endRef) query_->closestPointOnPoly(path[pathCount - 1], e, e, nullptr);
  float straight[kMaxPathPolys * 3];
  int straightCount = 0;
  query_->findStraightPath(s, e, path, pathCount, straight, nullptr, nullptr, &straightCount, kMaxPathPolys);
  corners.reserve(straightCount);
  for (int i = 0; i < straightCount; ++i) corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
  return corners;
}

}  // namespace bw
