/*
 * Turns a scene's static colliders into triangles, has one navigation mesh built from them on
 * first need, and moves agents over it with Detour's crowd. An agent enters with its foot point
 * snapped to the mesh and gets a crowd index, which is also its place in slots_. A destination is
 * only requested at first; the crowd plans it during later steps, and the step that finds it ready
 * copies the corners to the agent. Each step pushes edited settings, advances the crowd, then
 * writes positions back to the objects. The physics step hook is held while agents are in the
 * crowd.
 */
#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/scene/Transform.h"

namespace bw {

namespace {

// Three coordinates near a float's limit print some 40 digits each and don't fit; snprintf then
// cuts the text but still ends it.
std::string describe(const Vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return buf;
}

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The object's height above the agent's foot point; an unreadable offset is none.
Vec3 lift(const NavMeshAgent& a) { return {0, std::isfinite(a.baseOffset) ? a.baseOffset : 0.0f, 0}; }

// Adds a triangle turned so that its face points along `outward`.
void addFacing(NavGeometry& g, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward) {
  // Swapping b and c negates the cross product, so either order of input ends up facing outward. A
  // product of exactly 0 keeps the order given.
  if (Vec3::dot(Vec3::cross(b - a, c - a), outward) >= 0)
    g.addTriangle(a, b, c);
  else
    g.addTriangle(a, c, b);
}

// Six faces of a box given by its eight corners (bit 0 x, bit 1 y, bit 2 z
// on the positive side) and its centre.
void addBox(NavGeometry& g, const Vec3 (&corner)[8], const Vec3& centre) {
  // Faces come in pairs: x low and high, then y, then z. Each lists its corners round the rim, so
  // the diagonal from first to third splits it in two; the winding is free, as addFacing settles
  // it.
  static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& f : kFaces) {
    Vec3 faceCentre = (corner[f[0]] + corner[f[1]] + corner[f[2]] + corner[f[3]]) * 0.25f;
    // Outward is measured from the box's own centre, so it holds for turned and mirrored boxes
    // too.
    Vec3 outward = faceCentre - centre;
    addFacing(g, corner[f[0]], corner[f[1]], corner[f[2]], outward);
    addFacing(g, corner[f[0]], corner[f[2]], corner[f[3]], outward);
  }
}

void addBounds(NavGeometry& g, const Bounds& b) {
  Vec3 corner[8];
  // Corner 5 is binary 101: the high x, the low y and the high z. addBox counts on this numbering.
  for (int i = 0; i < 8; ++i)
    corner[i] = {(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
  addBox(g, corner, b.center());
}

void addCollider(NavGeometry& g, const Collider& collider) {
  const Transform& t = collider.transform();
  Collider::Shape shape = collider.shape();
  if (shape.kind == Collider::Shape::Box) {
    Vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
      // With half extents (1, 2, 3), corner 3 lies at (+1, +2, -3) from the shape's centre.
      Vec3 local = shape.center + Vec3{(i & 1) ? shape.halfExtents.x : -shape.halfExtents.x,
                                       (i & 2) ? shape.halfExtents.y : -shape.halfExtents.y,
                                       (i & 4) ? shape.halfExtents.z : -shape.halfExtents.z};
      // Each corner is transformed by itself, so a turned box keeps its true slopes instead of
      // growing into its world bounds.
      corner[i] = t.transformPoint(local);
    }
    addBox(g, corner, t.transformPoint(shape.center));
    return;
  }
  if ((shape.kind == Collider::Shape::TriangleMesh || shape.kind == Collider::Shape::ConvexHull)) {
    // Hulls go in by their faces when they have them. A collider that is no MeshCollider, or has
    // no triangles, falls through to the bounds below.
    auto* mesh = dynamic_cast<const MeshCollider*>(&collider);
    if (mesh && !mesh->triangles().empty()) {
      const auto& pts = mesh->points();
      const auto& tris = mesh->triangles();
      // Our meshes wind counter-clockwise seen from outside, which in a
      // left-handed world puts the cross product inward; Recast wants it
      // outward. A mirroring scale turns that round once more.
      Vec3 s = t.lossyScale();
      // Only an odd number of negative factors mirrors: (-1, 1, 1) does, while (-1, -1, 1) is just
      // a half turn.
      bool mirrored = s.x * s.y * s.z < 0;
      for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        int a = tris[i], b = tris[i + 1], c = tris[i + 2];
        int n = static_cast<int>(pts.size());
        // A triangle with an index outside the points is left out and the rest of the mesh still
        // counts.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        Vec3 wa = t.transformPoint(pts[a]), wb = t.transformPoint(pts[b]), wc = t.transformPoint(pts[c]);
        if (mirrored)
          g.addTriangle(wa, wb, wc);
        else
          g.addTriangle(wa, wc, wb);
      }
      return;
    }
  }
  // Round shapes and hulls without faces stand in the scenery as their bounds.
  addBounds(g, collider.bounds());
}

}  // namespace

