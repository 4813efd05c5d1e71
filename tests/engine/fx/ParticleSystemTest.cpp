#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/fx/FxSystem.h"
#include "engine/fx/ParticleSystem.h"

namespace bw::test {

namespace {

class ParticleTest : public EngineTest {
 protected:
  ParticleTest() { engine_.addSystem(&fx_); }
  // One object "P" with a particle system of these fields.
  ParticleSystem* make(const std::string& fields, const std::string& extra = "") {
    // `fields` is a complete JSON object. `extra` is spliced in right after the name, so any text
    // in it must begin with a comma, as in `, "euler": [0, 90, 0]`.
    buildScene(scene(),
               json::parse(R"({"objects": [{"name": "P")" + extra + R"(, "components": [{"type": "ParticleSystem", "fields": )" +
                           fields + "}]}]}"),
               engine_.templates(), "test");
    // The lookup goes by name, so a test that calls make() more than once must first destroy the
    // old "P" and run a frame to remove it.
    return scene().find("P")->getComponent<ParticleSystem>();
  }
  std::vector<BillboardBatch> billboards() {
    std::vector<BillboardBatch> out;
    fx_.collectBillboards(scene(), out);
    return out;
  }
  // ASSERT returns from the enclosing function, which must be void, so a failure here leaves this
  // helper but does not end the test that called it.
  void loadEffects() {
    std::ifstream in(std::string(BRASSWICK_SOURCE_DIR) + "/assets/templates/fx.json");
    ASSERT_TRUE(in);
    ASSERT_TRUE(engine_.templates().loadJson(json::parse(in), "fx.json"));
  }

  FxSystem fx_;
};

TEST_F(ParticleTest, BurstLivesForItsLifetime) {
  // The cycle (0.5 s) is shorter than the lifetime (1 s), which separates the two states:
  // isPlaying() follows the cycle, isAlive() also counts particles still in the air.
  ParticleSystem* ps = make(R"({"loop": false, "duration": 0.5, "emissionRate": 0,
                                "bursts": [{"time": 0, "count": 30}], "lifetime": [1, 1]})");
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);  // emitted by the first update
  frames(1, 0.1f);
  EXPECT_EQ(ps->particleCount(), 30);
  frames(5, 0.1f);  // 0.6 s: the cycle is over, the particles are not
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isAlive());
  EXPECT_EQ(ps->particleCount(), 30);
  frames(3, 0.1f);  // 0.9 s
  EXPECT_EQ(ps->particleCount(), 30);
  frames(2, 0.1f);  // 1.1 s
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
  frames(20, 0.1f);  // a finished one-shot does not start again
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, RateEmitsThatManyPerSecondUpToTheCap) {
  struct Case {
    float rate;
    int maxParticles;
    int frames;
    int expected;
  };
  // Expected is rate times frames times 0.05 s, limited by the cap: 50 * 20 * 0.05 = 50, and 20
  // per second for one second stops at a cap of 5. A negative rate emits nothing, like zero.
  for (Case c : {Case{20, 1000, 20, 20}, Case{20, 1000, 1, 1}, Case{50, 1000, 20, 50}, Case{20, 5, 20, 5},
                 Case{0, 1000, 20, 0}, Case{-4, 1000, 20, 0}}) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + " cap " + std::to_string(c.maxParticles));
    // The 10 s lifetime and 100 s duration outlast each case, so no particle dies and no cycle
    // ends while counting.
    ParticleSystem* ps = make(R"({"emissionRate": )" + std::to_string(c.rate) + R"(, "maxParticles": )" +
                              std::to_string(c.maxParticles) + R"(, "lifetime": [10, 10], "duration": 100})");
    frames(c.frames, 0.05f);
    EXPECT_EQ(ps->particleCount(), c.expected);
    scene().destroy(scene().find("P"));
    // Destruction takes effect at the end of a frame; one of zero length removes the object
    // without advancing time.
    frames(1, 0);
  }
}

