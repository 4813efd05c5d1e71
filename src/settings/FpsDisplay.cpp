#include "settings/FpsDisplay.h"

#include <cmath>
#include <cstdio>

#include "engine/app/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"

namespace bw {

BW_REFLECT(FpsDisplay, Component, field("interval", &FpsDisplay::interval), field("text", &FpsDisplay::text),
           field("timer", &FpsDisplay::timer), field("deltaTime", &FpsDisplay::deltaTime))

namespace {

constexpr float kSmoothing = 0.1f;  // share of the new frame time taken each frame

// One decimal, halves away from zero (printf alone rounds the binary value).
std::string oneDecimal(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10) / 10);
  return buf;
}

}  // namespace

std::string FpsDisplay::frameText(float deltaTimeSeconds) {
  const double dt = deltaTimeSeconds;
  const double fps = dt > 0 ? 1.0 / dt : 0;
  char fpsText[32];
  // A clock that stood still from the start has no rate to show.
  if (dt > 0 && std::isfinite(fps) && fps < 1e9)
    std::snprintf(fpsText, sizeof fpsText, "%.0f", std::round(fps));
  else
    std::snprintf(fpsText, sizeof fpsText, "-");
  return oneDecimal(dt * 1000) + " ms (" + fpsText + " fps)";
}

std::string FpsDisplay::physicsText(double stepMilliseconds, int bodies) {
  return " \u00b7 physics " + oneDecimal(stepMilliseconds) + " ms \u00b7 " + std::to_string(bodies) +
         (bodies == 1 ? " body" : " bodies");
}

void FpsDisplay::awake() { text = Ref<Text>(gameObject().getComponent<Text>()); }

void FpsDisplay::update() {
  Engine& engine = Engine::current();
  const float dt = engine.time().deltaTime();
  // A stopped clock has no frame time to average in: taking its zeros would
  // make the first refresh after a pause show too short a frame.
  if (!(dt > 0)) return;
  deltaTime += (dt - deltaTime) * kSmoothing;
  timer += dt;
  if (timer < interval) return;
  timer = 0;
  Text* label = text.get();
  if (!label) return;
  const PhysicsSystem* physics = engine.findSystem<PhysicsSystem>();
  const PhysicsWorld* world = scene().findExtension<PhysicsWorld>();
  label->text = frameText(deltaTime) +
                physicsText(physics ? physics->lastStepMilliseconds() : 0, world ? world->stats().bodies : 0);
}

}  // namespace bw