NavWorld::NavWorld(Scene& scene) : scene_(scene) {}

NavWorld::~NavWorld() {
  // The hook goes first, so physics keeps no reference to this object. Members are destroyed after
  // this body, so the crowd is freed before mesh_ is.
  if (hooked_)
    if (PhysicsWorld* physics = scene_.findExtension<PhysicsWorld>()) physics->removeStepHook(*this);
  dtFreeCrowd(crowd_);
}

NavGeometry NavWorld::staticGeometry(Scene& scene) {
  NavGeometry g;
  scene.forEachObject([&](GameObject& obj) {
    if (!obj.activeInHierarchy() || obj.isDestroying()) return;
    for (const auto& c : obj.components()) {
      auto* collider = dynamic_cast<Collider*>(c.get());
      // Triggers block nobody, so they are neither floor nor wall.
      if (!collider || collider->isDestroyed() || !collider->enabled() || collider->isTrigger()) continue;
      // Characters and bodies with a rigidbody can move away; cut into the mesh they would leave a
      // hole or a floor where they once stood.
      if (dynamic_cast<CharacterController*>(collider)) continue;
      if (collider->attachedRigidbody()) continue;
      addCollider(g, *collider);
    }
  });
  return g;
}

void NavWorld::ensureBuilt() {
  if (built_) return;
  // Set before the work, so a failed build is not tried again for every agent. crowd_ then stays
  // null, which the agent methods and step() test for.
  built_ = true;
  if (auto* surface = scene_.findObjectOfType<NavMeshSurface>()) desc_ = surface->desc();
  NavGeometry geometry = staticGeometry(scene_);
  if (mesh_.build(geometry, desc_)) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", mesh_.buildMilliseconds());
    Log::info("navigation mesh of " + scene_.name() + ": " + std::to_string(mesh_.polyCount()) + " polygons from " +
              std::to_string(geometry.triangles.size() / 3) + " triangles in " + ms + " ms");
    crowd_ = dtAllocCrowd();
    // Detour sizes its search boxes by this largest radius, which is why crowdParams holds every
    // agent to it.
    if (!crowd_ || !crowd_->init(kMaxAgents, kMaxAgentRadius, mesh_.detourMesh())) {
      Log::error("navigation: the crowd could not be made; agents stand still");
      dtFreeCrowd(crowd_);
      crowd_ = nullptr;
      return;
    }
    setUpCrowd(*crowd_);
  }
}

// Changes avoidance slot 0, the one crowdParams gives to every agent. It must run after the
// crowd's init, which fills the slots with defaults; values not named here keep those.
void NavWorld::setUpCrowd(dtCrowd& crowd) {
  // Avoidance of middling quality: Detour's sample's "medium" setting.
  dtObstacleAvoidanceParams params = *crowd.getObstacleAvoidanceParams(0);
  params.velBias = 0.5f;
  params.adaptiveDivs = 5;
  params.adaptiveRings = 2;
  params.adaptiveDepth = 2;
  crowd.setObstacleAvoidanceParams(0, &params);
}