TEST_F(ParticleTest, StopEndsEmissionAndLetsParticlesDie) {
  // At 20 per second one particle comes every 0.05 s, the same as a frame. The lifetime of 0.48 s
  // falls just short of ten such intervals, so the tenth frame still shows all ten and the
  // eleventh loses the oldest.
  ParticleSystem* ps = make(R"({"emissionRate": 20, "lifetime": [0.48, 0.48]})");
  frames(10, 0.05f);
  EXPECT_EQ(ps->particleCount(), 10);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  frames(1, 0.05f);
  EXPECT_EQ(ps->particleCount(), 9);  // none new, the oldest gone
  frames(10, 0.05f);
  EXPECT_EQ(ps->particleCount(), 0);
  // Play after Stop starts emission again: four frames of 0.05 s at 20 per second give four.
  ps->Play();
  frames(4, 0.05f);
  EXPECT_EQ(ps->particleCount(), 4);
  // Clear removes the live particles at once, with no frame in between.
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, LoopingBurstFiresEveryCycle) {
  ParticleSystem* ps = make(R"({"loop": true, "duration": 0.5, "emissionRate": 0,
                                "bursts": [{"time": 0, "count": 10}, {"time": 0.25, "count": 5}],
                                "lifetime": [0.28, 0.28]})");
  // The burst of 10 from time 0 shows at 0.1 and 0.2 s and is dead by 0.3 s. The 5 from 0.25 s
  // show at 0.3, 0.4 and 0.5 s. The second cycle's burst first shows at 0.6 s, when the 5 are
  // gone, and the pattern of five frames repeats.
  std::vector<int> counts;
  for (int i = 0; i < 12; ++i) {
    frames(1, 0.1f);
    counts.push_back(ps->particleCount());
  }
  // cycle 0.5 s; bursts at 0 and 0.25 s; each lives 0.28 s
  EXPECT_EQ(counts, (std::vector<int>{10, 10, 5, 5, 5, 10, 10, 5, 5, 5, 10, 10}));
}

TEST_F(ParticleTest, ZeroTimeScaleFreezesTheEffect) {
  ParticleSystem* ps = make(R"({"emissionRate": 20, "lifetime": [0.5, 0.5]})");
  frames(5, 0.05f);
  EXPECT_EQ(ps->particleCount(), 5);
  engine_.time().setTimeScale(0);
  frames(1, 0.05f);
  EXPECT_EQ(engine_.time().deltaTime(), 0.0f);
  EXPECT_EQ(ps->particleCount(), 5);
  // 2.5 s of real time is five lifetimes, so any aging by unscaled time would empty the system,
  // and any emission would raise the count.
  frames(50, 0.05f);
  EXPECT_EQ(ps->particleCount(), 5);
  engine_.time().setTimeScale(1);
}

TEST_F(ParticleTest, SameSeedSameParticles) {
  // Runs one system from scratch with the given seed and returns its particles after half a
  // second. Speed, size and lifetime are ranges and the shape has a radius, so the result depends
  // on the random numbers drawn.
  auto run = [&](int seed) {
    ParticleSystem* ps = make(R"({"emissionRate": 30, "lifetime": [0.5, 2], "startSpeed": [1, 6],
                                  "startSize": [0.2, 1], "shape": 1, "radius": 1, "seed": )" +
                              std::to_string(seed) + "}");
    frames(10, 0.05f);
    std::vector<Billboard> out;
    ps->collect(out);
    // Removes this run's object, so that the next make() finds its own "P".
    scene().destroy(scene().find("P"));
    frames(1, 0);
    return out;
  };
  auto a = run(7), b = run(7), c = run(8);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  // Exact equality is meant: the same seed and the same frame lengths must repeat the same
  // arithmetic.
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].size, b[i].size);
  }
  EXPECT_NE(a[0].position, c[0].position);
}

// World-space particles stay behind when the emitter moves; local ones ride along.
TEST_F(ParticleTest, SimulationSpaceDecidesWhetherParticlesFollowTheObject) {
  // 0 keeps particles in the object's space, 1 in the world's.
  for (int space : {0, 1}) {
    ParticleSystem* ps = make(R"({"loop": false, "emissionRate": 0, "bursts": [{"time": 0, "count": 1}],
                                  "startSpeed": [0, 0], "lifetime": [5, 5], "simulationSpace": )" +
                              std::to_string(space) + "}");
    frames(1, 0.05f);
    // The particle has no speed of its own, so any change in its position comes from moving the
    // object: x is 10 if it follows and 0 if it stays.
    ps->transform().setPosition({10, 0, 0});
    frames(1, 0.05f);
    std::vector<Billboard> out;
    ps->collect(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].position.x, space == 0 ? 10.0f : 0.0f, 1e-4f);
    scene().destroy(scene().find("P"));
    frames(1, 0);
  }
}

