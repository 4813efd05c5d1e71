/*
 * Generates the built-in shapes once and hands out pointers to them by id. Each make function
 * fills a Builder, through quad, revolve and disc or by adding vertices and triangles directly,
 * then calls finish, which settles the winding, computes the bounds and moves the mesh out. Shape
 * code therefore need not care about corner order, but its normals must point outward. The shapes
 * all fit in a unit cube centred on the origin.
 */
#include "engine/meshes/Mesh.h"

#include <array>
#include <cmath>

namespace bw {

namespace {

// Collects one mesh. Use a new one for each shape, since finish moves the data away.
struct Builder {
  MeshData mesh;

  uint16_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    mesh.vertices.push_back({p, n.normalized(), uv});
    // Indices are 16 bits, so a mesh may hold at most 65536 vertices before they wrap. The
    // capsule, the largest here, has 18 rings of 33, or 594.
    return static_cast<uint16_t>(mesh.vertices.size() - 1);
  }
  void triangle(uint16_t a, uint16_t b, uint16_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // A flat quad with outward normal `n`; `up` lies in its plane, half sizes
  // are the lengths of the axes.
  void quad(Vec3 centre, Vec3 n, Vec3 up, float halfWidth, float halfHeight) {
    Vec3 v = up.normalized() * halfHeight;
    Vec3 u = Vec3::cross(n, up).normalized() * halfWidth;  // right as seen from outside
    // Every quad gets four vertices of its own, so neighbouring faces keep separate flat normals
    // and texture corners; the cube has 24 vertices, not 8.
    uint16_t a = vertex(centre - u - v, n, {0, 0});
    uint16_t b = vertex(centre + u - v, n, {1, 0});
    uint16_t c = vertex(centre + u + v, n, {1, 1});
    uint16_t d = vertex(centre - u + v, n, {0, 1});
    triangle(a, b, c);
    triangle(a, c, d);
  }
  // Our world is left-handed: a triangle seen counter-clockwise from outside
  // has its cross product pointing inward. Every triangle is put that way
  // round, judged by its vertex normals, so back faces cull correctly.
  MeshData finish() {
    auto& v = mesh.vertices;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const MeshVertex& a = v[mesh.indices[i]];
      const MeshVertex& b = v[mesh.indices[i + 1]];
      const MeshVertex& c = v[mesh.indices[i + 2]];
      Vec3 cross = Vec3::cross(b.position - a.position, c.position - a.position);
      // The cube face at z = -0.5 has a cross product of (0, 0, 1) and normals summing to (0, 0,
      // -3): the dot is -3 and it stays. A positive dot means outward, and swapping two corners
      // reverses it.
      if (Vec3::dot(cross, a.normal + b.normal + c.normal) > 0) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    }
    // Starts inside out so that the first vertex sets both ends.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& p : v) {
      lo = Vec3::min(lo, p.position);
      hi = Vec3::max(hi, p.position);
    }
    mesh.boundsMin = lo;
    mesh.boundsMax = hi;
    // mesh is a member, so a plain return would copy it.
    return std::move(mesh);
  }
};

MeshData makeCube() {
  Builder b;
  b.quad({0, 0, -0.5f}, Vec3::back(), Vec3::up(), 0.5f, 0.5f);
  b.quad({0, 0, 0.5f}, Vec3::forward(), Vec3::up(), 0.5f, 0.5f);
  b.quad({-0.5f, 0, 0}, Vec3::left(), Vec3::up(), 0.5f, 0.5f);
  b.quad({0.5f, 0, 0}, Vec3::right(), Vec3::up(), 0.5f, 0.5f);
  b.quad({0, 0.5f, 0}, Vec3::up(), Vec3::forward(), 0.5f, 0.5f);
  b.quad({0, -0.5f, 0}, Vec3::down(), Vec3::back(), 0.5f, 0.5f);
  return b.finish();
}