void NavWorld::crowdParams(const NavMeshAgent& a, dtCrowdAgentParams& p) {
  p = dtCrowdAgentParams{};
  p.radius = std::fmin(std::fmax(a.radius, 0.01f), kMaxAgentRadius);
  // Out-of-range or unreadable values are held to what a walker can be
  // (fmax and fmin take the number over a NaN).
  p.height = std::fmin(std::fmax(a.height, 0.01f), 100.0f);
  p.maxAcceleration = std::fmin(std::fmax(a.acceleration, 0.0f), 1000.0f);
  p.maxSpeed = std::fmin(std::fmax(a.speed, 0.0f), 100.0f);
  // Both ranges grow with the agent: a radius of 0.5 m looks 6 m round for neighbours and walls,
  // and 15 m ahead for shortcuts.
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (a.avoidOthers) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.separationWeight = 2.0f;
}

std::optional<Vec3> NavWorld::nearestPoint(const Vec3& point, float maxDistance) {
  ensureBuilt();
  return mesh_.nearestPoint(point, maxDistance);
}

// Needs a live crowd and an agent with an index. The applied values are the raw fields, not the
// clamped ones: a speed of 150 goes to the crowd as 100 but is remembered as 150, so step() sees
// no edit.
void NavWorld::pushParams(NavMeshAgent& a) {
  dtCrowdAgentParams p;
  crowdParams(a, p);
  crowd_->updateAgentParameters(a.crowdIndex_, &p);
  a.appliedSpeed_ = a.speed;
  a.appliedAcceleration_ = a.acceleration;
  a.appliedRadius_ = a.radius;
  a.appliedHeight_ = a.height;
  a.appliedAvoid_ = a.avoidOthers;
}

bool NavWorld::addAgent(NavMeshAgent& agent) {
  ensureBuilt();
  std::string who = "navigation agent " + agent.gameObject().path();
  if (!crowd_) {
    Log::warning(who + ": the scene has no walkable navigation mesh; the agent stands still");
    return false;
  }
  Vec3 feet = agent.transform().position() - lift(agent);
  Vec3 onMesh;
  // Half sizes of the search box: a radius of 0.8 m reaches 1.6 m to each side, and one of 0.5 m
  // or less reaches 1 m.
  float reach = std::fmax(agent.radius * 2.0f, 1.0f);
  if (!finite(feet) || !mesh_.nearestPoly(feet, {reach, std::fmax(agent.height, 1.0f), reach}, &onMesh)) {
    Log::warning(who + ": no navigation mesh near " + describe(feet) + "; the agent stands still");
    return false;
  }
  dtCrowdAgentParams p;
  crowdParams(agent, p);
  float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
  int idx = crowd_->addAgent(pos, &p);
  if (idx < 0) {
    Log::warning(who + ": the crowd is full (" + std::to_string(kMaxAgents) + " agents); the agent stands still");
    return false;
  }
  // The index must be set before pushParams, which addresses the crowd's agent by it. That call
  // also records the applied values, so the first step finds nothing to push.
  agent.crowdIndex_ = idx;
  pushParams(agent);
  if (static_cast<int>(slots_.size()) <= idx) slots_.resize(idx + 1);
  slots_[idx] = &agent;
  // The count goes up whatever hooked_ says; only the first agent in adds the hook.
  if (agentCount_++ == 0 && !hooked_) {
    PhysicsWorld::of(scene_).addStepHook(*this);
    hooked_ = true;
  }
  return true;
}

