// Saving a build and rebuilding it: the file's element order and attributes,
// the round trip of poses, flags and attachment settings, the refused names,
// the crash-safe replacement of an old save, and the load's failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "contraptions/Balloon.h"
#include "contraptions/NoCollide.h"
#include "engine/physics/Physics.h"
#include "objects/Ragdoll.h"
#include "engine/render/Texture.h"
#include "game/persistence/SavesFixture.h"
#include "TempDir.h"
#include "persistence/SaveAndLoad.h"
#include "persistence/SaveFiles.h"
#include "persistence/SaveFormat.h"
#include "game/persistence/FileSizeLimit.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

class SaveAndLoadTest : public SavesTest {
 protected:
  SaveAndLoadTest() : SavesTest("brasswick-saves") { }

  // Hangs a clone of the attachment template under `root` at a local pose.
  GameObject* attach(const std::string& name, GameObject* root, const Vec3& local, const Vec3& euler = {}) {
    GameObject* a = spawn(name, {});
    // The local pose is set after parenting, so it counts from root wherever the clone was
    // spawned. Set before, it would have been a pose in the world.
    a->transform().setParent(root, true);
    a->transform().setLocalPosition(local);
    a->transform().setLocalRotation(Quat::euler(euler));
    return a;
  }
  // Destroys every saved root, so that a load starts from an empty map.
  void clearBuild() {
    // RagdollPart is in the list because a part detached from its ragdoll is a root of its own,
    // like the frozen head in the round trip below. Anything with a parent is left to go with that
    // parent.
    for (const char* tag : {"WeldObject", "NotWeldObject", "Ragdoll", "RagdollPart"})
      for (GameObject* o : scene().findObjectsWithTag(tag))
        if (!o->transform().parent()) scene().destroy(o);
    steps(1);
  }

};

TEST_F(SaveAndLoadTest, TheFolderIsMadeAtCreation) {
  EXPECT_EQ(saves_->folder(), "Assets/SavePc/");
  EXPECT_TRUE(fs::is_directory(dir_ / "Assets/SavePc"));
}

TEST_F(SaveAndLoadTest, AnEmptyMapGivesAnEmptyDocumentElement) {
  saves_->Save("empty");
  EXPECT_EQ(readTestFile(file("empty.xml")), "<Test />\n");
  // The list has to be empty again when Save returns, on success here and after a failed write
  // further down.
  EXPECT_TRUE(saves_->objsSave.empty());
}

