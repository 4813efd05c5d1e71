// The catalogue's ragdoll through the real program on Sandbox: spawned from
// its picture about 5 m up, it falls limp with its body parts held on their
// joints, and the tool gun's delete tool removes all of it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

double angleBetween(V3 a, V3 b) {
  return std::acos(std::clamp(dot(a, b) / (len(a) * len(b)), -1.0, 1.0)) * 180 / M_PI;
}

// Turns `v` by Euler angles (degrees): about z, then x, then y.
V3 turn(const json& euler, V3 v) {
  const double x = euler[0].get<double>() * M_PI / 180, y = euler[1].get<double>() * M_PI / 180,
               z = euler[2].get<double>() * M_PI / 180;
  V3 a{v.x * std::cos(z) - v.y * std::sin(z), v.x * std::sin(z) + v.y * std::cos(z), v.z};
  V3 b{a.x, a.y * std::cos(x) - a.z * std::sin(x), a.y * std::sin(x) + a.z * std::cos(x)};
  return {b.x * std::cos(y) + b.z * std::sin(y), b.y, -b.x * std::sin(y) + b.z * std::cos(y)};
}
// The inverse turn.
V3 unturn(const json& euler, V3 v) {
  const double x = euler[0].get<double>() * M_PI / 180, y = euler[1].get<double>() * M_PI / 180,
               z = euler[2].get<double>() * M_PI / 180;
  V3 b{v.x * std::cos(y) - v.z * std::sin(y), v.y, v.x * std::sin(y) + v.z * std::cos(y)};
  V3 a{b.x, b.y * std::cos(x) + b.z * std::sin(x), -b.y * std::sin(x) + b.z * std::cos(x)};
  return {a.x * std::cos(z) + a.y * std::sin(z), -a.x * std::sin(z) + a.y * std::cos(z), a.z};
}

const json* byId(const json& dump, const json& id) {
  for (const auto& o : dump["objects"])
    if (o["id"] == id) return &o;
  return nullptr;
}

// Looking 65 degrees up, nothing in the way: the ragdoll spawns at the end
// of the 3 m spawn ray, its feet 4.3 m and its pelvis 5.3 m above the ground.
const std::string kSpawnFromTheCatalogue =
    "wait 30\n"
    "set Player PlayerControllerRigidbody.rotation [-65, 0, 0]\n"
    "wait 90\n"
    "key press Q\n"
    "wait 3\n"
    "click HUD/ToolMenu/Tabs/Props\n"
    "wait 2\n"
    "click HUD/ToolMenu/Catalogue/Props/SubTabs/Figures\n"
    "wait 2\n"
    "dump menu.json\n"
    "click HUD/ToolMenu/Catalogue/Props/Figures/Grid/Picture-Ragdoll\n"
    "wait 2\n"  // the click lands with the pointer's release
    "dump spawned.json\n"
    "key press Q\n"
    "wait 240\n"
    "dump fallen.json\n";

}  // namespace

