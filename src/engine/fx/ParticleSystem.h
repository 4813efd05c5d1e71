#pragma once
// A CPU particle effect: the flame of a thruster, the fire and smoke of an
// explosion. It emits at a rate per second and in timed bursts over a cycle
// of `duration` seconds (repeated when `loop`), from a cone or a sphere
// around its object. Simulation runs in the frame's update with scaled time
// and a seeded random sequence, so a run is repeatable. The FxSystem hands
// the live particles to the renderer as camera-facing quads.
//
// Play starts emitting (a new cycle), Stop ends the emission and lets the
// particles already out die away, Clear removes them at once. isPlaying() is
// true while emitting; isAlive() also while particles remain. With
// `destroyWhenDone` the object is destroyed once this system and every
// particle system below its object have finished.
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/DrawLists.h"
#include "engine/scene/Component.h"

namespace bw {

struct ParticleBurst {
  BW_RECORD(ParticleBurst)
  float time = 0;  // seconds into the cycle
  int count = 10;
};

struct ParticleFloatKey {
  BW_RECORD(ParticleFloatKey)
  float t = 0;  // 0..1 of the particle's life
  float value = 1;
};

struct ParticleColorKey {
  BW_RECORD(ParticleColorKey)
  float t = 0;  // 0..1 of the particle's life
  Color color;
};

class ParticleSystem : public Component {
  BW_COMPONENT(ParticleSystem)

 public:
  enum class Shape { Cone = 0, Sphere = 1 };
  enum class Space { Local = 0, World = 1 };

  // ---- the cycle ----
  float duration = 5;  // seconds
  bool loop = true;
  bool playOnAwake = true;
  bool destroyWhenDone = false;
  // ---- emission ----
  float emissionRate = 10;  // particles per second
  std::vector<ParticleBurst> bursts;
  int maxParticles = 1000;
  // ---- each particle: [min, max], picked at random at birth ----
  Vec2 lifetime{1, 1};   // seconds
  Vec2 startSpeed{5, 5}; // m/s
  Vec2 startSize{1, 1};  // metres
  Color startColor = Color::white();
  // Factor on the start size over the life, linear between keys; empty: 1.
  std::vector<ParticleFloatKey> sizeOverLife;
  // Tint over the life (times startColor), linear between keys; empty: white.
  std::vector<ParticleColorKey> colorOverLife;
  float gravityModifier = 0;  // times the world gravity; negative rises
  float damping = 0;          // per second: velocity falls by e^(-damping * t)
  bool randomRotation = false;
  float rotationSpeed = 0;    // degrees per second, either way at random
  // ---- where particles start ----
  Shape shape = Shape::Cone;
  float coneAngle = 25;        // degrees from the axis
  float radius = 0;            // metres: the cone's base disc, or the sphere
  Vec3 axis{0, 0, 1};          // the cone's direction in the object's frame
  // World: particles stay where they were born; Local: they move with the object.
  Space simulationSpace = Space::Local;
  bool additive = true;        // additive blending (fire); else alpha (smoke)
  int seed = 0;                // 0: derived from the object

  void Play();
  void Stop();
  void Clear();
  bool isPlaying() const { return emitting_; }
  bool isAlive() const { return emitting_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  // Advances by `dt` seconds under `gravity` (m/s², world frame): what update
  // does with the frame's scaled time and the world's gravity.
  void simulate(float dt, const Vec3& gravity);
  // Appends the live particles as world-space billboards.
  void collect(std::vector<Billboard>& out) const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  struct Particle {
    Vec3 position;  // world, or the object's frame for Space::Local
    Vec3 velocity;
    float age = 0, life = 1;
    float size = 1;
    float rotation = 0, spin = 0;  // degrees, degrees per second
  };
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  // What the emission fields give, worked out again only when they change.
  struct EmitterShape {
    bool valid = false;
    Vec3 axis;
    float coneAngle = 0, radius = 0;
    Quat toAxis;            // +z onto the cone's axis
    float cosMax = 1;       // of the cone's half angle
    float discRadius = 0;   // of the cone's base, or the sphere
  };

  float random01();
  float randomRange(const Vec2& range);
  const EmitterShape& emitterShape();
  void emit(int count, float ageOfFirst, float ageStep, const Pose& from, const Pose& to, float dt);
  void age(float dt, const Vec3& gravity);
  void emitFor(float dt, const Pose& now);
  bool subtreeFinished() const;
  Pose pose() const;

  std::vector<Particle> particles_;
  bool emitting_ = false;
  bool played_ = false;
  bool destroyRequested_ = false;
  float cycleTime_ = 0;
  float emitCarry_ = 0;  // fractional particles owed by the rate
  uint64_t rng_ = 0;
  bool seeded_ = false;
  EmitterShape emitterCache_;
  Pose lastPose_;
  bool hasLastPose_ = false;
  bool warnedDuration_ = false;
};
BW_ENUM_RANGE(ParticleSystem::Shape, Cone, Sphere);
BW_ENUM_RANGE(ParticleSystem::Space, Local, World);

}  // namespace bw