TEST_F(SaveAndLoadTest, TheFileListsWeldRootsThenNotWeldRootsThenRagdollsWithTheirAttributes) {
  GameObject* crate = spawn("Crate_Wood", {5, 0.5f, 0});  // a "NotWeldObject" if the catalogue says so
  GameObject* ragdoll = spawn("Ragdoll", {-5, 0, 0});
  GameObject* free = spawn("Block_1x1", {0, 0.5f, 3}, {0, 90, 0});
  GameObject* group = spawn("Block_2x1", {2.5f, 0.5f, 3});
  GameObject* welded = spawn("Block_1x1", {1, 0.5f, 3});
  // After the weld the block is a member of the group, so its element must appear inside Block_2x1
  // and no longer at the top level.
  ASSERT_TRUE(WeldObjects(welded, group, nullptr));
  Thruster* thruster = attach("Thruster", group, {0, 0, -0.5f}, {0, 180, 0})->getComponent<Thruster>();
  thruster->push_button = 3;
  thruster->pull_button = 7;
  thruster->force = 1500;
  HoverBall* ball = attach("HoverBall", group, {0, 0.6f, 0})->getComponent<HoverBall>();
  ball->up_button = 4;
  ball->down_button = 6;
  ball->speed = 2.5f;
  ball->height = 3.25f;
  Dynamite* dynamite = spawn("Dynamite", {0, 1, -3})->getComponent<Dynamite>();
  dynamite->butNum = 9;
  dynamite->time = 1.5f;
  steps(1);

  saves_->Save("order");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file("order.xml").c_str()));
  pugi::xml_node top = doc.document_element();
  EXPECT_STREQ(top.name(), "Test");
  EXPECT_FALSE(top.first_attribute());

  std::vector<std::string> order;
  for (pugi::xml_node n : top.children()) order.push_back(n.name());
  // The expected order is taken from the scene's own tag lists, so the test does not depend on
  // which tag the catalogue gives a template. Only roots count, and the ragdoll is expected last
  // although it was spawned second.
  std::vector<std::string> weldRoots, notWeldRoots;
  for (GameObject* o : scene().findObjectsWithTag("WeldObject"))
    if (!o->transform().parent()) weldRoots.push_back(o->name());
  for (GameObject* o : scene().findObjectsWithTag("NotWeldObject"))
    if (!o->transform().parent()) notWeldRoots.push_back(o->name());
  std::vector<std::string> expected = weldRoots;
  expected.insert(expected.end(), notWeldRoots.begin(), notWeldRoots.end());
  expected.push_back("Ragdoll");
  EXPECT_EQ(order, expected);
  (void)crate;
  (void)ragdoll;
  (void)free;

  // Names are collected in document order, so the comparisons below fix the sequence of the
  // attributes and not merely which ones are present.
  auto attrs = [](pugi::xml_node n) {
    std::vector<std::string> names;
    for (pugi::xml_attribute a : n.attributes()) names.push_back(a.name());
    return names;
  };
  const std::vector<std::string> tableA = {"Px", "Py", "Pz", "Rx", "Ry", "Rz", "Vx", "Vy", "Vz", "Mass", "Gravity",
                                           "Kinematic"};
  // This takes the first top-level element that has children. The ragdoll's element has some as
  // well, but it comes after the blocks.
  pugi::xml_node groupEl = top.find_child([&](pugi::xml_node n) { return n.first_child(); });
  ASSERT_TRUE(groupEl) << "the group's element holds its members";
  EXPECT_STREQ(groupEl.name(), "Block_2x1");
  EXPECT_EQ(attrs(groupEl), tableA);
  std::vector<std::string> members;
  for (pugi::xml_node m : groupEl.children()) members.push_back(m.name());
  EXPECT_EQ(members, (std::vector<std::string>{"Block_1x1", "Thruster", "HoverBall"}));
  pugi::xml_node t = groupEl.child("Thruster");
  EXPECT_EQ(attrs(t), (std::vector<std::string>{"Px", "Py", "Pz", "Rx", "Ry", "Rz", "Push_B", "Pull_B", "Force"}));
  EXPECT_STREQ(t.attribute("Push_B").value(), "3");
  EXPECT_STREQ(t.attribute("Force").value(), "1500");
  // The position is local to the group: the thruster sits at z -0.5 on a root that stands at z 3.
  // World coordinates would give a different number here.
  EXPECT_STREQ(t.attribute("Pz").value(), "-0.5");
  EXPECT_STREQ(t.attribute("Ry").value(), "180");
  pugi::xml_node h = groupEl.child("HoverBall");
  EXPECT_EQ(attrs(h),
            (std::vector<std::string>{"Px", "Py", "Pz", "Rx", "Ry", "Rz", "Up_B", "Down_B", "Speed", "Height", "Drag"}));
  EXPECT_STREQ(h.attribute("Speed").value(), "2.5");
  EXPECT_STREQ(h.attribute("Height").value(), "3.25");
  EXPECT_STREQ(h.attribute("Drag").value(), "0.5") << "the air resistance it was placed with";
  // A welded block has a pose and nothing more. Velocity, mass and the two flags belong to the
  // group's body and are written once, on the root's element.
  EXPECT_EQ(attrs(groupEl.child("Block_1x1")), (std::vector<std::string>{"Px", "Py", "Pz", "Rx", "Ry", "Rz"}));

  // The dynamite is found by an attribute that no other top-level element carries, which avoids
  // relying on its place in the file.
  pugi::xml_node dynamiteEl = top.find_child([](pugi::xml_node n) { return n.attribute("Button"); });
  ASSERT_TRUE(dynamiteEl);
  std::vector<std::string> withFuse = tableA;
  withFuse.push_back("Button");
  withFuse.push_back("Time");
  EXPECT_EQ(attrs(dynamiteEl), withFuse);
  EXPECT_STREQ(dynamiteEl.attribute("Button").value(), "9");
  EXPECT_STREQ(dynamiteEl.attribute("Time").value(), "1.5");

  pugi::xml_node rag = top.last_child();
  EXPECT_FALSE(rag.first_attribute());
  const Ragdoll* rd = ragdoll->getComponent<Ragdoll>();
  // The ragdoll's own element is bare, and its state lies in one child per entry of body_parts.
  // The count is cast to long because std::distance returns a signed number.
  ASSERT_EQ(std::distance(rag.children().begin(), rag.children().end()), long(rd->body_parts.size()));
  EXPECT_EQ(attrs(rag.first_child()), (std::vector<std::string>{"Px", "Py", "Pz", "Rx", "Ry", "Rz", "Kinematic"}));
  EXPECT_STREQ(rag.first_child().name(), rd->body_parts[0].get()->gameObject().name().c_str());
}

