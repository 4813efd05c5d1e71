// A build on Sandbox saved through the pause menu's operations, compared
// with the save file's form, listed by the main menu's saves panel and
// rebuilt by its click: every object at its pose, frozen things frozen,
// attachments with their settings, the thruster still pushing on its key.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// The build: A and B welded (B the root) with a thruster on key 3 and a
// hover ball, a cardboard box ("NotWeldObject", made before the later
// "WeldObject" roots), a free box, a frozen plate, a dynamite and the ragdoll.
const std::string kBuild =
    "wait 30\n"
    "call Services GameManager.Buld Block_1x1\n"  // A at (0, 0.5, 3)
    "wait 20\n"
    "key down D\n"
    "wait 30\n"
    "key up D\n"
    "wait 40\n"
    "call Services GameManager.Buld Block_2x1\n"  // B at (2.5, 0.5, 3)
    "wait 60\n"
    "key press Y\n"
    "wait 3\n"
    "call Services GUIManager.SetToolMode 1\n" +
    look(15.8, -39.4) + "wait 3\nmouse click Left\nwait 3\n" + look(19.8, 0) +
    "wait 3\nmouse click Left\nwait 3\n"
    "call Services Parameter.SetThusterPush 3\n"
    "call Services GUIManager.SetToolMode 4\n" +
    look(22.7, -18.2) + "mouse click Left\nwait 10\n" +
    "call Services GUIManager.SetToolMode 5\n" + look(11.3, 0) + "mouse click Left\nwait 10\n" +
    "call Services GUIManager.SetToolMode 0\n" + look(0, -135) +
    "call Services GameManager.Buld Box_Cardboard\nwait 20\n" + look(0, 180) + "call Services GameManager.Buld Block_1x1\nwait 20\n" +
    look(0, 90) + "call Services GameManager.Buld Plate_2x2\nwait 60\n" +
    "set Plate_2x2 Rigidbody.is_kinematic true\n" + look(0, -90) +
    "call Services GameManager.Buld Dynamite\nwait 20\n" + look(0, 135) +
    "call Services GameManager.Buld Ragdoll\nwait 180\n";

double angleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Null stands both for an object that is not in the dump and for one that has no body. A caller
// that must tell the two apart has to look up the object itself.
const json* rigidbodyOf(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  return o ? component(*o, "Rigidbody") : nullptr;
}