// The cone's axis, angle and radius may change while the effect runs: each
// particle born after a change follows the new fields, in either space, and
// a world-space flame turned during a frame blows along the turn.
TEST_F(ParticleTest, EmissionFollowsTheConeFieldsAsTheyChange) {
  struct Case {
    int space;            // simulationSpace
    Vec3 axis;            // the cone's axis in the object's frame
    float radius;         // of the cone's base
    Vec3 worldDirection;  // where the object (turned 90 degrees about y) sends it
  };
  const Case cases[] = {
      {0, {0, 0, 1}, 0, {1, 0, 0}},
      {1, {0, 0, 1}, 0, {1, 0, 0}},
      {0, {1, 0, 0}, 0, {0, 0, -1}},
      {1, {1, 0, 0}, 0, {0, 0, -1}},
      {1, {0, 1, 0}, 0.5f, {0, 1, 0}},
      {0, {0, -1, 0}, 0.5f, {0, -1, 0}},
  };
  ParticleSystem* ps = make(R"({"emissionRate": 200, "coneAngle": 0, "radius": 0, "startSpeed": [5, 5],
                                "lifetime": [1, 1]})");
  ps->transform().setRotation(Quat::euler(0, 90, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE("space " + std::to_string(c.space) + ", axis " + std::to_string(c.axis.x) + " " +
                 std::to_string(c.axis.y) + " " + std::to_string(c.axis.z) + ", radius " + std::to_string(c.radius));
    ps->simulationSpace = static_cast<ParticleSystem::Space>(c.space);
    ps->axis = c.axis;
    ps->radius = c.radius;
    ps->Clear();
    frames(5, 0.02f);
    std::vector<Billboard> out;
    ps->collect(out);
    ASSERT_GE(out.size(), 15u);
    float farthest = 0;
    for (const Billboard& b : out) {
      // Along the axis by the distance flown; off it by no more than the base.
      const float along = Vec3::dot(b.position, c.worldDirection);
      EXPECT_GE(along, -1e-4f);
      EXPECT_LE((b.position - c.worldDirection * along).length(), c.radius + 1e-3f);
      farthest = std::max(farthest, along);
    }
    EXPECT_GT(farthest, 0.3f);  // 5 m/s for the 0.08 s of the oldest
  }
  // Turned a little each frame: the world's particles leave along the
  // object's forward of their moment of birth, all in the turn's plane.
  ps->simulationSpace = ParticleSystem::Space::World;
  ps->axis = {0, 0, 1};
  ps->radius = 0;
  ps->Clear();
  for (int i = 0; i <= 10; ++i) {
    ps->transform().setRotation(Quat::euler(0, 90 + 3.0f * i, 0));
    frames(1, 0.02f);
  }
  std::vector<Billboard> out;
  ps->collect(out);
  ASSERT_GE(out.size(), 30u);
  for (const Billboard& b : out) {
    EXPECT_NEAR(b.position.y, 0.0f, 1e-4f);
    const float degrees = std::atan2(b.position.x, b.position.z) / kDegToRad;  // the heading, as euler's y
    EXPECT_GE(degrees, 90.0f - 3.0f - 0.01f);
    EXPECT_LE(degrees, 90.0f + 30.0f + 0.01f);
  }
}

TEST_F(ParticleTest, GravityModifierPullsParticlesDown) {
  ParticleSystem* ps = make(R"({"loop": false, "emissionRate": 0, "bursts": [{"time": 0, "count": 1}],
                                "startSpeed": [0, 0], "lifetime": [5, 5], "gravityModifier": 1,
                                "simulationSpace": 1})");
  // 100 frames of 0.01 s make one second, and the fall is half of 9.81 * 1 * 1, about 4.9.
  // Stepwise integration can be off by about 0.05 at this frame length, which the tolerance of 0.1
  // allows.
  frames(100, 0.01f);  // about a second of free fall
  std::vector<Billboard> out;
  ps->collect(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].position.y, -0.5f * 9.81f * 1.0f, 0.1f);
}

