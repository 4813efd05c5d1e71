#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/fx/FxWorld.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace bw {

BW_REFLECT_RECORD(ParticleBurst, field("time", &ParticleBurst::time), field("count", &ParticleBurst::count))
BW_REFLECT_RECORD(ParticleFloatKey, field("t", &ParticleFloatKey::t), field("value", &ParticleFloatKey::value))
BW_REFLECT_RECORD(ParticleColorKey, field("t", &ParticleColorKey::t), field("color", &ParticleColorKey::color))

BW_REFLECT(ParticleSystem, Component,
           field("duration", &ParticleSystem::duration),
           field("loop", &ParticleSystem::loop),
           field("playOnAwake", &ParticleSystem::playOnAwake),
           field("destroyWhenDone", &ParticleSystem::destroyWhenDone),
           field("emissionRate", &ParticleSystem::emissionRate),
           field("bursts", &ParticleSystem::bursts),
           field("maxParticles", &ParticleSystem::maxParticles),
           field("lifetime", &ParticleSystem::lifetime),
           field("startSpeed", &ParticleSystem::startSpeed),
           field("startSize", &ParticleSystem::startSize),
           field("startColor", &ParticleSystem::startColor),
           field("sizeOverLife", &ParticleSystem::sizeOverLife),
           field("colorOverLife", &ParticleSystem::colorOverLife),
           field("gravityModifier", &ParticleSystem::gravityModifier),
           field("damping", &ParticleSystem::damping),
           field("randomRotation", &ParticleSystem::randomRotation),
           field("rotationSpeed", &ParticleSystem::rotationSpeed),
           field("shape", &ParticleSystem::shape),
           field("coneAngle", &ParticleSystem::coneAngle),
           field("radius", &ParticleSystem::radius),
           field("axis", &ParticleSystem::axis),
           field("simulationSpace", &ParticleSystem::simulationSpace),
           field("additive", &ParticleSystem::additive),
           field("seed", &ParticleSystem::seed),
           readonly("isPlaying", &ParticleSystem::isPlaying),
           readonly("particleCount", &ParticleSystem::particleCount),
           op("Play", &ParticleSystem::Play),
           op("Stop", &ParticleSystem::Stop),
           op("Clear", &ParticleSystem::Clear))

namespace {

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// A curve over the particle's life (keys at t in 0..1, in any order) read
// at `t`: the value of the keys either side of it, blended; `none` for a
// curve with no keys.
template <class Key, class Value, class Blend>
Value curveAt(const std::vector<Key>& keys, float t, Value Key::*value, Value none, Blend blend) {
  if (keys.empty()) return none;
  const Key* lo = nullptr;
  const Key* hi = nullptr;
  for (const auto& k : keys) {
    if (k.t <= t && (!lo || k.t >= lo->t)) lo = &k;
    if (k.t >= t && (!hi || k.t < hi->t)) hi = &k;
  }
  if (!lo) return hi->*value;
  if (!hi || hi->t <= lo->t) return lo->*value;
  return blend(lo->*value, hi->*value, (t - lo->t) / (hi->t - lo->t));
}

float sizeAt(const std::vector<ParticleFloatKey>& keys, float t) {
  return curveAt(keys, t, &ParticleFloatKey::value, 1.0f, [](float a, float b, float f) { return lerp(a, b, f); });
}

Color colorAt(const std::vector<ParticleColorKey>& keys, float t) {
  return curveAt(keys, t, &ParticleColorKey::color, Color::white(), Color::lerp);
}

}  // namespace

// PCG32: small, fast and the same on every platform.
float ParticleSystem::random01() {
  uint64_t old = rng_;
  rng_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // The mask keeps the shift below 32 when rot is 0, as shifting by the full width is undefined.
  uint32_t r = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  // Only 24 bits are used because a float holds those exactly; all 32 could round up to 1.
  return static_cast<float>(r >> 8) / 16777216.0f;  // [0, 1)
}

float ParticleSystem::randomRange(const Vec2& range) {
  // A bad upper end falls back to the lower, giving a fixed value. Reversed ends work too: (3, 1)
  // yields values between 1 and 3.
  float lo = finiteOr(range.x, 0), hi = finiteOr(range.y, lo);
  return lo + (hi - lo) * random01();
}

ParticleSystem::Pose ParticleSystem::pose() const { return {transform().position(), transform().rotation()}; }

void ParticleSystem::awake() {
  if (!seeded_) {
    // Seed 0 takes the object's id instead, so that objects differ; other seeds repeat the same
    // sequence. The cast through 32 bits keeps a negative seed from being sign-extended.
    uint64_t s = seed != 0 ? static_cast<uint64_t>(static_cast<uint32_t>(seed))
                           : static_cast<uint64_t>(gameObject().id()) * 2654435761ULL + 1;
    rng_ = s * 6364136223846793005ULL + 1442695040888963407ULL;
    seeded_ = true;
  }
}

void ParticleSystem::onEnable() {
  auto& list = scene().extension<FxWorld>().systems;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.emplace_back(this);
  if (playOnAwake) Play();
}