TEST(SavesRoundTrip, ABuildSavedOnSandboxIsListedByTheMenuAndRebuiltByItsClick) {
  auto dir = workDir("saves-round-trip");
  // before.json is dumped right ahead of the save with no wait between, so the file and the dump
  // describe the same poses. After the click on the entry come three dumps one wait apart, because
  // the frame in which the map opens is not fixed here.
  const std::string script = kBuild +
                             "dump before.json\n"
                             "call Services GUIManager.SetFileName test\n"
                             "call Services GUIManager.Save\n"
                             "wait 2\n"
                             "call Services GUIManager.Exit\n"
                             "wait 10\n"
                             "call MainMenu MainMenuManager.SavesMenu\n"
                             "wait 3\n"
                             "dump menu.json\n"
                             "click Canvas/SavesPanel/List/Content/Entry\n"
                             "wait 1\ndump l1.json\nwait 1\ndump l2.json\nwait 1\ndump l3.json\n"
                             "wait 30\n"
                             "key press K\n"
                             "wait 2\n"
                             "dump rest.json\n"
                             "key down 3\n"
                             "wait 30\n"
                             "dump pushed.json\n"
                             "key up 3\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json before = readJson(dir / "before.json");
  ASSERT_FALSE(before.is_discarded());

  // ---- the file ----
  const std::string text = readFile(dir / "Assets/SavePc/test.xml");
  ASSERT_FALSE(text.empty()) << run.log;
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    // getline drops the line ends, and a newline at the end of the file adds no empty last line,
    // so lines.back() is the closing tag either way.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // Three lines are the least that can hold a build: the opening tag, one object and the closing
  // tag. The assertion also keeps front() and back() off an empty vector.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "<Sandbox>") << "no declaration, no byte-order mark";
  EXPECT_EQ(lines.back(), "</Sandbox>");
  // A number has no trailing zeros: "2.5" and "-3" match, "2.50" and "3." do not. The exponent
  // form needs one digit before the point, a sign and two or three exponent digits, as in
  // "1.5E-05".
  const std::string num = R"((-?\d+(\.\d*[1-9])?|-?\d(\.\d*[1-9])?E[+-]\d{2,3}))";
  // The number pattern brings capture groups of its own, so group numbers shift with each use. The
  // tag name is the first group in every pattern that has one, and it is the only group read
  // below.
  const std::string f = "=\"" + num + "\"", b = "=\"(True|False)\"", i = "=\"-?\\d+\"";
  const std::string pose = " Px" + f + " Py" + f + " Pz" + f + " Rx" + f + " Ry" + f + " Rz" + f;
  // A root is indented by two spaces. Button and Time come as a pair or not at all, and the tag
  // closes itself with " /" when nothing hangs under it.
  const std::regex root("  <(\\w+)" + pose + " Vx" + f + " Vy" + f + " Vz" + f + " Mass" + f + " Gravity" + b +
                        " Kinematic" + b + "( Button" + i + " Time" + f + ")?( /)?>");
  // A member is indented by four spaces and closes itself. After the pose it has the thruster's
  // attributes, the hover ball's, or none, but never a mix.
  const std::regex member("    <(\\w+)" + pose + "( Push_B" + i + " Pull_B" + i + " Force" + f + "| Up_B" + i +
                          " Down_B" + i + " Speed" + f + " Height" + f + " Drag" + f + ")? />");
  const std::regex ragdoll("  <Ragdoll>");
  const std::regex part("    <(\\w+)" + pose + " Kinematic" + b + " />");
  const std::regex close("  </\\w+>");
  // The kind of each root, in file order: 0 WeldObject, 1 NotWeldObject, 2 ragdoll.
  std::vector<int> kinds;
  std::set<std::string> members;
  bool inRagdoll = false;
  // Skips the first and last line, which were checked above. Writing k + 1 < size() avoids
  // subtracting from an unsigned size.
  for (size_t k = 1; k + 1 < lines.size(); ++k) {
    const std::string& l = lines[k];
    std::smatch m;
    if (std::regex_match(l, m, root)) {
      // The tag name in the file doubles as the object's path in the dump, which is where its
      // WeldObject or NotWeldObject tag comes from.
      const json* o = objectAt(before, m[1].str());
      ASSERT_NE(o, nullptr) << l;
      kinds.push_back((*o)["tag"] == "WeldObject" ? 0 : 1);
      inRagdoll = false;
    } else if (std::regex_match(l, ragdoll)) {
      kinds.push_back(2);
      // From here until the next root, a line indented by four spaces must have the form of a
      // ragdoll part, which has Kinematic, and not that of a welded member.
      inRagdoll = true;
    } else if (inRagdoll ? std::regex_match(l, m, part) : std::regex_match(l, m, member)) {
      members.insert(m[1].str());
    } else {
      // What remains can only be the closing tag of a group or a ragdoll. k counts from 0, so k +
      // 1 is the line as an editor numbers it.
      EXPECT_TRUE(std::regex_match(l, close)) << "line " << k + 1 << ": " << l;
    }
  }
  // The kinds must read 0 0 0 1 1 2. A loose object written ahead of a weld root would give a 1
  // before a 0 and fail.
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end())) << "WeldObject roots, NotWeldObject roots, ragdolls";
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0), 3) << "the group, the free box, the plate";
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1), 2) << "the cardboard box, the dynamite";
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 2), 1);
  // Only member and part lines feed this set. The free box is a Block_1x1 too, but it is a root,
  // so finding the name here shows that A was written under B.
  for (const char* m : {"Block_1x1", "Thruster", "HoverBall", "Pelvis", "Head"}) EXPECT_TRUE(members.count(m)) << m;
  EXPECT_NE(text.find("Push_B=\"3\""), std::string::npos);
  EXPECT_NE(text.find("<Dynamite "), std::string::npos);
  EXPECT_NE(text.find("Kinematic=\"True\""), std::string::npos) << "the frozen plate";

  // ---- the saves panel ----
  json menu = readJson(dir / "menu.json");
  ASSERT_EQ(menu["scene"], "Menu");
  const json* entry = objectAt(menu, "Canvas/SavesPanel/List/Content/Entry");
  ASSERT_NE(entry, nullptr) << "the saves panel lists the save";
  const json* lb = component(*entry, "LoadButton");
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ((*lb)["fields"]["save_name"], "test");
  EXPECT_EQ((*lb)["fields"]["file_name"], "test.xml");
  EXPECT_EQ((*lb)["fields"]["map"], "Sandbox");

  // ---- the rebuilt build, in the map's first frame ----
  json loaded;
  // Takes the first dump that shows Sandbox. Later ones give physics more time to move the objects
  // away from their saved poses.
  for (const char* name : {"l1.json", "l2.json", "l3.json"}) {
    json d = readJson(dir / name);
    if (!d.is_discarded() && d["scene"] == "Sandbox") {
      loaded = d;
      break;
    }
  }
  ASSERT_FALSE(loaded.is_null()) << "the click opened Sandbox";
  int compared = 0;
  for (const auto& o : before["objects"]) {
    const std::string path = o["path"];
    const std::string tag = o["tag"];
    const bool saved = tag == "WeldObject" || tag == "NotWeldObject" || tag == "Thruster" || tag == "HoverBall" ||
                       tag == "RagdollPart";
    // A ragdoll's root is rebuilt at the origin: the file holds its parts' poses only.
    if (!saved) continue;
    const json* after = objectAt(loaded, path);
    ASSERT_NE(after, nullptr) << path << " rebuilt";
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR((*after)["position"][a].get<double>(), o["position"][a].get<double>(), 1e-3) << path;
      // Euler angles can come back on the other side of 0 or 360, so they are compared as a gap
      // and not as plain numbers.
      EXPECT_LT(angleGap((*after)["euler"][a].get<double>(), o["euler"][a].get<double>()), 0.01) << path;
    }
    ++compared;
  }
  // Keeps the loop from passing with too few objects compared: 5 + 3 + 11 = 19 must have been
  // matched.
  EXPECT_EQ(compared, 5 + 3 + 11) << "five roots, three members and attachments, eleven ragdoll parts";
  const json* plate = rigidbodyOf(loaded, "Plate_2x2");
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ((*plate)["fields"]["is_kinematic"], true) << "frozen stays frozen";
  const json* group = rigidbodyOf(loaded, "Block_2x1");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ((*group)["fields"]["is_kinematic"], false);
  EXPECT_EQ(rigidbodyOf(loaded, "Block_2x1/Thruster"), nullptr) << "a thruster has no body of its own";
  EXPECT_NE(rigidbodyOf(loaded, "Block_2x1/HoverBall"), nullptr) << "a hover ball keeps its own";
  // Returns a copy, empty when the object or the component is missing. Indexing this copy with an
  // absent key gives null, which a const json does not allow.
  auto fieldsAt = [](const json& d, const std::string& path, const std::string& type) {
    const json* o = objectAt(d, path);
    const json* c = o ? component(*o, type) : nullptr;
    return c ? (*c)["fields"] : json::object();
  };
  for (const char* key : {"push_button", "pull_button", "force"})
    EXPECT_EQ(fieldsAt(loaded, "Block_2x1/Thruster", "Thruster")[key],
              fieldsAt(before, "Block_2x1/Thruster", "Thruster")[key])
        << key;
  for (const char* key : {"up_button", "down_button", "speed"})
    EXPECT_EQ(fieldsAt(loaded, "Block_2x1/HoverBall", "HoverBall")[key],
              fieldsAt(before, "Block_2x1/HoverBall", "HoverBall")[key])
        << key;
  EXPECT_NEAR(fieldsAt(loaded, "Block_2x1/HoverBall", "HoverBall")["height"].get<double>(),
              fieldsAt(before, "Block_2x1/HoverBall", "HoverBall")["height"].get<double>(), 1e-4);
  EXPECT_EQ(fieldsAt(loaded, "Dynamite", "Dynamite")["butNum"], fieldsAt(before, "Dynamite", "Dynamite")["butNum"]);

  // ---- the thruster still pushes on its key ----
  json rest = readJson(dir / "rest.json"), pushed = readJson(dir / "pushed.json");
  ASSERT_EQ(pushed["scene"], "Sandbox");
  // Only x and z count, so falling or the hover ball's lift does not pass for thrust. Without a
  // body the result is -1, and a group missing from pushed.json can then never beat the resting
  // speed plus 1.
  auto speed = [&](const json& d) {
    const json* body = rigidbodyOf(d, "Block_2x1");
    if (!body) return -1.0;
    const json& v = (*body)["fields"]["velocity"];
    return std::hypot(v[0].get<double>(), v[2].get<double>());
  };
  EXPECT_GT(speed(pushed), speed(rest) + 1.0) << "key 3 drives the rebuilt group";
  EXPECT_EQ(fieldsAt(pushed, "Block_2x1/Thruster/Flame", "ParticleSystem")["isPlaying"], true);
}

}  // namespace
}  // namespace bw::e2e
