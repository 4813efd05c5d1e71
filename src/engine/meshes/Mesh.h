#pragma once
// The built-in procedural meshes. All are unit sized and centred on the
// origin: "cube" 1 x 1 x 1; "sphere" diameter 1; "cylinder" diameter 1,
// height 1 along y; "capsule" diameter 0.5, height 1 along y (the usual
// 1:2 capsule, fitting the unit cube); "plane" 1 x 1 in x and z at y = 0,
// facing up; "wedge" a ramp filling the lower-front half of the unit cube:
// flat bottom, upright back face at z = +0.5, slope rising from the bottom
// front edge (z = -0.5) to the top back edge.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace bw {

enum class MeshId : int { None = -1, Cube, Sphere, Cylinder, Capsule, Plane, Wedge, Count };

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // triangles, counter-clockwise seen from outside
  Vec3 boundsMin, boundsMax;      // metres, local
};

// MeshId::None for an unknown name.
MeshId meshIdFromName(std::string_view name);
const char* meshName(MeshId id);
// The built mesh (made once); null for None.
const MeshData* builtinMesh(MeshId id);

}  // namespace bw