MeshData makePlane() {
  Builder b;
  // A single face with its normal up: there is no underside, and the bounds have no height.
  b.quad({0, 0, 0}, Vec3::up(), Vec3::forward(), 0.5f, 0.5f);
  return b.finish();
}

// A ring-by-ring surface of revolution about y: `profile` gives (radius, y)
// and the profile normal (nr, ny) at each ring.
struct ProfilePoint {
  float radius, y, nr, ny, v;
};

void revolve(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
  // Indices start after whatever the builder already holds, so surfaces can be combined in one
  // mesh.
  uint16_t first = static_cast<uint16_t>(b.mesh.vertices.size());
  for (const ProfilePoint& p : profile) {
    // The last column repeats the first position with u = 1 instead of 0; sharing the vertices
    // would run the whole texture backwards across the final segment.
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments;
      float a = u * 2 * kPi;
      float cx = std::sin(a), cz = std::cos(a);
      b.vertex({p.radius * cx, p.y, p.radius * cz}, {p.nr * cx, p.ny, p.nr * cz}, {u, p.v});
    }
  }
  int row = segments + 1;
  for (size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < segments; ++s) {
      // With 32 segments a row is 33 long: first = 0, r = 1, s = 2 gives i0 = 35, i1 = 36, i2 = 68
      // and i3 = 69.
      auto i0 = static_cast<uint16_t>(first + r * row + s);
      auto i1 = static_cast<uint16_t>(i0 + 1);
      auto i2 = static_cast<uint16_t>(i0 + row);
      auto i3 = static_cast<uint16_t>(i2 + 1);
      // Skip the degenerate triangles at the poles.
      if (profile[r].radius > 1e-6f) b.triangle(i0, i1, i3);
      // i2 and i3 lie on ring r + 1, i0 and i1 on ring r, so each triangle is tested on the ring
      // holding two of its corners. The tolerance is needed because sin(kPi) in floats is not
      // exactly 0.
      if (profile[r + 1].radius > 1e-6f) b.triangle(i0, i3, i2);
    }
  }
}

void disc(Builder& b, float y, float radius, Vec3 n, int segments) {
  // The disc has its own rim vertices with the flat normal n, which keeps the cylinder's edge
  // sharp instead of shading it round.
  uint16_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
  uint16_t first = static_cast<uint16_t>(b.mesh.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float a = static_cast<float>(s) / segments * 2 * kPi;
    float cx = std::sin(a), cz = std::cos(a);
    b.vertex({radius * cx, y, radius * cz}, n, {0.5f + 0.5f * cx, 0.5f + 0.5f * cz});
  }
  for (int s = 0; s < segments; ++s)
    b.triangle(centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1));
}

MeshData makeSphere() {
  Builder b;
  const int rings = 16, segments = 32;
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / rings;
    float phi = v * kPi;  // from the bottom pole up
    float ny = -std::cos(phi), nr = std::sin(phi);
    // On a sphere the normal is the direction from the centre, so the position is just the normal
    // times the radius 0.5.
    profile.push_back({0.5f * nr, 0.5f * ny, nr, ny, v});
  }
  revolve(b, profile, segments);
  return b.finish();
}

MeshData makeCylinder() {
  Builder b;
  const int segments = 32;
  // Two rings are enough for a straight side, with normals pointing purely outward.
  revolve(b, {{0.5f, -0.5f, 1, 0, 0}, {0.5f, 0.5f, 1, 0, 1}}, segments);
  disc(b, 0.5f, 0.5f, Vec3::up(), segments);
  disc(b, -0.5f, 0.5f, Vec3::down(), segments);
  return b.finish();
}