TEST_F(SaveAndLoadTest, ALoadRebuildsPosesFlagsAndAttachments) {
  GameObject* free = spawn("Block_1x1", {0, 0.5f, 3}, {0, 37.5f, 0});
  GameObject* group = spawn("Block_2x1", {2.5f, 0.5f, 3}, {10, 20, 30});
  GameObject* welded = spawn("Block_1x1", {4.0f, 0.5f, 3});
  ASSERT_TRUE(WeldObjects(welded, group, nullptr));
  Thruster* thruster = attach("Thruster", group, {0, 0, -0.5f}, {0, 180, 0})->getComponent<Thruster>();
  thruster->push_button = 3;
  thruster->force = 1500;
  HoverBall* ball = attach("HoverBall", group, {0, 0.6f, 0})->getComponent<HoverBall>();
  ball->up_button = 4;
  ball->height = 3.25f;
  GameObject* frozen = spawn("Plate_2x2", {-3, 2, 0}, {0, 0, 45});
  frozen->getComponent<Rigidbody>()->setKinematic(true);
  GameObject* ragdoll = spawn("Ragdoll", {-6, 0, 0});
  // The part is addressed by its index in body_parts, and the same index is used after the load.
  // The test thereby also checks that the parts keep their order through the file.
  Rigidbody* head = ragdoll->getComponent<Ragdoll>()->body_parts[2].get();
  head->setKinematic(true);
  head->gameObject().transform().setParent(nullptr, true);  // the gravity gun froze it
  steps(1);
  free->getComponent<Rigidbody>()->setKinematic(true);  // hold the poses still for the comparison

  struct Pose {
    std::string path;
    Vec3 position, euler;
  };
  std::vector<Pose> before;
  // Poses are kept under the object's path, because clearBuild destroys the objects themselves.
  // The head's path is that of a root, since it was detached above.
  for (GameObject* o : {free, group, welded, frozen, &head->gameObject()})
    before.push_back({o->path(), o->transform().position(), o->transform().eulerAngles()});
  std::vector<Pose> thrusterAndBall;
  // The attachments are remembered by their pose relative to the group, which is also how the file
  // stores them.
  for (GameObject* o : {&thruster->gameObject(), &ball->gameObject()})
    thrusterAndBall.push_back({o->path(), o->transform().localPosition(), o->transform().localEulerAngles()});
  saves_->Save("trip");
  clearBuild();
  ASSERT_EQ(scene().findObjectsWithTag("WeldObject").size(), 0u);

  log_.clear();
  saves_->Load("trip.xml");
  for (const Pose& p : before) {
    GameObject* o = scene().find(p.path);
    ASSERT_NE(o, nullptr) << p.path;
    EXPECT_TRUE(near(o->transform().position(), p.position, 1e-3f)) << p.path;
    // Rotations are compared as quaternions, since different Euler triples can describe the same
    // one. The product of two unit quaternions is the cosine of half the angle between them, so a
    // tolerance of 0.01 degrees becomes cos(0.005 degrees). The absolute value is needed because q
    // and -q are the same rotation.
    Quat q = o->transform().rotation(), want = Quat::euler(p.euler);
    EXPECT_GT(std::fabs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w), std::cos(0.005 * M_PI / 180))
        << p.path << " within 0.01 degrees";
  }
  for (const Pose& p : thrusterAndBall) {
    GameObject* o = scene().find(p.path);
    ASSERT_NE(o, nullptr) << p.path;
    EXPECT_TRUE(near(o->transform().localPosition(), p.position, 1e-4f)) << p.path;
  }
  GameObject* g = scene().find("Block_2x1");
  EXPECT_EQ(g->getComponent<Rigidbody>()->mass(), 100.0f);
  // No step has run since the load, so the member's body still exists and must already be
  // disabled. Left enabled, it would be a second body inside the group.
  EXPECT_EQ(scene().find("Block_2x1/Block_1x1")->getComponent<Rigidbody>()->enabled(), false)
      << "a member's own body goes at once";
  EXPECT_TRUE(scene().find("Plate_2x2")->getComponent<Rigidbody>()->isKinematic()) << "frozen stays frozen";
  EXPECT_FALSE(scene().find("Block_2x1")->getComponent<Rigidbody>()->isKinematic());
  Thruster* t = scene().find("Block_2x1/Thruster")->getComponent<Thruster>();
  EXPECT_EQ(t->push_button, 3);
  EXPECT_EQ(t->force, 1500);
  HoverBall* h = scene().find("Block_2x1/HoverBall")->getComponent<HoverBall>();
  EXPECT_EQ(h->up_button, 4);
  EXPECT_EQ(h->height, 3.25f);
  EXPECT_NE(h->gameObject().getComponent<Rigidbody>(), nullptr) << "a hover ball keeps its own body";

  // The frozen head came back detached and kinematic; the other parts in the hierarchy.
  GameObject* rag = scene().find("Ragdoll");
  ASSERT_NE(rag, nullptr);
  const auto& parts = rag->getComponent<Ragdoll>()->body_parts;
  EXPECT_EQ(parts[2].get()->gameObject().transform().parent(), nullptr);
  EXPECT_TRUE(parts[2].get()->isKinematic());
  EXPECT_FALSE(parts[0].get()->isKinematic());
  EXPECT_EQ(parts[0].get()->gameObject().transform().parent(), rag);

  // The body that was merely disabled right after the load has to be gone after these steps.
  steps(2);
  EXPECT_EQ(scene().find("Block_2x1/Block_1x1")->getComponent<Rigidbody>(), nullptr);
  // This is the message a load logs when its file does not exist, as the missing.xml case below
  // shows.
  EXPECT_FALSE(log_.contains("Файла нет"));
}