void NavWorld::removeAgent(NavMeshAgent& agent) {
  int idx = agent.crowdIndex_;
  // An agent may be disabled without ever having joined, or be removed twice; returning here keeps
  // agentCount_ right.
  if (idx < 0 || !crowd_) return;
  crowd_->removeAgent(idx);
  if (idx < static_cast<int>(slots_.size())) slots_[idx].reset();
  agent.crowdIndex_ = -1;
  if (--agentCount_ == 0 && hooked_) {
    if (PhysicsWorld* physics = scene_.findExtension<PhysicsWorld>()) physics->removeStepHook(*this);
    hooked_ = false;
  }
}

bool NavWorld::requestTarget(NavMeshAgent& agent, const Vec3& target) {
  std::string who = "navigation agent " + agent.gameObject().path();
  if (agent.crowdIndex_ < 0 || !crowd_) {
    Log::warning(who + ": not on a navigation mesh; destination " + describe(target) + " ignored");
    return false;
  }
  Vec3 onMesh;
  float reach = std::fmax(agent.radius * 2.0f, 1.0f);
  // A target with a NaN or infinity never reaches Detour; it gets reference 0 and is refused like
  // a point off the mesh.
  dtPolyRef ref = finite(target) ? static_cast<dtPolyRef>(mesh_.nearestPoly(
                                       target, {reach, std::fmax(agent.height, 1.0f), reach}, &onMesh))
                                 : 0;
  if (!ref) {
    Log::warning(who + ": destination " + describe(target) + " is off the navigation mesh; kept its course");
    return false;
  }
  float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
  if (!crowd_->requestMoveTarget(agent.crowdIndex_, ref, pos)) {
    Log::warning(who + ": the crowd refused destination " + describe(target));
    return false;
  }
  // The snapped point is kept, not the caller's, so arrival is measured to a place the agent can
  // stand on.
  agent.destination_ = onMesh;
  agent.hasPath_ = true;
  agent.pathPending_ = true;
  return true;
}

void NavWorld::warpAgent(NavMeshAgent& agent, const Vec3& position) {
  if (!finite(position)) {
    Log::warning("navigation agent " + agent.gameObject().path() + ": cannot be moved to " + describe(position));
    return;
  }
  // The move is made by leaving the crowd and joining again. The new crowd agent has no target, so
  // the old plan is dropped as well.
  if (agent.crowdIndex_ >= 0) removeAgent(agent);
  // Must come before addAgent, which reads the foot point from the transform. If joining fails,
  // the object stays here, outside the crowd.
  agent.transform().setPosition(position + lift(agent));
  agent.hasPath_ = false;
  agent.pathPending_ = false;
  agent.path_.clear();
  if (addAgent(agent)) {
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex_);
    agent.transform().setPosition(Vec3{a->npos[0], a->npos[1], a->npos[2]} + lift(agent));
  }
}

// Returns the foot point the agent really ended at, which step() uses to judge arrival.
Vec3 NavWorld::walkSolid(NavMeshAgent& a, CharacterController& body, const Vec3& feet, float dt) {
  // The crowd knows the scenery it was cut from, not what was spawned since
  // nor the player: the body sweeps toward the crowd's step and stops (or
  // slides) at whatever solid it meets. The height stays the mesh's.
  const Vec3 before = a.transform().position();
  const Vec3 wanted = feet + lift(a);
  // The sweep is level because the mesh sets the height; the body's own y after it is overwritten
  // below.
  body.move({wanted.x - before.x, 0, wanted.z - before.z});
  Vec3 reached = a.transform().position();
  reached.y = wanted.y;
  a.transform().setPosition(reached);
  // Only the level distance counts, and a shortfall under 0.1 mm is taken as the full step.
  const float shortBy = std::hypot(reached.x - wanted.x, reached.z - wanted.z);
  if (shortBy < 1e-4f) return feet;
  // Held back: the agent goes on from where its body stands, at the speed
  // it really made.
  dtCrowdAgent* ca = crowd_->getEditableAgent(a.crowdIndex_);
  const float at[3] = {reached.x, feet.y, reached.z};
  // The corridor slides along the mesh toward the body and keeps its path joined to the new place.
  // Its result, not the body's point, becomes the crowd's position; otherwise the crowd's agent
  // would run on past the obstacle without its body.
  ca->corridor.movePosition(at, mesh_.detourQuery(), crowd_->getFilter(ca->params.queryFilterType));
  dtVcopy(ca->npos, ca->corridor.getPos());
  const Vec3 onMesh{ca->npos[0], ca->npos[1], ca->npos[2]};
  if (dt > 0) {
    // Foot point to foot point, hence the lift taken off: 0.05 m made in 0.02 s is 2.5 m/s.
    const Vec3 made = (onMesh - (before - lift(a))) / dt;
    ca->vel[0] = made.x;
    ca->vel[1] = 0;
    ca->vel[2] = made.z;
    a.velocity_ = {made.x, 0, made.z};
  }
  a.transform().setPosition(onMesh + lift(a));
  return onMesh;
}