MeshData makeCapsule() {
  Builder b;
  const int capRings = 8, segments = 32;
  const float radius = 0.25f, half = 0.25f;  // cylinder part from -0.25 to 0.25
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= capRings; ++r) {  // lower cap, pole to equator
    float phi = static_cast<float>(r) / capRings * kPi * 0.5f;
    float ny = -std::cos(phi), nr = std::sin(phi);
    profile.push_back({radius * nr, -half + radius * ny, nr, ny, 0});
  }
  // The equator is added a second time at y = 0.25, after the one at -0.25, with the same
  // horizontal normal. revolve joins those two rings, and that strip is the straight side.
  for (int r = 0; r <= capRings; ++r) {  // upper cap, equator to pole
    float phi = kPi * 0.5f + static_cast<float>(r) / capRings * kPi * 0.5f;
    float ny = -std::cos(phi), nr = std::sin(phi);
    profile.push_back({radius * nr, half + radius * ny, nr, ny, 0});
  }
  // Texture v follows height, not ring number, so the caps and the side share one scale: y = -0.5
  // gives 0 and y = 0.25 gives 0.75.
  for (ProfilePoint& p : profile) p.v = p.y + 0.5f;
  revolve(b, profile, segments);
  return b.finish();
}

MeshData makeWedge() {
  Builder b;
  const float h = 0.5f;
  // Bottom and back faces are whole squares.
  b.quad({0, -h, 0}, Vec3::down(), Vec3::back(), h, h);
  b.quad({0, 0, h}, Vec3::forward(), Vec3::up(), h, h);
  // The slope, from the bottom front edge to the top back edge.
  Vec3 n = Vec3{0, 1, -1}.normalized();
  // The slope rises along (0, 1, 1), which is at right angles to n.
  uint16_t a = b.vertex({-h, -h, -h}, n, {0, 0});
  uint16_t c = b.vertex({h, -h, -h}, n, {1, 0});
  uint16_t d = b.vertex({h, h, h}, n, {1, 1});
  uint16_t e = b.vertex({-h, h, h}, n, {0, 1});
  b.triangle(a, c, d);
  b.triangle(a, d, e);
  // The two triangular sides.
  for (float x : {-h, h}) {
    Vec3 side{x > 0 ? 1.0f : -1.0f, 0, 0};
    uint16_t p = b.vertex({x, -h, -h}, side, {0, 0});
    uint16_t q = b.vertex({x, -h, h}, side, {1, 0});
    uint16_t r = b.vertex({x, h, h}, side, {1, 1});
    // Both sides use the same corner order although they face opposite ways; finish swaps the one
    // at x = -0.5.
    b.triangle(p, q, r);
  }
  return b.finish();
}

}  // namespace

// Searches the names meshName gives, so a name is spelled in one place only. The match is exact
// and case-sensitive.
MeshId meshIdFromName(std::string_view name) {
  for (int i = 0; i < static_cast<int>(MeshId::Count); ++i)
    if (name == meshName(static_cast<MeshId>(i))) return static_cast<MeshId>(i);
  return MeshId::None;
}

const char* meshName(MeshId id) {
  switch (id) {
    case MeshId::Cube: return "cube";
    case MeshId::Sphere: return "sphere";
    case MeshId::Cylinder: return "cylinder";
    case MeshId::Capsule: return "capsule";
    case MeshId::Plane: return "plane";
    case MeshId::Wedge: return "wedge";
    default: return "";
  }
}

const MeshData* builtinMesh(MeshId id) {
  // Built on the first call, once even if threads race, and kept until exit, so returned pointers
  // stay valid. The id is used as the index, so the order of this list must follow the values of
  // MeshId.
  static const std::array<MeshData, static_cast<size_t>(MeshId::Count)> meshes = {
      makeCube(), makeSphere(), makeCylinder(), makeCapsule(), makePlane(), makeWedge()};
  int i = static_cast<int>(id);
  // An id outside the table gives null, so callers must check before use.
  if (i < 0 || i >= static_cast<int>(MeshId::Count)) return nullptr;
  return &meshes[static_cast<size_t>(i)];
}

}  // namespace bw