TEST_F(SaveAndLoadTest, RefusedNamesWriteNothing) {
  // The length is passed explicitly, because a plain literal would end at its first zero byte and
  // leave just "a", a perfectly good name.
  const std::string nul("a\0b", 3);
  // The names cover an empty one, the two directory names, both kinds of slash, control
  // characters, a zero byte and one byte more than the limit: 201 is refused here, 200 is accepted
  // below.
  for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("..\\x"), std::string("tab\there"), nul, std::string(201, 'n')}) {
    log_.clear();
    saves_->Save(name);
    // The name goes through printable because several of these hold characters that would garble
    // the test's output.
    EXPECT_TRUE(log_.contains("refused")) << save::printable(name);
  }
  // The folder has to be completely empty, so a refusal that came after a temporary file was
  // created would fail here.
  EXPECT_TRUE(fs::is_empty(dir_ / "Assets/SavePc"));
  saves_->Save(std::string(200, 'n'));
  EXPECT_TRUE(fs::exists(file(std::string(200, 'n') + ".xml"))) << "200 bytes are allowed";
}

TEST_F(SaveAndLoadTest, ReplacingASaveKeepsThePreviousVersionAsBackup) {
  spawn("Block_1x1", {0, 0.5f, 3});
  saves_->Save("castle");
  // The bytes are kept so that the backup can be compared with the first version exactly. The
  // second block makes the next version differ from it.
  const std::string first = readTestFile(file("castle.xml"));
  spawn("Block_1x1", {2, 0.5f, 3});
  saves_->Save("castle");
  EXPECT_EQ(readTestFile(file("castle.xml.bak")), first);
  EXPECT_NE(readTestFile(file("castle.xml")), first);
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "Assets/SavePc"))
    left.push_back(e.path().filename().string());
  // A directory iterator returns entries in no particular order, so the names are sorted before
  // they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"castle.xml", "castle.xml.bak"})) << "no temporary file stays behind";

  // A backup that already is the save itself (two names of one file, as a
  // save whose last rename failed leaves them) is replaced all the same.
  const std::string second = readTestFile(file("castle.xml"));
  fs::remove(file("castle.xml.bak"));
  fs::create_hard_link(file("castle.xml"), file("castle.xml.bak"));
  spawn("Block_1x1", {4, 0.5f, 3});
  // Before this call both names lead to one file. Afterwards the backup must hold the second
  // version and castle.xml a newer one; writing through the shared file would have changed both.
  saves_->Save("castle");
  EXPECT_EQ(readTestFile(file("castle.xml.bak")), second);
  left.clear();
  for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "Assets/SavePc"))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"castle.xml", "castle.xml.bak"})) << "no temporary file stays behind";
}