void ParticleSystem::onDisable() {
  emitting_ = false;
  particles_.clear();
  hasLastPose_ = false;
  auto& list = scene().extension<FxWorld>().systems;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Ref<ParticleSystem>& r) { return !r || r == this; }),
             list.end());
}

// Restarts the cycle, so bursts come again, but leaves living particles alone.
void ParticleSystem::Play() {
  if (!isActiveAndEnabled()) {
    Log::warning("ParticleSystem on " + gameObject().path() + ": cannot play while disabled or inactive");
    return;
  }
  emitting_ = true;
  played_ = true;
  cycleTime_ = 0;
  emitCarry_ = 0;
  // Without this, an object moved just before Play would spread its first particles along the way
  // from its old place.
  hasLastPose_ = false;
}

// Living particles stay and run out their lives, as simulate ages them whether or not the system
// emits.
void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::update() {
  // The frame's scaled time by the scene's clock; the world's gravity, as
  // the physics step has it.
  const Time* clock = scene().clock();
  simulate(clock ? clock->deltaTime() : 0.0f, Physics::gravity());
  // played_ spares a system that has not started yet, and the subtree test lets the children's
  // particles finish before the whole object goes.
  if (destroyWhenDone && played_ && !destroyRequested_ && !isAlive() && subtreeFinished()) {
    destroyRequested_ = true;
    scene().destroy(&gameObject());
  }
}

bool ParticleSystem::subtreeFinished() const {
  for (ParticleSystem* p : gameObject().getComponentsInChildren<ParticleSystem>())
    if (p->isAlive()) return false;
  return true;
}

void ParticleSystem::simulate(float dt, const Vec3& gravity) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  age(dt, gravity.isFinite() ? gravity : Vec3{});
  // Only particles left behind in the world need to know where the emitter
  // is and came from; local ones ride along.
  const bool world = simulationSpace == Space::World;
  const Pose now = world ? pose() : Pose{Vec3{}, Quat::identity()};
  emitFor(dt, now);
  if (world) {
    lastPose_ = now;
    hasLastPose_ = true;
  }
}

void ParticleSystem::age(float dt, const Vec3& gravity) {
  const float modifier = finiteOr(gravityModifier, 0);
  Vec3 g = gravity * modifier;
  // Local particles move in the emitter's frame, so gravity is turned into it; otherwise a tilted
  // emitter would make them fall sideways.
  if (modifier != 0 && simulationSpace != Space::World) g = transform().rotation().inverse() * g;
  // The exponential makes damping independent of the frame rate: two steps of 0.05 s keep as much
  // speed as one of 0.1 s.
  float keep = damping > 0 && std::isfinite(damping) ? std::exp(-damping * dt) : 1.0f;
  if (g == Vec3{} && keep == 1.0f) {
    // Neither gravity nor damping (a flame, sparks): the velocity stays.
    for (size_t i = 0; i < particles_.size();) {
      Particle& p = particles_[i];
      p.age += dt;
      if (p.age >= p.life) {
        // The last particle fills the gap and `i` stays put so that it is aged too. Removal is
        // cheap, but the order of particles is not kept.
        p = particles_.back();
        particles_.pop_back();
        continue;
      }
      p.position += p.velocity * dt;
      p.rotation += p.spin * dt;
      ++i;
    }
    return;
  }
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity = p.velocity * keep + g * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
    ++i;
  }
}

void ParticleSystem::emitFor(float dt, const Pose& now) {
  if (!emitting_) return;
  float cycle = duration;
  if (!(cycle >= 0.01f)) {  // also NaN
    if (!warnedDuration_)
      Log::warning("ParticleSystem on " + gameObject().path() + ": duration below 0.01 s, using 0.01 s");
    warnedDuration_ = true;
    cycle = 0.01f;
  }
  // The emitter's pose over the frame, for particles born into the world.
  const bool world = simulationSpace == Space::World;
  Pose before = hasLastPose_ && world ? lastPose_ : now;
  float rate = std::isfinite(emissionRate) && emissionRate > 0 ? emissionRate : 0.0f;

  float t0 = cycleTime_ < cycle ? cycleTime_ : (loop ? 0.0f : cycle);
  if (t0 >= cycle) emitting_ = false;
  float done = 0;  // seconds of this frame already covered
  while (dt - done > 1e-6f && emitting_) {  // a sliver left by rounding counts as the frame's end
    float segEnd = std::min(t0 + (dt - done), cycle);
    float seg = segEnd - t0;
    if (!(seg > 0)) break;  // what is left of the frame is below float resolution
    for (const ParticleBurst& b : bursts)
      if (b.time >= t0 && b.time < segEnd && b.count > 0) {
        float bornAt = done + (b.time - t0);  // seconds into this frame
        emit(b.count, dt - bornAt, 0, before, now, dt);
      }
    emitCarry_ += rate * seg;
    float owed = std::min(emitCarry_, 1.0e6f);  // what a cap drops is not owed later
    int n = static_cast<int>(std::floor(owed + 1e-4f));  // rounding of the segment must not lose one
    if (n > 0) {
      emitCarry_ = owed - static_cast<float>(n);
      float spacing = seg / static_cast<float>(n);
      emit(n, dt - (done + spacing), -spacing, before, now, dt);
    }
    done += seg;
    t0 = segEnd;
    if (t0 >= cycle) {
      if (loop) {
        t0 = 0;
      } else {
        emitting_ = false;
        t0 = cycle;
      }
    }
  }
  cycleTime_ = t0;
}