// Particles fall by the gravity they are handed, along the world's axis
// whichever space they live in (a turned object's local particles too); a
// gravity that is not finite moves nothing.
TEST_F(ParticleTest, ParticlesFallByTheGravityHandedIn) {
  struct Case {
    const char* space;  // simulationSpace
    const char* extra;  // the object's pose
    Vec3 gravity;
    Vec3 expected;  // world displacement after one second
  };
  // After one second the displacement is half the gravity, so 2 gives 1 and -4 gives -2. In the
  // third case the particle lives in the space of an object turned by 90 degrees, so gravity must
  // be turned into that space for the fall to stay along world x.
  const Case cases[] = {
      {"1", "", {2, 0, 0}, {1, 0, 0}},
      {"1", R"(, "euler": [0, 90, 0])", {0, 0, -4}, {0, 0, -2}},
      {"0", R"(, "euler": [0, 90, 0])", {2, 0, 0}, {1, 0, 0}},
      {"1", "", {0, std::nanf(""), 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("space ") + c.space + c.extra);
    ParticleSystem* ps = make(std::string(R"({"loop": false, "emissionRate": 0, "bursts": [{"time": 0, "count": 1}],
                                "startSpeed": [0, 0], "lifetime": [5, 5], "gravityModifier": 1, "playOnAwake": true,
                                "simulationSpace": )") + c.space + "}",
                              c.extra);
    // Calling simulate() directly hands in the case's own gravity; no engine frame runs until the
    // object is removed.
    ps->simulate(0.001f, c.gravity);  // the burst, at rest
    for (int i = 0; i < 1000; ++i) ps->simulate(0.001f, c.gravity);
    std::vector<Billboard> out;
    ps->collect(out);
    ASSERT_EQ(out.size(), 1u);
    const Vec3 fallen = out[0].position - ps->transform().position();
    EXPECT_NEAR(fallen.x, c.expected.x, 0.02f);
    EXPECT_NEAR(fallen.y, c.expected.y, 0.02f);
    EXPECT_NEAR(fallen.z, c.expected.z, 0.02f);
    scene().destroy(&ps->gameObject());
    frames(1, 0.0f);
  }
}

TEST_F(ParticleTest, SizeAndColourFollowTheirKeysOverLife) {
  // The size keys are given in reverse order on purpose: the result must follow their times, not
  // their place in the list.
  make(R"({"loop": false, "emissionRate": 0, "bursts": [{"time": 0, "count": 1}],
                                "startSpeed": [0, 0], "lifetime": [1, 1], "startSize": [2, 2],
                                "sizeOverLife": [{"t": 1, "value": 0}, {"t": 0, "value": 1}],
                                "colorOverLife": [{"t": 0, "color": [1, 0, 0, 1]}, {"t": 1, "color": [0, 0, 1, 0]}],
                                "additive": false})");
  frames(1, 0.25f);  // the burst at time 0 is a quarter of a second old at the frame's end
  auto batches = billboards();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].blend, BlendMode::Alpha);
  ASSERT_EQ(batches[0].billboards.size(), 1u);
  const Billboard& b = batches[0].billboards[0];
  // A quarter of the way through life the size factor is 0.75, and 0.75 * 2 = 1.5. Red and alpha
  // fall from 1 to 0.75 while blue rises from 0 to 0.25.
  EXPECT_NEAR(b.size, 1.5f, 1e-4f);
  EXPECT_NEAR(b.color.r, 0.75f, 1e-4f);
  EXPECT_NEAR(b.color.b, 0.25f, 1e-4f);
  EXPECT_NEAR(b.color.a, 0.75f, 1e-4f);
}

