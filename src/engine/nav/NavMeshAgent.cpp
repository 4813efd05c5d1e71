#include "engine/nav/NavMeshAgent.h"

#include "engine/nav/NavWorld.h"

namespace bw {

BW_REFLECT(NavMeshAgent, Component, field("speed", &NavMeshAgent::speed),
           field("acceleration", &NavMeshAgent::acceleration), field("radius", &NavMeshAgent::radius),
           field("height", &NavMeshAgent::height), field("stoppingDistance", &NavMeshAgent::stoppingDistance),
           field("baseOffset", &NavMeshAgent::baseOffset), field("avoidOthers", &NavMeshAgent::avoidOthers),
           field("destination", &NavMeshAgent::destination_), field("hasPath", &NavMeshAgent::hasPath_),
           field("pathPending", &NavMeshAgent::pathPending_), field("path", &NavMeshAgent::path_),
           field("velocity", &NavMeshAgent::velocity_), readonly("isOnNavMesh", &NavMeshAgent::isOnNavMesh))

// The agent joins the crowd on its first frame, when the scenery of the map
// is in place, and again whenever it is enabled after that.
void NavMeshAgent::start() {
  started_ = true;
  join();
}

void NavMeshAgent::onEnable() {
  if (started_) join();
}

void NavMeshAgent::onDisable() {
  if (NavWorld* nav = scene().findExtension<NavWorld>()) nav->removeAgent(*this);
}

void NavMeshAgent::join() {
  if (crowdIndex_ >= 0) return;
  // A clone carries its template's plan in its fields but not its place in a crowd.
  hasPath_ = false;
  pathPending_ = false;
  path_.clear();
  NavWorld::of(scene()).addAgent(*this);
}

bool NavMeshAgent::setDestination(const Vec3& target) { return NavWorld::of(scene()).requestTarget(*this, target); }

void NavMeshAgent::warp(const Vec3& position) { NavWorld::of(scene()).warpAgent(*this, position); }

}  // namespace bw
