// A tower of ten wooden crates on Sandbox, its bottom crate carried out
// sideways with the gravity gun, slowly, through the real program, with the
// physics' fast paths on and with the plain path (BRASSWICK_PLAIN_PHYSICS=1).
// A restless cardboard box touches the tower, so that its island never
// sleeps whole. The gun carries the crate a metre, out from under the tower,
// and holds it there. What a player sees: the tower leans, goes with its
// base and comes down (its top below half its height within 6 s of the end
// of the carry), and no crate with nothing under it stays still in the air
// for more than 0.1 s, looked at every frame from the start of the carry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kCrates = 10;
constexpr double kCrate = 0.8;   // m, the wooden crate's side
constexpr double kTowerZ = 4.0;  // m in front of the player, who stands at the origin facing +z
constexpr double kStep = 0.02;   // s, one fixed step a frame (--dt)
constexpr int kSettle = 150;     // frames before the pull
constexpr double kCarry = 1.0;   // m the gun carries the bottom crate's grabbed point, sideways
constexpr int kAfter = 300;      // frames after the carry, 6 s, while the gun still holds the crate

// The assets folder copied into `dir`, its Sandbox with the tower and the
// restless box behind the bottom crate.
std::string assetsWithTower(const fs::path& dir) {
  const fs::path copy = dir / "assets";
  fs::copy(fs::path(BRASSWICK_SOURCE_DIR) / "assets", copy, fs::copy_options::recursive);
  json sandbox = readJson(copy / "scenes" / "Sandbox.json");
  for (int i = 0; i < kCrates; ++i)
    sandbox["objects"].push_back({{"template", "Crate_Wood"},
                                  {"name", "Crate" + std::to_string(i)},
                                  {"position", {0, kCrate / 2 + kCrate * i, kTowerZ}}});
  sandbox["objects"].push_back(
      {{"template", "Box_Cardboard"}, {"name", "Restless"}, {"position", {0, 0.2, kTowerZ + kCrate / 2 + 0.26}}});
  std::ofstream(copy / "scenes" / "Sandbox.json") << sandbox.dump(1);
  return "--assets '" + copy.string() + "' --scene Sandbox --dt 0.02";
}

struct Pose {
  V3 position;
};

// Crate i's pose in a dump.
std::vector<Pose> cratesIn(const json& dump) {
  std::vector<Pose> out;
  for (int i = 0; i < kCrates; ++i) {
    const json* o = objectAt(dump, "Crate" + std::to_string(i));
    if (!o) return {};
    out.push_back({vec((*o)["position"])});
  }
  return out;
}

// Crate j holds crate i up: its top is just below i's bottom and their
// footprints overlap.
bool holdsUp(const Pose& j, const Pose& i) {
  V3 d = i.position - j.position;
  return d.y > 0.3 && d.y < kCrate * 1.45 && std::hypot(d.x, d.z) < kCrate * 1.1;
}

// Something is under crate `i`'s weight: it stands on the ground (its centre
// no higher than a crate on its edge has it), or the centre of mass of it
// and of all it carries lies over the crates that hold it up. A stack that
// leans past its base and stays still hangs in the air as much as one crate
// with nothing at all under it.
bool somethingUnder(const std::vector<Pose>& crates, int i) {
  if (crates[i].position.y < kCrate / 2 * std::sqrt(2.0) + 0.05) return true;
  std::vector<bool> load(kCrates, false);
  load[i] = true;
  for (bool grew = true; grew;) {
    grew = false;
    for (int a = 0; a < kCrates; ++a)
      for (int b = 0; b < kCrates; ++b)
        if (load[a] && !load[b] && holdsUp(crates[a], crates[b])) load[b] = grew = true;
  }
  V3 centre;
  int n = 0;
  for (int a = 0; a < kCrates; ++a)
    if (load[a]) {
      centre = centre + crates[a].position;
      ++n;
    }
  centre = centre * (1.0 / n);
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (int j = 0; j < kCrates; ++j) {
    if (load[j] || !holdsUp(crates[j], crates[i])) continue;
    lo[0] = std::min(lo[0], crates[j].position.x - kCrate / 2);
    hi[0] = std::max(hi[0], crates[j].position.x + kCrate / 2);
    lo[1] = std::min(lo[1], crates[j].position.z - kCrate / 2);
    hi[1] = std::max(hi[1], crates[j].position.z + kCrate / 2);
  }
  const double margin = 0.05;  // m: a turned crate reaches a little farther
  return centre.x > lo[0] - margin && centre.x < hi[0] + margin && centre.z > lo[1] - margin &&
         centre.z < hi[1] + margin;
}

struct Outcome {
  double lowestTop = 1e9;     // m: the top crate's lowest height during the pull
  double bottomMoved = 0;     // m: how far the carried crate went sideways
  std::string hung;           // the first crate that hung in the air, and when
  int frames = 0;
  int carryFrames = 0;
  bool taken = false;         // the gun held the bottom crate
};