void NavWorld::step(float dt) {
  // Written as a negation so that a NaN time step is refused along with zero and negative ones.
  if (!crowd_ || agentCount_ == 0 || !(dt > 0)) return;
  // Edits go in before the update, so they already act in this step.
  for (auto& slot : slots_) {
    NavMeshAgent* a = slot.get();
    if (!a) continue;
    if (a->speed != a->appliedSpeed_ || a->acceleration != a->appliedAcceleration_ || a->radius != a->appliedRadius_ ||
        a->height != a->appliedHeight_ || a->avoidOthers != a->appliedAvoid_)
      pushParams(*a);
  }
  crowd_->update(dt, nullptr);
  const dtNavMeshQuery* query = crowd_->getNavMeshQuery();
  for (auto& slot : slots_) {
    NavMeshAgent* a = slot.get();
    if (!a) continue;
    const dtCrowdAgent* ca = crowd_->getAgent(a->crowdIndex_);
    Vec3 feet{ca->npos[0], ca->npos[1], ca->npos[2]};
    if (!finite(feet)) continue;
    // Stored before walkSolid, which replaces it with the speed really made when the body is held
    // back.
    a->velocity_ = {ca->vel[0], ca->vel[1], ca->vel[2]};
    if (CharacterController* body = a->gameObject().getComponent<CharacterController>();
        body && body->isActiveAndEnabled()) {
      feet = walkSolid(*a, *body, feet, dt);
    } else {
      a->transform().setPosition(feet + lift(*a));
    }
    if (!a->hasPath_) continue;
    if (a->pathPending_) {
      // In the other states the crowd is still planning, so the path stays pending for a later
      // step.
      if (ca->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        Log::warning("navigation agent " + a->gameObject().path() + ": no path to " + describe(a->destination_));
        a->pathPending_ = false;
        a->hasPath_ = false;
        a->path_.clear();
      } else if (ca->targetState == DT_CROWDAGENT_TARGET_VALID) {
        constexpr int kMaxCorners = 256;
        float corners[kMaxCorners * 3];
        int count = 0;
        // Starts at the crowd's position, which walkSolid may just have corrected. A path of more
        // than 256 corners is cut off there.
        query->findStraightPath(ca->npos, ca->corridor.getTarget(), ca->corridor.getPath(),
                                ca->corridor.getPathCount(), corners, nullptr, nullptr, &count, kMaxCorners);
        a->path_.clear();
        for (int i = 0; i < count; ++i) a->path_.push_back({corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]});
        a->pathPending_ = false;
      }
    }
    if (!a->pathPending_ && a->hasPath_) {
      Vec3 toGoal = a->destination_ - feet;
      // Height is left out, so only level distance decides arrival. With a stoppingDistance of 0
      // the test below never passes and the target stays with the crowd.
      toGoal.y = 0;
      float arrive = std::fmax(a->stoppingDistance, 0.0f);
      if (arrive > 0 && toGoal.length() <= arrive) {
        crowd_->resetMoveTarget(a->crowdIndex_);
        a->hasPath_ = false;
      }
    }
  }
}

}  // namespace bw
