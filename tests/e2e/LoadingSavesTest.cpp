// Saves that the game did not write as it writes them (edited by hand, cut
// short, made while a part was gone) opened on Sandbox through the real
// program: a load builds only what a save can hold, keeps values in the
// ranges the game can set, and places every ragdoll part with its ragdoll.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Puts `text` in the saves folder of `dir` as x.xml and names it under
// "Level", as the saves list does before it opens the map.
void saveToOpen(const std::filesystem::path& dir, const std::string& text) {
  std::filesystem::create_directories(dir / "Assets/SavePc");
  std::ofstream(dir / "Assets/SavePc/x.xml") << text;
  std::ofstream(dir / "prefs.json") << R"({"Level": "x.xml"})";
}

double distance(const json& a, const json& b) {
  double s = 0;
  for (int i = 0; i < 3; ++i) s += std::pow(a[i].get<double>() - b[i].get<double>(), 2);
  return std::sqrt(s);
}

std::vector<const json*> tagged(const json& dump, const std::string& tag) {
  std::vector<const json*> out;
  for (const auto& o : dump["objects"])
    if (o["tag"] == tag) out.push_back(&o);
  return out;
}

int named(const json& dump, const std::string& name) {
  int n = 0;
  for (const auto& o : dump["objects"]) n += o["name"] == name;
  return n;
}

// A ragdoll saved by the game, 9 m farther from the player than it fell.
std::string realRagdollSave() {
  auto dir = workDir("loading-ragdoll-made");
  RunResult run = runProgram(dir,
                             "wait 30\ncall Services GameManager.Buld Ragdoll\nwait 180\n"
                             "call Services GUIManager.SetFileName r\ncall Services GUIManager.Save\nwait 2\nquit\n",
                             "--scene Sandbox");
  EXPECT_EQ(run.status, 0) << run.log;
  std::string text = readFile(dir / "Assets/SavePc/r.xml");
  std::string out;
  std::regex pz("Pz=\"([-0-9.E+]+)\"");
  auto end = std::sregex_iterator();
  size_t last = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pz); it != end; ++it) {
    out += text.substr(last, it->position() - last);
    out += "Pz=\"" + std::to_string(std::stod((*it)[1].str()) + 9) + "\"";
    last = it->position() + it->length();
  }
  return out + text.substr(last);
}