const ParticleSystem::EmitterShape& ParticleSystem::emitterShape() {
  EmitterShape& e = emitterCache_;
  // NaN fields never compare equal: such a system works its shape out anew
  // each time, as it falls back to the defaults anyway.
  if (e.valid && e.axis == axis && e.coneAngle == coneAngle && e.radius == radius) return e;
  e.axis = axis;
  e.coneAngle = coneAngle;
  e.radius = radius;
  Vec3 dir = axis.normalized();
  if (dir == Vec3{}) dir = Vec3::forward();
  e.toAxis = Quat::fromToRotation(Vec3::forward(), dir);
  e.cosMax = std::cos(std::clamp(finiteOr(coneAngle, 0), 0.0f, 180.0f) * kDegToRad);
  e.discRadius = std::max(0.0f, finiteOr(radius, 0));
  e.valid = true;
  return e;
}

// `count` particles, the first born `ageOfFirst` seconds before the end of
// the frame and each next `ageStep` later; the emitter's pose is interpolated
// over the frame so that a moving flame leaves an even trail.
void ParticleSystem::emit(int count, float ageOfFirst, float ageStep, const Pose& from, const Pose& to, float dt) {
  const EmitterShape& e = emitterShape();
  const float r = e.discRadius;
  const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
  const bool world = simulationSpace == Space::World;
  // A flame carried without turning (most frames of most flames) needs no
  // blend of the two rotations per particle.
  const bool turning = world && !(from.rotation == to.rotation);
  const Quat steady = world ? to.rotation * e.toAxis : e.toAxis;
  for (int k = 0; k < count; ++k) {
    if (particles_.size() >= cap) return;
    float age = std::max(0.0f, ageOfFirst + ageStep * static_cast<float>(k));
    // Direction and start point in the cone's own frame (its axis along +z).
    Vec3 coneDir, conePos;
    if (shape == Shape::Sphere) {
      float z = 1.0f - 2.0f * random01();
      float phi = 2.0f * kPi * random01();
      float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
      coneDir = {s * std::cos(phi), s * std::sin(phi), z};
      conePos = coneDir * (r * std::cbrt(random01()));
    } else {
      float cosT = 1.0f - random01() * (1.0f - e.cosMax);
      float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
      float phi = 2.0f * kPi * random01();
      coneDir = {sinT * std::cos(phi), sinT * std::sin(phi), cosT};
      float rr = r * std::sqrt(random01());
      float psi = 2.0f * kPi * random01();
      conePos = {rr * std::cos(psi), rr * std::sin(psi), 0};
    }
    Particle p;
    p.life = randomRange(lifetime);
    p.size = randomRange(startSize);
    float speed = randomRange(startSpeed);
    p.rotation = randomRotation ? 360.0f * random01() : 0.0f;
    p.spin = finiteOr(rotationSpeed, 0) * (random01() < 0.5f ? -1.0f : 1.0f);
    if (!(p.life > age)) continue;  // would be dead before it is seen
    // The sphere is the same about every axis: it skips the cone's turn.
    const bool sphere = shape == Shape::Sphere;
    if (world) {
      float f = dt > 0 ? clamp01(1.0f - age / dt) : 1.0f;
      Vec3 origin = Vec3::lerp(from.position, to.position, f);
      Quat rot = turning ? Quat::nlerp(from.rotation, to.rotation, f) : to.rotation;
      Quat turn = sphere ? rot : (turning ? rot * e.toAxis : steady);
      p.position = origin + turn * conePos;
      p.velocity = turn * coneDir * speed;
    } else {
      p.position = sphere ? conePos : e.toAxis * conePos;
      p.velocity = (sphere ? coneDir : e.toAxis * coneDir) * speed;
    }
    p.age = age;
    p.position += p.velocity * age;
    particles_.push_back(p);
  }
}

void ParticleSystem::collect(std::vector<Billboard>& out) const {
  if (particles_.empty()) return;
  Pose at = pose();
  bool local = simulationSpace != Space::World;
  for (const Particle& p : particles_) {
    float t = p.life > 0 ? clamp01(p.age / p.life) : 1.0f;
    Billboard b;
    b.color = startColor * colorAt(colorOverLife, t);
    b.size = p.size * sizeAt(sizeOverLife, t);
    // Written as negated tests so that a NaN size or alpha is skipped along with zero and negative
    // ones.
    if (!(b.color.a > 0) || !(b.size > 0)) continue;
    // Local particles pass through the current pose, so they follow the emitter even between
    // simulation steps.
    b.position = local ? at.position + at.rotation * p.position : p.position;
    b.rotation = p.rotation;
    out.push_back(b);
  }
}

}  // namespace bw