TEST_F(SaveAndLoadTest, AFailedWriteLeavesTheOldSaveUntouchedAndSaysWhy) {
  spawn("Block_1x1", {0, 0.5f, 3});
  saves_->Save("castle");
  const std::string first = readTestFile(file("castle.xml"));
  spawn("Block_1x1", {2, 0.5f, 3});
  log_.clear();
  {
    // The disk refuses all but the first few bytes of the new version.
    FileSizeLimit limit(64);
    // The limit covers this one call. Its destructor restores the old one at the closing brace,
    // before anything else needs to write. Two blocks take far more than 64 bytes of text, so the
    // write is certain to be cut short.
    saves_->Save("castle");
  }
  EXPECT_TRUE(log_.contains("save \"castle\" not written")) << ::testing::PrintToString(log_.texts());
  // The old save is compared by content, since a write made directly into castle.xml would have
  // left a file of the right name with a truncated build in it.
  EXPECT_EQ(readTestFile(file("castle.xml")), first);
  EXPECT_TRUE(saves_->objsSave.empty());
  for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "Assets/SavePc"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path() << " stays behind";
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// UTF-16 little-endian with its byte-order mark, from ASCII text.
std::string utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  // An ASCII character becomes its own byte followed by a zero high byte: '<' turns into 3C 00.
  // This holds for codes below 0x80 only, which is all the tests need.
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST_F(SaveAndLoadTest, LoadFailuresAreLoggedAndLoadWhatTheyCan) {
  // The stream is a temporary and closes at the end of the statement, so the whole text is on disk
  // when the load opens the file.
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(file(name)) << text; };
  struct Case {
    const char* name;
    std::string text;
    // An empty string stands for a load that has to pass without a message.
    const char* logged;
    // Despite its name this counts all objects with the tag, members included. For member.xml that
    // makes 2: the root and its inner Block_1x1, while Gone is skipped. For deep.xml it is again
    // the root and one member, out of 100000 nested blocks.
    size_t weldRoots;
  };
  const Case cases[] = {
      {"missing.xml", "", "Файла нет", 0},
      {"broken.xml", "<Test><Block_1x1 Px=\"1\"", "nothing loaded", 0},
      {"empty.xml", "", "nothing loaded", 0},
      {"unknown.xml", "<Test><NoSuchThing Px=\"1\"/><Block_1x1 Px=\"1\" Mass=\"50\"/></Test>", "no template", 1},
      {"member.xml", "<Test><Block_1x1 Mass=\"50\"><Gone/><Block_1x1/></Block_1x1></Test>", "no template", 2},
      {"../escape.xml", "", "refused", 0},
      // Files edited or converted by hand: a byte-order mark, UTF-16, comments, deep nesting.
      {"bom.xml", "\xEF\xBB\xBF<Test><Block_1x1 Mass=\"50\"/></Test>", "", 1},
      {"utf16.xml", utf16("<Test><Block_1x1 Mass=\"50\"/><Block_2x1 Mass=\"100\"/></Test>"), "", 2},
      {"comments.xml", "<?xml version=\"1.0\"?><!-- by hand --><Test>text<Block_1x1/><?pi x?></Test>", "", 1},
      // Only the first two levels are read: the root and one member.
      {"deep.xml", "<Test>" + repeat("<Block_1x1>", 100000) + repeat("</Block_1x1>", 100000) + "</Test>", "", 2},
  };
  for (const Case& c : cases) {
    clearBuild();
    // missing.xml must not exist for its case to mean anything, and the name starting with a dot
    // would put a file outside the save folder.
    if (std::string(c.name) != "missing.xml" && c.name[0] != '.') write(c.name, c.text);
    log_.clear();
    saves_->Load(c.name);
    steps(1);
    if (*c.logged) {
      EXPECT_TRUE(log_.contains(c.logged)) << c.name << ": " << ::testing::PrintToString(log_.texts());
    } else {
      // Where no message is expected, no logged line may mention a load at all, so a harmless file
      // does not produce warnings either.
      EXPECT_EQ(log_.count("load"), 0) << c.name << ": " << ::testing::PrintToString(log_.texts());
    }
    EXPECT_EQ(scene().findObjectsWithTag("WeldObject").size(), c.weldRoots) << c.name;
  }
}

TEST_F(SaveAndLoadTest, ARagdollWithSurplusPartsStopsTheLoadThere) {
  const size_t parts = engine_.templates().find("Ragdoll")->getComponent<Ragdoll>()->body_parts.size();
  std::string text = "<Test><Block_1x1 Mass=\"50\"/><Ragdoll>";
  // The loop runs up to and including parts, which gives one element more than the template has
  // bodies, the smallest surplus there can be.
  for (size_t i = 0; i <= parts; ++i) text += "<P Py=\"1\"/>";
  text += "</Ragdoll><Block_2x1 Mass=\"100\"/></Test>";
  std::ofstream(file("surplus.xml")) << text;
  saves_->Load("surplus.xml");
  EXPECT_TRUE(log_.contains("the load stops here"));
  EXPECT_NE(scene().find("Block_1x1"), nullptr) << "what came before stays";
  EXPECT_EQ(scene().find("Block_2x1"), nullptr) << "nothing after";
  GameObject* rag = scene().find("Ragdoll");
  ASSERT_NE(rag, nullptr);
  // None of the part elements has a Kinematic attribute, yet all bodies of the ragdoll are
  // expected to be kinematic after the load has stopped, so the half-loaded figure does not move.
  for (const auto& part : rag->getComponent<Ragdoll>()->body_parts) EXPECT_TRUE(part.get()->isKinematic());
}