TEST(Ragdoll, SpawnedFromTheCatalogueFallsLimpStaysJoinedAndIsDeletedWhole) {
  // First run: where it comes to rest, to aim the tool gun at its pelvis.
  auto probe = workDir("ragdoll-probe");
  RunResult first = runProgram(probe, kSpawnFromTheCatalogue + "quit\n", "--scene Sandbox");
  ASSERT_EQ(first.status, 0) << first.log;
  json probeDump = readJson(probe / "fallen.json");
  ASSERT_FALSE(probeDump.is_discarded());
  const json* restingPelvis = objectAt(probeDump, "Ragdoll/Pelvis");
  const json* eye = objectAt(probeDump, "Player/Camera");
  ASSERT_TRUE(restingPelvis && eye);
  V3 aim = vec((*restingPelvis)["position"]) - vec((*eye)["position"]);
  double pitch = -std::asin(aim.y / len(aim)) * 180 / M_PI, yaw = std::atan2(aim.x, aim.z) * 180 / M_PI;

  // Second run, the same up to the rest, then the tool gun's delete at the pelvis.
  auto dir = workDir("ragdoll");
  RunResult run = runProgram(dir,
                             kSpawnFromTheCatalogue + "set Player PlayerControllerRigidbody.rotation [" +
                                 std::to_string(pitch) + ", " + std::to_string(yaw) +
                                 ", 0]\n"
                                 "wait 90\n"
                                 "key press Y\n"
                                 "wait 3\n"
                                 "call Services GUIManager.SetToolMode 2\n"
                                 "wait 2\n"
                                 "mouse click Left\n"
                                 "wait 3\n"
                                 "dump deleted.json\n"
                                 "quit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json menu = readJson(dir / "menu.json"), spawned = readJson(dir / "spawned.json");
  json fallen = readJson(dir / "fallen.json"), deleted = readJson(dir / "deleted.json");
  for (const json* d : {&menu, &spawned, &fallen, &deleted}) ASSERT_FALSE(d->is_discarded());

  // The picture stands in the Figures sub-tab, shown.
  const json* picture = objectAt(menu, "HUD/ToolMenu/Catalogue/Props/Figures/Grid/Picture-Ragdoll");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ((*picture)["active"], true);
  const json* raw = component(*picture, "RawImage");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ((*raw)["fields"]["texture"].get<std::string>().rfind("picture:Ragdoll-", 0), 0u)
      << "drawn from the whole template: " << (*raw)["fields"]["texture"];

  // The whole template came: a root tagged "Ragdoll" listing its eleven parts.
  const json* root = objectAt(spawned, "Ragdoll");
  ASSERT_NE(root, nullptr) << "the root of the template, not the part the entry names";
  EXPECT_TRUE((*root)["parent"].is_null());
  EXPECT_EQ((*root)["tag"], "Ragdoll");
  EXPECT_EQ((*root)["layer"], "Object");
  const json* ragdoll = component(*root, "Ragdoll");
  ASSERT_NE(ragdoll, nullptr);
  const json& partIds = (*ragdoll)["fields"]["body_parts"];
  ASSERT_EQ(partIds.size(), 11u);
  std::map<json, std::string> pathOf;  // by object id
  double mass = 0;
  for (const json& id : partIds) {
    const json* part = byId(spawned, id);
    ASSERT_NE(part, nullptr);
    SCOPED_TRACE((*part)["path"].get<std::string>());
    pathOf[(*part)["id"]] = (*part)["path"];
    EXPECT_EQ((*part)["tag"], "RagdollPart");
    EXPECT_EQ((*part)["layer"], "Object");
    EXPECT_EQ((*part)["parent"], (*root)["id"]);
    const json* owner = component(*part, "RagdollPart");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ((*owner)["fields"]["parent"], (*root)["id"]);
    const json* body = component(*part, "Rigidbody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ((*body)["fields"]["is_kinematic"], false);
    mass += (*body)["fields"]["mass"].get<double>();
    EXPECT_GT((*part)["position"][1].get<double>(), 4.2) << "spawned high up";
  }
  EXPECT_NEAR(mass, 70.0, 5.0) << "heavy as a body";
  EXPECT_NEAR((*objectAt(spawned, "Ragdoll/Pelvis"))["position"][1].get<double>(), 5.3, 0.2);

  // Fallen limp: lying on the ground, the trunk no longer upright.
  for (const char* p : {"Ragdoll/Pelvis", "Ragdoll/Chest", "Ragdoll/Head"}) {
    SCOPED_TRACE(p);
    ASSERT_NE(objectAt(fallen, p), nullptr);
    EXPECT_LT((*objectAt(fallen, p))["position"][1].get<double>(), 0.45);
  }
  EXPECT_GT(angleBetween(turn((*objectAt(fallen, "Ragdoll/Chest"))["euler"], {0, 1, 0}), {0, 1, 0}), 45.0);

  // Every joint still holds: its pivot, carried by the part and by its
  // neighbour, is one point; the twist axis keeps within the swing limits.
  int joints = 0;
  for (const json& id : partIds) {
    const json* part0 = byId(spawned, id);
    const json* joint = component(*part0, "CharacterJoint");
    if (!joint) continue;
    ++joints;
    const json& f = (*joint)["fields"];
    const json* neighbour0 = byId(spawned, f["connected_body"]);
    ASSERT_NE(neighbour0, nullptr);
    const std::string path = (*part0)["path"], neighbourPath = (*neighbour0)["path"];
    SCOPED_TRACE(path + " on " + neighbourPath);
    // Where the pivot and the twist axis sit in the neighbour's frame at spawn.
    V3 anchor = vec(f["anchor"]), axis = vec(f["axis"]);
    V3 pivot0 = vec((*part0)["position"]) + turn((*part0)["euler"], anchor);
    V3 pivotInNeighbour = unturn((*neighbour0)["euler"], pivot0 - vec((*neighbour0)["position"]));
    V3 axisInNeighbour = unturn((*neighbour0)["euler"], turn((*part0)["euler"], axis));

    const json* part = objectAt(fallen, path);
    const json* neighbour = objectAt(fallen, neighbourPath);
    ASSERT_TRUE(part && neighbour);
    V3 byPart = vec((*part)["position"]) + turn((*part)["euler"], anchor);
    V3 byNeighbour = vec((*neighbour)["position"]) + turn((*neighbour)["euler"], pivotInNeighbour);
    EXPECT_LT(len(byPart - byNeighbour), 0.05) << "metres between the two ends of the joint";
    double swing = angleBetween(turn((*part)["euler"], axis), turn((*neighbour)["euler"], axisInNeighbour));
    double allowed = std::max(f["swing1_limit"].get<double>(), f["swing2_limit"].get<double>());
    EXPECT_LT(swing, allowed + 10.0) << "degrees of swing";
  }
  EXPECT_EQ(joints, 10) << "every part but the pelvis hangs on a joint";

  // Knees bend the foot backward (+z of the thigh), elbows the hand forward (-z).
  for (const char* side : {"Left", "Right"}) {
    SCOPED_TRACE(side);
    auto downIn = [&](const std::string& limb, const std::string& upper) {
      return unturn((*objectAt(fallen, "Ragdoll/" + upper + side))["euler"],
                    turn((*objectAt(fallen, "Ragdoll/" + limb + side))["euler"], {0, -1, 0}));
    };
    EXPECT_GT(downIn("LowerLeg", "UpperLeg").z, -0.2);
    EXPECT_LT(downIn("LowerArm", "UpperArm").z, 0.2);
  }

  // The delete tool at its pelvis: the root and every part are gone.
  EXPECT_EQ(fieldsOf(deleted, "ToolGun")["mode"], 2);
  EXPECT_EQ(objectAt(deleted, "Ragdoll"), nullptr);
  for (const auto& [id, path] : pathOf) {
    EXPECT_EQ(objectAt(deleted, path), nullptr) << path;
    EXPECT_EQ(byId(deleted, id), nullptr) << path;
  }
  EXPECT_EQ(run.log.find("names no ragdoll"), std::string::npos) << run.log;
}

}  // namespace bw::e2e