Outcome pull(const std::string& name, double speed, bool plain) {
  auto dir = workDir(name);
  const double camera = 1.76;  // m: the camera's height on Sandbox
  const double face = kTowerZ - kCrate / 2;
  const double pitch = std::atan2(camera - kCrate / 2, face) * 180 / M_PI;
  std::ostringstream s;
  const std::string hold = "set Restless Rigidbody.velocity [0, 0.0001, 0]\n";
  s << "set Player PlayerControllerRigidbody.rotation [" << pitch << ", 0, 0]\n";
  for (int i = 0; i < kSettle; ++i) s << hold << "wait 1\n";
  s << "call Player/Camera/Weapons/GravityGun GraviPushka.GetObject\n";
  // The view turns to the right so that the grabbed point, on the crate's
  // front face, travels sideways at `speed`.
  const double degreesPerFrame = speed * kStep / face * 180 / M_PI;
  const int carry = static_cast<int>(std::lround(kCarry / (speed * kStep)));
  for (int i = 1; i <= carry + kAfter; ++i)
    s << hold << "set Player PlayerControllerRigidbody.rotation [" << pitch << ", "
      << degreesPerFrame * std::min(i, carry) << ", 0]\nwait 1\ndump f" << i << ".json\n";
  s << "quit\n";
  RunResult run = runProgram(dir, s.str(), assetsWithTower(dir), plain ? "BRASSWICK_PLAIN_PHYSICS=1" : "");
  Outcome out;
  EXPECT_EQ(run.status, 0) << run.log;
  if (run.status != 0) return out;
  out.carryFrames = carry;
  std::vector<Pose> last;
  std::vector<int> stillInAir(kCrates, 0);
  double bottomFrom = 0;
  for (int i = 1; i <= carry + kAfter; ++i) {
    json dump = readJson(dir / ("f" + std::to_string(i) + ".json"));
    if (dump.is_discarded()) {
      ADD_FAILURE() << "dump " << i << " unreadable";
      break;
    }
    std::vector<Pose> crates = cratesIn(dump);
    if (crates.empty()) {
      ADD_FAILURE() << "no crates in dump " << i;
      break;
    }
    ++out.frames;
    if (i == 1) {
      bottomFrom = crates[0].position.x;
      const json& gun = fieldsAt(dump, "Player/Camera/Weapons/GravityGun", "GraviPushka");
      out.taken = gun.value("take", false) && gun["curObject"] == (*objectAt(dump, "Crate0"))["id"];
    }
    if (i > carry) out.lowestTop = std::min(out.lowestTop, crates.back().position.y);
    out.bottomMoved = std::max(out.bottomMoved, crates[0].position.x - bottomFrom);
    for (int k = 1; k < kCrates && !last.empty(); ++k) {
      bool still = len(crates[k].position - last[k].position) < 0.02 * kStep;  // under 2 cm/s
      stillInAir[k] = still && !somethingUnder(crates, k) ? stillInAir[k] + 1 : 0;
      if (stillInAir[k] * kStep > 0.1 + 1e-6 && out.hung.empty())
        out.hung = "Crate" + std::to_string(k) + " at height " + std::to_string(crates[k].position.y) + " m, " +
                   std::to_string(i * kStep) + " s into the pull";
    }
    last = crates;
  }
  return out;
}

}  // namespace

// One run of the program a case, so that each keeps within a test's time
// on a slow machine: both speeds, each with the fast paths on and off.
struct PullCase {
  double speed;  // m/s
  bool plain;
};
void PrintTo(const PullCase& c, std::ostream* os) {
  *os << c.speed << " m/s, " << (c.plain ? "plain path" : "fast paths on");
}

class TowerPull : public ::testing::TestWithParam<PullCase> {};

TEST_P(TowerPull, TheTowerComesDownWithItsBaseCarriedOutByTheGravityGun) {
  const double halfHeight = kCrates * kCrate / 2;
  const PullCase c = GetParam();
  Outcome o = pull("tower-pull-" + std::to_string(static_cast<int>(c.speed * 100)) + (c.plain ? "-plain" : "-fast"),
                   c.speed, c.plain);
  ASSERT_EQ(o.frames, o.carryFrames + kAfter);
  EXPECT_TRUE(o.taken) << "the gun holds the bottom crate";
  EXPECT_GT(o.bottomMoved, kCarry * 0.7) << "m: the carried crate went with the gun";
  EXPECT_LT(o.lowestTop, halfHeight) << "m: the top crate's lowest height within 6 s of the end of the carry";
  EXPECT_TRUE(o.hung.empty()) << o.hung << " hung still in the air for more than 0.1 s";
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndPaths, TowerPull,
                         ::testing::Values(PullCase{0.15, false}, PullCase{0.15, true}, PullCase{0.35, false},
                                           PullCase{0.35, true}),
                         [](const ::testing::TestParamInfo<PullCase>& info) {
                           return std::to_string(static_cast<int>(info.param.speed * 100)) + "cmPerSecond" +
                                  (info.param.plain ? "Plain" : "FastPaths");
                         });

}  // namespace bw::e2e