TEST_F(SaveAndLoadTest, TheLevelPreferenceLoadsAtCreationBeforeAnyFirstFrame) {
  spawn("Block_1x1", {1, 0.5f, 2});
  saves_->Save("level");
  clearBuild();
  // The preference has to be set before the component is added, because that is the moment at
  // which it is read.
  engine_.prefs().setString("Level", "level.xml");
  SaveAndLoad* fresh = scene().createObject("SaveAndLoad2")->addComponent<SaveAndLoad>();
  (void)fresh;
  // No step runs between adding the component and this lookup, so a load put off until the first
  // frame would fail here. It also means that the block has not begun to fall when its position is
  // compared.
  GameObject* box = scene().find("Block_1x1");
  ASSERT_NE(box, nullptr) << "rebuilt at creation";
  EXPECT_TRUE(near(box->transform().position(), {1, 0.5f, 2}));
  engine_.prefs().setString("Level", "gone.xml");
  log_.clear();
  // A preference naming a file that is gone ends in the usual log line, and adding the component
  // still succeeds.
  scene().createObject("SaveAndLoad3")->addComponent<SaveAndLoad>();
  EXPECT_TRUE(log_.contains("Файла нет"));
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

// Files too large to be a build of this game: refused before anything is
// built, with a line that says why, and the map stays as it was.
TEST_F(SaveAndLoadTest, OversizedSavesLoadNothingAndSayWhy) {
  // This block is the witness: every refused file has to leave it as the one tagged object in the
  // map.
  spawn("Block_1x1", {0, 0.5f, 0});
  steps(1);
  struct Case {
    const char* name;
    std::string text;
    uintmax_t size;  // the file grown to this with zeros; 0: as written
    const char* logged;
  };
  // The limit counts nested elements too. In justover.xml there are 99998 blocks, one more that
  // holds the attachments, and the two attachments themselves: 99998 + 1 + 2 = 100001, one above
  // the limit. The last file is one byte over the size limit, so its size alone must be enough to
  // refuse it.
  const Case cases[] = {
      {"million.xml", "<Test>" + repeat("<Block_1x1/>", 1000000) + "</Test>", 0, "more than the 100000 a load builds"},
      {"justover.xml", "<Test>" + repeat("<Block_1x1/>", 99998) + "<Block_1x1><a/><b/></Block_1x1></Test>", 0,
       "100001 objects and attachments"},
      {"huge.xml", "<Test>", save::kMaxFileBytes + 1, "MiB a save may hold"},
  };
  for (const Case& c : cases) {
    { std::ofstream(file(c.name), std::ios::binary) << c.text; }
    // The stream was closed at the end of the block above, so its text is already in the file
    // before it is grown. resize_file fills the added length with zeros.
    if (c.size) fs::resize_file(file(c.name), c.size);
    log_.clear();
    saves_->Load(c.name);
    steps(1);
    EXPECT_TRUE(log_.contains(c.logged)) << c.name << ": " << ::testing::PrintToString(log_.texts());
    EXPECT_TRUE(log_.contains("nothing loaded")) << c.name;
    EXPECT_EQ(scene().findObjectsWithTag("WeldObject").size(), 1u) << c.name << ": only the block already there";
  }
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

// A save's thumbnail: the camera's view beside the save, written whole; a
// map with nothing to look through gets none, and an older one goes.
TEST_F(SaveAndLoadTest, SavingWritesTheCamerasViewBesideTheSave) {
  spawn("Block_1x1", {0, 0.5f, 3});
  build(R"({"objects": [{"name": "Camera", "position": [0, 1, 0], "components": [{"type": "Camera"}]}]})");
  steps(1);
  saves_->Save("view");
  std::string error;
  // A null result means the picture could not be read, and error then holds the reason printed by
  // the assertion.
  std::shared_ptr<Texture> picture = save::readPicture(file("view.png").string(), error);
  ASSERT_NE(picture, nullptr) << error;
  EXPECT_EQ(picture->width(), save::kPictureWidth);
  EXPECT_EQ(picture->height(), save::kPictureHeight);
  for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "Assets/SavePc"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path() << " stays behind";
  // The camera's view, not the plain backdrop of a scene without one.
  const std::vector<uint8_t>& px = picture->pixels();
  bool varied = false;
  // A pixel takes four bytes, so i starts at the second one. The first three bytes of each are
  // compared with those of the first pixel, leaving out the fourth, and the search ends at the
  // first difference.
  for (size_t i = 4; i < px.size() && !varied; i += 4) varied = std::memcmp(&px[i], &px[0], 3) != 0;
  EXPECT_TRUE(varied) << "a view of a block and the ground, not one flat colour";

  // With no camera left there is nothing to draw, but the save itself must still be written.
  // Keeping the earlier view.png would pair the new save with a picture of the old build.
  scene().destroy(scene().find("Camera"));
  steps(1);
  log_.clear();
  saves_->Save("view");
  EXPECT_TRUE(fs::exists(file("view.xml")));
  EXPECT_FALSE(fs::exists(file("view.png"))) << "the old picture shows a build that is gone";
  EXPECT_TRUE(log_.contains("no thumbnail")) << ::testing::PrintToString(log_.texts());
}

TEST_F(SaveAndLoadTest, NoCollidePairsRoundTripByTheirRootsPlaces) {
  GameObject* ragdoll = spawn("Ragdoll", {-5, 0, 0});  // written last: it moves no root's place
  GameObject* a = spawn("Block_2x1", {0, 0.5f, 0});
  GameObject* welded = spawn("Block_1x1", {1.5f, 0.5f, 0});
  ASSERT_TRUE(WeldObjects(welded, a, nullptr));
  GameObject* b = spawn("Block_1x1", {0, 0.5f, 3});
  GameObject* c = spawn("Crate_Wood", {4, 0.5f, 0});
  GameObject* gone = spawn("Block_1x1", {-3, 0.5f, 3});
  ASSERT_NE(NoCollide::make(*a, *b), nullptr);
  // The pair is made with a welded block, which has no body of its own. It therefore has to end up
  // on the group's root, as the names at the end of the test confirm.
  ASSERT_NE(NoCollide::make(*c, *welded), nullptr) << "a member names its group";
  ASSERT_NE(NoCollide::make(*gone, *b), nullptr);
  scene().destroy(gone);  // its pair goes with it, and is not written
  steps(2);
  (void)ragdoll;

  saves_->Save("pairs");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file("pairs.xml").c_str()));
  std::vector<std::string> roots;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (pugi::xml_node n : doc.document_element().children()) {
    // The places in A and B count roots, so these are gathered separately from the pairs. A root
    // that followed a pair would fail the check inside.
    if (std::string(n.name()) != "NoCollide") {
      EXPECT_TRUE(pairs.empty()) << "the pairs come after every root";
      roots.push_back(n.name());
      continue;
    }
    // A missing attribute reads as -1 and fails the assertions below; without that default it
    // would read as 0 and pass for the first root.
    const int ia = n.attribute("A").as_int(-1), ib = n.attribute("B").as_int(-1);
    ASSERT_GE(ia, 0);
    ASSERT_GE(ib, 0);
    pairs.emplace_back(std::to_string(ia), std::to_string(ib));
  }
  // By place among the roots: the ragdoll's comes last, after the boxes'.
  for (const auto& [ia, ib] : pairs)
    for (const std::string& place : {ia, ib}) EXPECT_NE(roots.at(std::stoul(place)), "Ragdoll");
  // Three pairs were made, and the one with the destroyed block must not be in the file.
  ASSERT_EQ(pairs.size(), 2u) << save::documentText(doc);

  clearBuild();
  ASSERT_TRUE(scene().findObjectsOfType<NoCollide>(true).empty());
  log_.clear();
  saves_->Load("pairs.xml");
  steps(2);
  EXPECT_EQ(log_.count("load"), 0) << ::testing::PrintToString(log_.texts());
  const auto loaded = scene().findObjectsOfType<NoCollide>(true);
  ASSERT_EQ(loaded.size(), 2u);
  std::vector<std::string> named;
  for (NoCollide* pair : loaded) {
    Rigidbody* first = pair->firstBody();
    Rigidbody* second = pair->secondBody();
    ASSERT_TRUE(first && second);
    // Finding the component again is not enough: the physics must really ignore collisions between
    // the two bodies.
    EXPECT_TRUE(Physics::collisionIgnored(*first, *second));
    named.push_back(first->gameObject().name() + " | " + second->gameObject().name());
  }
  // The order in which the scene lists the pairs is left open, so their names are sorted. Within a
  // pair the order is the one given to make, first | second.
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"Block_2x1 | Block_1x1", "Crate_Wood | Block_2x1"}));
}

