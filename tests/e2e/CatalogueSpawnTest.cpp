// Spawning every catalogue entry of a map through the real program: each
// lands where the player's line of sight meets the first surface, never on
// the clone's own colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Forward (+z) turned by Euler angles (degrees; z, then x, then y).
V3 forwardOf(const json& euler) {
  double x = euler[0].get<double>() * M_PI / 180, y = euler[1].get<double>() * M_PI / 180;
  return {std::sin(y) * std::cos(x), -std::sin(x), std::cos(y) * std::cos(x)};
}

const json* rootNamed(const json& dump, const std::string& name) {
  for (const auto& o : dump["objects"])
    if (o["name"] == name && o["parent"].is_null()) return &o;
  return nullptr;
}

}  // namespace

TEST(CatalogueSpawn, EveryEntryLandsWhereTheViewMeetsTheGround) {
  const std::vector<std::string> templates = catalogueOf("Sandbox");
  ASSERT_GE(templates.size(), 20u) << "the Sandbox catalogue as the map file lists it";

  // From the start position, 60 degrees down: the view meets the ground
  // 1.85 m ahead of the eye. Each spawn is dumped at once and taken back.
  std::string script =
      "wait 30\n"
      "set Player PlayerControllerRigidbody.rotation [60, 0, 0]\n"
      "wait 90\n";
  for (const std::string& name : templates)
    script += "call Services GameManager.Buld " + name + "\ndump spawn-" + name +
              ".json\ncall Services BackManager.Back\nwait 3\n";
  script += "quit\n";
  auto dir = workDir("catalogue-spawn");
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;

  std::set<std::string> seen;
  for (const std::string& name : templates) {
    if (!seen.insert(name).second) continue;
    SCOPED_TRACE(name);
    json dump = readJson(dir / ("spawn-" + name + ".json"));
    ASSERT_FALSE(dump.is_discarded());
    const json* eye = objectAt(dump, "Player/Camera");
    ASSERT_NE(eye, nullptr);
    V3 from = vec((*eye)["position"]);
    V3 look = forwardOf((*eye)["euler"]);
    ASSERT_LT(look.y, -0.8) << "looking 60 degrees down";
    // The ground's top is at y = 0 around the start.
    double along = -from.y / look.y;
    EXPECT_NEAR(along, 1.85, 0.05);
    V3 ground = from + look * along;

    const json* clone = rootNamed(dump, name);
    ASSERT_NE(clone, nullptr) << "a root named exactly like its template";
    V3 at = vec((*clone)["position"]);
    EXPECT_LT(len(at - ground), 0.02) << "landed " << len(at - from) << " m from the eye, " << len(at - ground)
                                      << " m from the ground point";
  }
  EXPECT_EQ(run.log.find("no template named"), std::string::npos) << run.log;
}

}  // namespace bw::e2e