TEST_F(ParticleTest, DestroyWhenDoneWaitsForTheEffectsBelowIt) {
  // Only the parent has destroyWhenDone. Its own particles last 0.3 s, but those of the child last
  // 1 s and must not be cut off with it.
  buildScene(scene(), json::parse(R"({"objects": [{"name": "Boom", "components": [
      {"type": "ParticleSystem", "fields": {"loop": false, "duration": 0.2, "emissionRate": 0, "destroyWhenDone": true,
                                            "bursts": [{"time": 0, "count": 5}], "lifetime": [0.3, 0.3]}}],
      "children": [{"name": "Smoke", "components": [
      {"type": "ParticleSystem", "fields": {"loop": false, "duration": 0.2, "emissionRate": 0,
                                            "bursts": [{"time": 0, "count": 5}], "lifetime": [1, 1]}}]}]}]})"),
             engine_.templates(), "test");
  Ref<GameObject> boom(scene().find("Boom"));
  frames(5, 0.1f);  // the fire is out, the smoke is not
  EXPECT_TRUE(boom);
  EXPECT_EQ(boom->getComponent<ParticleSystem>()->particleCount(), 0);
  // 1.2 s in all, past the end of the smoke at 1 s, so the parent now goes and takes the child
  // with it.
  frames(7, 0.1f);
  EXPECT_FALSE(boom);
}

TEST_F(ParticleTest, BadTimingFieldsAreLoggedNotHung) {
  // Stepping through cycles of zero length would never reach the end of a frame, so finishing at
  // all is part of the check.
  ParticleSystem* ps = make(R"({"duration": 0, "loop": true, "emissionRate": 10, "lifetime": [1, 1]})");
  frames(10, 0.1f);
  // Ten per second, each living one second, settles at about ten. The margin of one covers the
  // particle that is just being born or dying when the second is up.
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  EXPECT_TRUE(log_.contains("duration below 0.01 s"));
}

// The thruster pushes along its forward axis into the surface; the flame
// leaves the other way, out of the surface.
TEST_F(ParticleTest, ThrusterFlameBlowsOutBehindTheThruster) {
  // The templates must be loaded first, since the result of find() is dereferenced directly.
  loadEffects();
  GameObject* flame = scene().instantiate(*engine_.templates().find("ThrusterFlame"), {0, 0, 0}, Quat::euler(0, 90, 0));
  auto* ps = flame->getComponent<ParticleSystem>();
  frames(3);
  EXPECT_EQ(ps->particleCount(), 0);  // lit by the thruster, not by itself
  ps->Play();
  frames(20);
  auto batches = billboards();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].blend, BlendMode::Additive);
  ASSERT_GT(batches[0].billboards.size(), 20u);
  for (const Billboard& b : batches[0].billboards) {
    // A turn of 90 degrees about y points forward along +x, so a flame leaving backwards has x at
    // or below zero, with a little slack at the nozzle.
    EXPECT_LT(b.position.x, 0.01f);  // forward is +x here
    EXPECT_LT(std::abs(b.position.z), 0.5f);
  }
  ps->Stop();
  // Stop only ends emission; these frames let the particles already out live to their end.
  frames(30);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, ExplosionPlaysFireAndSmokeThenRemovesItself) {
  loadEffects();
  GameObject* boom = scene().instantiate(*engine_.templates().find("Explosion"), {0, 1, 0}, Quat::identity());
  Ref<GameObject> ref(boom);
  frames(6);
  auto batches = billboards();
  // Batches are formed by blend mode, not by system, so fire and sparks share one. Alpha comes
  // first in the list.
  ASSERT_EQ(batches.size(), 2u);  // alpha smoke under additive fire and sparks
  EXPECT_EQ(batches[0].blend, BlendMode::Alpha);
  EXPECT_GT(batches[0].billboards.size(), 10u);
  EXPECT_EQ(batches[1].blend, BlendMode::Additive);
  EXPECT_GT(batches[1].billboards.size(), 50u);
  for (const BillboardBatch& batch : batches)
    for (const Billboard& b : batch.billboards) EXPECT_GT(b.position.y, 1.0f - 0.5f);  // none sinks far below
  frames(60 * 2);
  EXPECT_TRUE(ref);  // the smoke still hangs
  frames(60 * 2);
  // The handle turns false without any destroy call here: the effect removes itself once its last
  // smoke is gone.
  EXPECT_FALSE(ref);
  // With no particles left there are no batches at all, not batches with nothing in them.
  EXPECT_TRUE(billboards().empty());
}

}  // namespace

}  // namespace bw::test