TEST_F(SaveAndLoadTest, NoCollideElementsThatNameNothingAreSkippedWithALine) {
  const struct {
    const char* pair;
    const char* logged;
  } cases[] = {
      {"<NoCollide A=\"0\" B=\"5\"/>", "B \"5\" names no object the load built"},
      {"<NoCollide A=\"x\" B=\"1\"/>", "A \"x\" names no object the load built"},
      {"<NoCollide B=\"1\"/>", "A \"\" names no object the load built"},
      {"<NoCollide A=\"-1\" B=\"1\"/>", "A \"-1\" names no object the load built"},
      {"<NoCollide A=\"2\" B=\"1\"/>", "names no object the load built"},  // a template that is not there
      {"<NoCollide A=\"1\" B=\"1\"/>", ""},  // one object with itself: no pair, nothing to say
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pair);
    clearBuild();
    // The blocks are elements 0 and 1 and NoSuchThing is element 2. An element that could not be
    // built still takes up its number, so A 2 names nothing rather than sliding on to something
    // else.
    std::ofstream(file("odd.xml")) << "<Test><Block_1x1 Mass=\"50\"/><Block_1x1 Px=\"3\" Mass=\"50\"/>"
                                   << "<NoSuchThing/>" << c.pair << "</Test>";
    log_.clear();
    saves_->Load("odd.xml");
    steps(1);
    // An empty entry skips the check of the log; the case then just requires that no pair was
    // made.
    if (*c.logged) EXPECT_TRUE(log_.contains(c.logged)) << ::testing::PrintToString(log_.texts());
    EXPECT_EQ(scene().findObjectsWithTag("WeldObject").size(), 2u) << "the objects load all the same";
    EXPECT_TRUE(scene().findObjectsOfType<NoCollide>(true).empty());
  }
}

