// Saving and loading a build of 10,000 boxes against the bare libraries, in
// one run. Saving is ours (collecting the roots, the seven-digit numbers, the
// synced temporary file renamed over the old save) against bare pugixml
// building the same document with its own number formatting and writing it
// in place. Loading is ours (parsing, the template clones, their rigid
// bodies in the physics world) against bare pugixml parsing the same file
// and bare Bullet creating the same boxes. Each benchmark notes its mean time
// per iteration; the ratios (ours / bare) are printed at the end.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "persistence/SaveAndLoad.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kBoxes = 10000;

std::map<std::string, double> g_meanMs;  // per benchmark: mean milliseconds per iteration

struct World {
  World() {
    dir = fs::temp_directory_path() / ("brasswick-bench-persistence-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    bw::Log::setStderrEnabled(false);
    bw::EngineConfig config;
    engine = std::make_unique<bw::Engine>(config);
    engine->addSystem(&physics);
    freshScene();
    const bw::GameObject* box = engine->templates().find("Block_1x1");
    for (int i = 0; i < kBoxes; ++i) {
      bw::Vec3 p{float(i % 100) * 1.1f, 0.5f + float(i / 100 % 10) * 1.01f, float(i / 1000) * 1.1f};
      bw::GameObject* b = engine->scene().instantiate(*box, p, bw::Quat::euler(0, float(i % 360), 0));
      b->setName("Block_1x1");
    }
    saves->Save("bench");
  }
  ~World() {
    engine->scenes().setActive(nullptr);
    engine->removeSystem(&physics);
    fs::remove_all(dir);
  }
  void freshScene() {
    engine->scenes().setActive(std::make_unique<bw::Scene>("Sandbox", 2));
    // The bare side makes its Bullet world before its clock starts; so does
    // ours (a map has its physics world before anything is loaded into it).
    bw::PhysicsWorld::of(engine->scene());
    saves = engine->scene().createObject("SaveAndLoad")->addComponent<bw::SaveAndLoad>();
    // The thumbnail is drawn by the renderer, which the bare libraries have no
    // counterpart of; these scenes have no camera to draw it with anyway.
    saves->thumbnail = false;
  }
  fs::path dir;
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem physics;
  bw::SaveAndLoad* saves = nullptr;
};

World& world() {
  static World w;
  return w;
}

void note(const std::string& name, Clock::duration total, int64_t iterations) {
  g_meanMs[name] = std::chrono::duration<double, std::milli>(total).count() / double(iterations);
}

void BM_SaveOurs(benchmark::State& state) {
  World& w = world();
  Clock::duration total{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    w.saves->Save("bench");
    total += Clock::now() - t0;
  }
  note("save ours", total, state.iterations());
}

void BM_SaveBarePugixml(benchmark::State& state) {
  World& w = world();
  Clock::duration total{};
  const std::string path = (w.dir / "Assets/SavePc/bare.xml").string();
  for (auto _ : state) {
    auto t0 = Clock::now();
    pugi::xml_document doc;
    pugi::xml_node top = doc.append_child(w.engine->scene().name().c_str());
    for (bw::GameObject* obj : w.engine->scene().findObjectsWithTag("WeldObject")) {
      if (obj->transform().parent()) continue;
      bw::Rigidbody* body = obj->getComponent<bw::Rigidbody>();
      pugi::xml_node el = top.append_child(obj->name().c_str());
      const bw::Vec3 p = obj->transform().position(), r = obj->transform().eulerAngles(), v = body->velocity();
      el.append_attribute("Px").set_value(p.x);
      el.append_attribute("Py").set_value(p.y);
      el.append_attribute("Pz").set_value(p.z);
      el.append_attribute("Rx").set_value(r.x);
      el.append_attribute("Ry").set_value(r.y);
      el.append_attribute("Rz").set_value(r.z);
      el.append_attribute("Vx").set_value(v.x);
      el.append_attribute("Vy").set_value(v.y);
      el.append_attribute("Vz").set_value(v.z);
      el.append_attribute("Mass").set_value(body->mass());
      el.append_attribute("Gravity").set_value(body->useGravity() ? "True" : "False");
      el.append_attribute("Kinematic").set_value(body->isKinematic() ? "True" : "False");
    }
    doc.save_file(path.c_str(), "  ", pugi::format_indent | pugi::format_no_declaration);
    total += Clock::now() - t0;
  }
  note("save bare", total, state.iterations());
}

void BM_LoadOurs(benchmark::State& state) {
  World& w = world();
  Clock::duration total{};
  for (auto _ : state) {
    state.PauseTiming();
    w.freshScene();
    state.ResumeTiming();
    auto t0 = Clock::now();
    w.saves->Load("bench.xml");
    total += Clock::now() - t0;
  }
  note("load ours", total, state.iterations());
}

void BM_LoadBarePugixmlAndBullet(benchmark::State& state) {
  World& w = world();
  Clock::duration total{};
  const std::string path = (w.dir / "Assets/SavePc/bench.xml").string();
  for (auto _ : state) {
    state.PauseTiming();
    auto config = std::make_unique<btDefaultCollisionConfiguration>();
    auto dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    auto broadphase = std::make_unique<btDbvtBroadphase>();
    auto solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    auto dynamics =
        std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    shapes.reserve(kBoxes);
    states.reserve(kBoxes);
    bodies.reserve(kBoxes);
    state.ResumeTiming();
    auto t0 = Clock::now();
    pugi::xml_document doc;
    doc.load_file(path.c_str());
    for (pugi::xml_node n : doc.document_element().children()) {
      const float mass = n.attribute("Mass").as_float();
      btTransform pose;
      pose.setIdentity();
      pose.setOrigin(btVector3(n.attribute("Px").as_float(), n.attribute("Py").as_float(), n.attribute("Pz").as_float()));
      btQuaternion q;
      q.setEulerZYX(n.attribute("Rz").as_float() * SIMD_RADS_PER_DEG, n.attribute("Ry").as_float() * SIMD_RADS_PER_DEG,
                    n.attribute("Rx").as_float() * SIMD_RADS_PER_DEG);
      pose.setRotation(q);
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
      btVector3 inertia;
      shapes.back()->calculateLocalInertia(mass, inertia);
      states.push_back(std::make_unique<btDefaultMotionState>(pose));
      bodies.push_back(std::make_unique<btRigidBody>(mass, states.back().get(), shapes.back().get(), inertia));
      bodies.back()->setLinearVelocity(
          btVector3(n.attribute("Vx").as_float(), n.attribute("Vy").as_float(), n.attribute("Vz").as_float()));
      dynamics->addRigidBody(bodies.back().get());
    }
    total += Clock::now() - t0;
    state.PauseTiming();
    for (auto& b : bodies) dynamics->removeRigidBody(b.get());
    state.ResumeTiming();
  }
  note("load bare", total, state.iterations());
}

// Not a reference: the engine's clones of the same templates, without the
// file, to tell the clones' cost from the rest. Their Bullet bodies are left
// to be built at the next physics step (the loader's velocity and flag
// settings build them at once), so this is a lower bound of the clones' share.
void BM_LoadClonesOnly(benchmark::State& state) {
  World& w = world();
  Clock::duration total{};
  const bw::GameObject* box = w.engine->templates().find("Block_1x1");
  for (auto _ : state) {
    state.PauseTiming();
    w.freshScene();
    state.ResumeTiming();
    auto t0 = Clock::now();
    for (int i = 0; i < kBoxes; ++i) {
      bw::GameObject* b = w.engine->scene().instantiate(*box, {float(i % 100) * 1.1f, 0.5f, float(i / 100) * 1.1f},
                                                        bw::Quat{});
      b->setName("Block_1x1");
    }
    total += Clock::now() - t0;
  }
  note("clones only", total, state.iterations());
}

BENCHMARK(BM_SaveOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveBarePugixml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadBarePugixmlAndBullet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadClonesOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // One allocator policy for both sides: freed memory stays with the process
  // and large blocks come from the heap. By default the C library hands
  // memory back to the system whenever a scene or a bare world is torn down,
  // so the next iteration pays page faults; which side pays depends only on
  // where the previous iteration's blocks happened to lie, and the ratio
  // swung between 1.35 and 1.75 with code changes that did not touch it.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto ratio = [](const char* ours, const char* bare) {
    if (!g_meanMs.count(ours) || !g_meanMs.count(bare) || g_meanMs[bare] <= 0) return;
    std::printf("%s: %.2f ms, %s: %.2f ms, ratio %.2f\n", ours, g_meanMs[ours], bare, g_meanMs[bare],
                g_meanMs[ours] / g_meanMs[bare]);
  };
  std::printf("%d boxes\n", kBoxes);
  ratio("save ours", "save bare");
  ratio("load ours", "load bare");
  ratio("clones only", "load bare");
  benchmark::Shutdown();
  return 0;
}