// A part the file has no place for (written "Missing" because it was gone,
// or left out) keeps its place in its ragdoll, never at the world origin,
// where the player stands; and a part that falls below the map's fall
// depth takes its whole ragdoll with it.
TEST(LoadingSaves, RagdollPartsStayWithTheirRagdollAndGoWithIt) {
  const std::string made = realRagdollSave();
  ASSERT_NE(made.find("<Head "), std::string::npos) << made;
  const std::string missing =
      std::regex_replace(made, std::regex("<Head [^\n]*"),
                         "<Missing Px=\"0\" Py=\"0\" Pz=\"0\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Kinematic=\"False\" />");
  const std::string shortened = std::regex_replace(made, std::regex(" *<(UpperArm|LowerArm|UpperLeg|LowerLeg)[^\n]*\n"), "");
  const std::string fallen = std::regex_replace(made, std::regex("(<LowerLegLeft [^\n]*Py=\")[^\"]*"), "$1-400");
  std::smatch pelvis;
  ASSERT_TRUE(std::regex_search(made, pelvis, std::regex("<Pelvis Px=\"([^\"]*)\" Py=\"([^\"]*)\" Pz=\"([^\"]*)\"")));
  const json savedPelvis = {std::stod(pelvis[1]), std::stod(pelvis[2]), std::stod(pelvis[3])};

  const std::string watch = "wait 1\ndump d1.json\nwait 5\ndump d5.json\nwait 60\ndump d60.json\n"
                            "call Services GUIManager.SetFileName again\ncall Services GUIManager.Save\nwait 2\nquit\n";
  for (const auto& [name, text] : {std::pair{"missing", missing}, std::pair{"short", shortened}}) {
    SCOPED_TRACE(name);
    auto dir = workDir(std::string("loading-ragdoll-") + name);
    saveToOpen(dir, text);
    RunResult run = runProgram(dir, watch, "--scene Sandbox");
    ASSERT_EQ(run.status, 0) << run.log;
    for (const char* file : {"d1.json", "d5.json", "d60.json"}) {
      json d = readJson(dir / file);
      ASSERT_FALSE(d.is_discarded()) << file;
      const auto parts = tagged(d, "RagdollPart");
      EXPECT_EQ(parts.size(), 11u) << file;
      for (const json* p : parts)
        EXPECT_LT(distance((*p)["position"], savedPelvis), 2.5) << file << ": " << (*p)["name"] << " at "
                                                                << (*p)["position"].dump();
      const json* player = objectAt(d, "Player");
      ASSERT_NE(player, nullptr);
      EXPECT_LT(distance((*player)["position"], json{0, 1.1, 0}), 0.5) << file << ": the player stays where he stood";
    }
    EXPECT_NE(readFile(dir / "Assets/SavePc/again.xml").find("<Ragdoll>"), std::string::npos);
  }

  auto dir = workDir("loading-ragdoll-fallen");
  saveToOpen(dir, fallen);
  RunResult run = runProgram(dir, watch, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_NE(run.log.find("\"LowerLegLeft\" fell below -100 m"), std::string::npos) << run.log;
  json d = readJson(dir / "d60.json");
  ASSERT_FALSE(d.is_discarded());
  EXPECT_TRUE(tagged(d, "Ragdoll").empty()) << "the ragdoll went whole";
  EXPECT_TRUE(tagged(d, "RagdollPart").empty()) << "the ragdoll went whole";
  const std::string again = readFile(dir / "Assets/SavePc/again.xml");
  EXPECT_EQ(again.find("Ragdoll"), std::string::npos) << again;
  EXPECT_EQ(again.find("Missing"), std::string::npos) << again;
}

// The player, the HUD, the weapons and the walkers have templates too, but
// a save never holds them: named in a file, at the top or as members, they
// are skipped with a line each, and the blocks around them load.
TEST(LoadingSaves, ASaveBuildsOnlyWhatASaveCanHold) {
  auto dir = workDir("loading-what-a-save-holds");
  const std::string block = "Py=\"0.5\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"10\" "
                            "Gravity=\"True\" Kinematic=\"False\"";
  const std::string pose = "Py=\"0\" Pz=\"0\" Rx=\"0\" Ry=\"0\" Rz=\"0\"";
  saveToOpen(dir, "<Sandbox>\n"
                  "  <Player Px=\"5\" Pz=\"5\" " + block + " />\n"
                  "  <HUD Px=\"0\" Pz=\"5\" " + block + " />\n"
                  "  <Block_1x1 Px=\"0\" Pz=\"6\" " + block + ">\n"
                  "    <HUD Px=\"0\" " + pose + " />\n"
                  "    <Weapons Px=\"0\" " + pose + " />\n"
                  "    <Walkers Px=\"0\" " + pose + " />\n"
                  "    <Player Px=\"0\" " + pose + " />\n"
                  "    <Block_1x1 Px=\"1\" " + pose + " />\n"
                  "  </Block_1x1>\n"
                  "</Sandbox>\n");
  RunResult run = runProgram(dir, "wait 30\ndump d.json\nquit\n", "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json d = readJson(dir / "d.json");
  ASSERT_FALSE(d.is_discarded());
  EXPECT_EQ(named(d, "Player"), 1) << "one player, the map's";
  EXPECT_EQ(named(d, "HUD"), 1) << "one HUD, the map's";
  EXPECT_EQ(named(d, "Weapons"), 1) << "one set of weapons, the player's";
  EXPECT_EQ(named(d, "Walkers"), 0) << "Sandbox has no walkers";
  EXPECT_EQ(fieldsOf(d, "PlayerControllerRigidbody").is_null(), false);
  int cameras = 0;
  for (const auto& o : d["objects"])
    if (const json* c = component(o, "Camera"); c && o["active"] == true && (*c)["enabled"] == true) ++cameras;
  EXPECT_EQ(cameras, 1) << "nothing took over the view";
  ASSERT_NE(objectAt(d, "Block_1x1"), nullptr);
  EXPECT_NE(objectAt(d, "Block_1x1/Block_1x1"), nullptr) << "the welded block loaded";
  EXPECT_EQ(objectAt(d, "Block_1x1/HUD"), nullptr);
  for (const char* line : {"load: \"Player\" is not an object a save holds (its template is tagged \"Player\"); skipped",
                           "load: \"HUD\" is not an object a save holds",
                           "load: \"Weapons\" is not a member a group holds",
                           "load: \"Walkers\" is not a member a group holds",
                           "load: \"Player\" is not a member a group holds"})
    EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
}

// A thruster's force and a hover ball's speed come back within the range of
// their sliders on the Settings page, each held value with a line; a
// velocity past what a body may have is refused with its own number.
TEST(LoadingSaves, LoadedSettingsStayInTheRangesTheSettingsPageSets) {
  auto dir = workDir("loading-ranges");
  const std::string block = "Py=\"0.5\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"10\" "
                            "Gravity=\"True\" Kinematic=\"False\"";
  const std::string pose = "Py=\"0\" Pz=\"-0.5\" Rx=\"0\" Ry=\"0\" Rz=\"0\"";
  saveToOpen(dir, "<Sandbox>\n"
                  "  <Block_1x1 Px=\"0\" Pz=\"6\" " + block + ">\n"
                  "    <Thruster Px=\"0\" " + pose + " Push_B=\"1\" Pull_B=\"2\" Force=\"1e30\" />\n"
                  "    <HoverBall Px=\"0.3\" " + pose + " Up_B=\"4\" Down_B=\"5\" Speed=\"1e30\" Height=\"3\" />\n"
                  "  </Block_1x1>\n"
                  "  <Block_2x1 Px=\"6\" Pz=\"6\" " + block + ">\n"
                  "    <Thruster Px=\"0\" " + pose + " Push_B=\"7\" Pull_B=\"8\" Force=\"5\" />\n"
                  "    <HoverBall Px=\"0.3\" " + pose + " Up_B=\"4\" Down_B=\"5\" Speed=\"0.01\" Height=\"3\" />\n"
                  "  </Block_2x1>\n"
                  "  <Plate_2x2 Px=\"-6\" Py=\"0.5\" Pz=\"6\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"3e38\" Vy=\"3e38\" Vz=\"0\" "
                  "Mass=\"10\" Gravity=\"True\" Kinematic=\"False\" />\n"
                  "</Sandbox>\n");
  RunResult run = runProgram(dir, "wait 10\ndump d.json\nkey down 1\nwait 60\nkey up 1\ndump pushed.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json d = readJson(dir / "d.json"), pushed = readJson(dir / "pushed.json");
  ASSERT_FALSE(d.is_discarded());
  ASSERT_FALSE(pushed.is_discarded());

  auto slider = [&d](const std::string& row) {
    const json* o = objectAt(d, "HUD/ToolMenu/Catalogue/Parameters/" + row + "/Slider");
    const json* s = o ? component(*o, "Slider") : nullptr;
    return s ? std::pair{(*s)["fields"]["minValue"].get<double>(), (*s)["fields"]["maxValue"].get<double>()}
             : std::pair{-1.0, -1.0};
  };
  const auto [minForce, maxForce] = slider("ThrusterForce");
  const auto [minSpeed, maxSpeed] = slider("HoverSpeed");
  ASSERT_GT(maxForce, minForce);
  ASSERT_GT(maxSpeed, minSpeed);
  auto field = [&d](const std::string& path, const char* type, const char* name) {
    const json* o = objectAt(d, path);
    const json* c = o ? component(*o, type) : nullptr;
    return c ? (*c)["fields"][name].get<double>() : -1.0;
  };
  EXPECT_EQ(field("Block_1x1/Thruster", "Thruster", "force"), maxForce);
  EXPECT_EQ(field("Block_1x1/HoverBall", "HoverBall", "speed"), maxSpeed);
  EXPECT_EQ(field("Block_2x1/Thruster", "Thruster", "force"), minForce);
  EXPECT_EQ(field("Block_2x1/HoverBall", "HoverBall", "speed"), minSpeed);
  for (const char* line : {"load: Thruster of \"Block_1x1\": Force \"1e30\" is held to 20000 N (the Settings page sets 100 to 20000 N)",
                           "load: HoverBall of \"Block_1x1\": Speed \"1e30\" is held to 10 m/s",
                           "load: Thruster of \"Block_2x1\": Force \"5\" is held to 100 N",
                           "load: HoverBall of \"Block_2x1\": Speed \"0.01\" is held to 0.5 m/s",
                           "speed 4.242641e+38 m/s refused"})
    EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
  EXPECT_EQ(run.log.find("speed inf"), std::string::npos) << run.log;

  // A second of full thrust moves a 10 kg block metres, not light years.
  const json* block1 = objectAt(pushed, "Block_1x1");
  ASSERT_NE(block1, nullptr) << "still in the world";
  EXPECT_LT(distance((*block1)["position"], json{0, 0.5, 6}), 100.0) << (*block1)["position"].dump();
}

}  // namespace
}  // namespace bw::e2e