TEST_F(SaveAndLoadTest, BalloonsRoundTripTiedWhereTheyWere) {
  GameObject* crate = spawn("Crate_Wood", {0, 0.5f, 0}, {0, 30, 0});
  GameObject* block = spawn("Block_1x1", {4, 0.5f, 0});
  // The crate is turned by 30 degrees and the balloon is tied off its centre, so an end point
  // stored without regard to the rotation would come back in another place.
  ASSERT_NE(Balloon::tie(*crate, {0.2f, 1.0f, 0.1f}, 35, 2.5f), nullptr);
  ASSERT_NE(Balloon::tie(*block, {4, 1.0f, 0}, 12, 1), nullptr);
  steps(1);
  struct Seen {
    std::string tied;
    Vec3 end, at;
    float force, length;
  };
  // tied_at is relative to the object the balloon is tied to, so it is turned into a world point
  // before it is compared. Everything is copied, as the balloons are destroyed between the two
  // calls.
  auto seen = [&] {
    std::vector<Seen> out;
    for (Balloon* b : scene().findObjectsOfType<Balloon>())
      out.push_back({b->tied_to->name(), b->tied_to->transform().transformPoint(b->tied_at), b->transform().position(),
                     b->force, b->rope_length});
    // The forces, 12 and 35, differ and survive the trip unchanged, which makes them a key that
    // puts both lists in the same order.
    std::sort(out.begin(), out.end(), [](const Seen& x, const Seen& y) { return x.force < y.force; });
    return out;
  };
  const std::vector<Seen> before = seen();
  ASSERT_EQ(before.size(), 2u);
  saves_->Save("balloons");
  clearBuild();
  steps(1);
  ASSERT_TRUE(scene().findObjectsOfType<Balloon>().empty()) << "gone with what they were tied to";

  log_.clear();
  saves_->Load("balloons.xml");
  EXPECT_EQ(log_.count("load"), 0) << ::testing::PrintToString(log_.texts());
  // The balloons are read before any step, so their positions are those the load gave them, not
  // where they have since drifted.
  const std::vector<Seen> after = seen();
  ASSERT_EQ(after.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(before[i].tied);
    EXPECT_EQ(after[i].tied, before[i].tied);
    EXPECT_LT((after[i].end - before[i].end).length(), 1e-3f) << "tied at the same point";
    EXPECT_LT((after[i].at - before[i].at).length(), 1e-3f) << "floating where it was";
    EXPECT_EQ(after[i].force, before[i].force);
    EXPECT_EQ(after[i].length, before[i].length);
  }

  // A balloon naming nothing, or a rope too long, says so and loads the rest.
  clearBuild();
  // The block is the only root, so A 4 names nothing and that balloon is dropped. The second names
  // element 0 correctly but asks for a rope of 900, which is cut to 20 and logged while the
  // balloon itself is kept.
  std::ofstream(file("odd.xml")) << "<Test><Block_1x1 Mass=\"50\"/><Balloon A=\"4\" Force=\"10\" Length=\"1\"/>"
                                 << "<Balloon A=\"0\" Py=\"0.5\" By=\"2\" Force=\"10\" Length=\"900\"/></Test>";
  log_.clear();
  saves_->Load("odd.xml");
  steps(1);
  EXPECT_TRUE(log_.contains("a balloon's A \"4\" names no object the load built")) << ::testing::PrintToString(log_.texts());
  EXPECT_TRUE(log_.contains("Length \"900\" is held to 20")) << ::testing::PrintToString(log_.texts());
  ASSERT_EQ(scene().findObjectsOfType<Balloon>().size(), 1u);
  EXPECT_EQ(scene().findObjectOfType<Balloon>()->rope_length, Balloon::kMaxLength);
}

}  // namespace
}  // namespace bw::test
