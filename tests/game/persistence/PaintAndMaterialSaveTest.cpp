// Paint and materials in a save: written only where the tools changed
// something, read back onto the same parts, and saves without them read as
// they always did.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "engine/render/MeshRenderer.h"
#include "game/persistence/SavesFixture.h"
#include "objects/Surface.h"
#include "persistence/SaveAndLoad.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

class PaintAndMaterialSaveTest : public SavesTest {
 protected:
  PaintAndMaterialSaveTest() : SavesTest("brasswick-paint") {
    saves_->thumbnail = false;
  }
  // Members go with their root, so only roots are destroyed. The step matters: a block still
  // present at the next save would be written into paint2.xml too and break the comparison with
  // paint.xml.
  void clearBuild() {
    for (const char* tag : {"WeldObject", "NotWeldObject"})
      for (GameObject* o : scene().findObjectsWithTag(tag))
        if (!o->transform().parent()) scene().destroy(o);
    steps(1);
  }
  // Binary mode keeps the comparison of two saves exact to the byte. A file that cannot be opened
  // gives an empty string, not an error.
  std::string text(const std::string& name) const {
    std::ifstream in(dir_ / "Assets/SavePc" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& name, const std::string& content) const {
    fs::create_directories(dir_ / "Assets/SavePc");
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when a load follows.
    std::ofstream(dir_ / "Assets/SavePc" / name, std::ios::binary) << content;
  }
  // Every renderer colour of the part as a paint reaches it.
  static std::vector<Color> colours(GameObject& part) {
    std::vector<Color> out;
    for (MeshRenderer* r : Surface::paintRenderers(part)) out.push_back(r->color);
    return out;
  }
  // The tolerance absorbs float rounding but is far below one step of an 8-bit channel, 1/255 or
  // about 0.004, so two different saved colours cannot pass as equal.
  static bool same(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) < 1e-6f && std::fabs(a.g - b.g) < 1e-6f && std::fabs(a.b - b.b) < 1e-6f &&
           std::fabs(a.a - b.a) < 1e-6f;
  }

};

TEST_F(PaintAndMaterialSaveTest, PaintAndMaterialRoundTripOntoTheSameParts) {
  const auto& palette = Surfaces::palette();
  GameObject* group = spawn("Block_2x1", {0, 0.5f, 3});
  GameObject* welded = spawn("Block_1x1", {1.5f, 0.5f, 3});
  ASSERT_TRUE(WeldObjects(welded, group, nullptr));
  // This block shares its name with the welded one but stays a root. That is why the search
  // further down asks for a Block_1x1 without a parent.
  GameObject* plain = spawn("Block_1x1", {-3, 0.5f, 3});
  // With no renderer to paint, the colour loops below would run zero times and pass without
  // checking anything.
  ASSERT_FALSE(Surface::paintRenderers(*group).empty()) << "the template has something to paint";
  Surface::Paint(*group, palette[3].color);
  Surface::Paint(*welded, palette[8].color);
  ASSERT_TRUE(Surface::SetMaterial(*group, "Bouncy"));
  const std::vector<Color> plainColours = colours(*plain);
  steps(1);
  saves_->Save("paint");

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text("paint.xml").c_str()));
  pugi::xml_node top = doc.document_element();
  pugi::xml_node g = top.child("Block_2x1");
  // The colour is written as two hex digits per channel: D2 28 24 is 210, 40, 36, the values
  // expected on the block after the load. Likewise 28 5A D2 is 40, 90, 210.
  EXPECT_STREQ(g.attribute("Paint").value(), "D22824");
  EXPECT_STREQ(g.attribute("Material").value(), "Bouncy");
  EXPECT_STREQ(g.child("Block_1x1").attribute("Paint").value(), "285AD2");
  // The welded block was painted but given no material, so the two attributes are shown to be
  // written independently, and the group's material does not appear on its member.
  EXPECT_FALSE(g.child("Block_1x1").attribute("Material"));
  for (pugi::xml_node n = top.first_child(); n; n = n.next_sibling())
    if (n != g) {
      EXPECT_FALSE(n.attribute("Paint") || n.attribute("Material")) << "an untouched block writes neither";
    }

  clearBuild();
  saves_->Load("paint.xml");
  // Saved again at once (nothing has moved yet), the file is the same.
  saves_->Save("paint2");
  EXPECT_EQ(text("paint2.xml"), text("paint.xml"));
  steps(2);
  GameObject* g2 = scene().find("Block_2x1");
  GameObject* w2 = scene().find("Block_2x1/Block_1x1");
  ASSERT_NE(g2, nullptr);
  ASSERT_NE(w2, nullptr);
  for (const Color& c : colours(*g2)) EXPECT_TRUE(same(c, Color::rgb8(210, 40, 36)));
  for (const Color& c : colours(*w2)) EXPECT_TRUE(same(c, Color::rgb8(40, 90, 210)));
  EXPECT_EQ(g2->getComponent<Surface>()->material, "Bouncy");
  // The restitution shows that the loaded material took effect on the body, beyond its name being
  // stored in the Surface.
  EXPECT_EQ(g2->getComponent<Rigidbody>()->restitution(), Surfaces::material("Bouncy")->restitution);
  GameObject* loose = nullptr;
  for (GameObject* o : scene().findObjectsWithTag("WeldObject"))
    if (o->name() == "Block_1x1" && !o->transform().parent()) loose = o;
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->getComponent<Surface>(), nullptr);
  const std::vector<Color> looseColours = colours(*loose);
  ASSERT_EQ(looseColours.size(), plainColours.size());
  for (size_t i = 0; i < looseColours.size(); ++i) EXPECT_TRUE(same(looseColours[i], plainColours[i]));
}

// A save written before paint and materials existed: every object comes back
// as the template has it, and saving the scene again writes the same file.
TEST_F(PaintAndMaterialSaveTest, AnOlderSaveReadsAsBefore) {
  // The last check compares this text byte for byte with a new save, so attribute order,
  // indentation and the space before each closing slash must match what Save writes. Both roots
  // are kinematic, which keeps them from falling during the steps and changing their numbers.
  const std::string older =
      "<Test>\n"
      "  <Block_2x1 Px=\"0\" Py=\"0.5\" Pz=\"3\" Rx=\"0\" Ry=\"90\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"100\" "
      "Gravity=\"True\" Kinematic=\"True\">\n"
      "    <Block_1x1 Px=\"0\" Py=\"1\" Pz=\"0\" Rx=\"0\" Ry=\"0\" Rz=\"0\" />\n"
      "  </Block_2x1>\n"
      "  <Block_1x1 Px=\"-3\" Py=\"0.5\" Pz=\"3\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"10\" "
      "Gravity=\"True\" Kinematic=\"True\" />\n"
      "</Test>\n";
  write("older.xml", older);
  const GameObject* prefab = engine_.templates().find("Block_1x1");
  ASSERT_NE(prefab, nullptr);
  GameObject* reference = spawn("Block_1x1", {20, 0.5f, 20});
  const std::vector<Color> templateColours = colours(*reference);
  // The reference block must be gone before the load, or it would be counted among the blocks and
  // written into again.xml.
  scene().destroy(reference);
  steps(1);
  log_.clear();
  saves_->Load("older.xml");
  steps(2);
  EXPECT_FALSE(log_.contains("Paint"));
  EXPECT_FALSE(log_.contains("material"));
  int blocks = 0;
  for (GameObject* o : scene().findObjectsWithTag("WeldObject")) {
    if (o->name() != "Block_1x1") continue;
    ++blocks;
    EXPECT_EQ(o->getComponent<Surface>(), nullptr);
    const std::vector<Color> c = colours(*o);
    ASSERT_EQ(c.size(), templateColours.size());
    for (size_t i = 0; i < c.size(); ++i) EXPECT_TRUE(same(c[i], templateColours[i]));
  }
  // One is the member of Block_2x1, the other the loose root. The count also proves that the loop
  // above did check something.
  EXPECT_EQ(blocks, 2);
  // A default-constructed settings object supplies the friction and restitution of a body that no
  // material has touched.
  const RigidbodySettings plain;
  EXPECT_EQ(scene().find("Block_2x1")->getComponent<Rigidbody>()->friction(), plain.friction);
  EXPECT_EQ(scene().find("Block_2x1")->getComponent<Rigidbody>()->restitution(), plain.restitution);
  saves_->Save("again");
  EXPECT_EQ(text("again.xml"), older);
}

TEST_F(PaintAndMaterialSaveTest, AnUnreadablePaintOrMaterialIsLoggedAndTheRestLoads) {
  write("bad.xml",
        "<Test>\n"
        "  <Block_1x1 Px=\"0\" Py=\"0.5\" Pz=\"3\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"10\" "
        "Gravity=\"True\" Kinematic=\"False\" Paint=\"red\" Material=\"Cheese\" />\n"
        "  <Block_1x1 Px=\"3\" Py=\"0.5\" Pz=\"3\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"10\" "
        "Gravity=\"True\" Kinematic=\"False\" Paint=\"1e2f3a80\" Material=\"Ice\" />\n"
        "</Test>\n");
  log_.clear();
  saves_->Load("bad.xml");
  steps(1);
  EXPECT_TRUE(log_.contains("Paint \"red\" is no colour"));
  EXPECT_TRUE(log_.contains("no material \"Cheese\""));
  std::vector<GameObject*> blocks = scene().findObjectsWithTag("WeldObject");
  ASSERT_EQ(blocks.size(), 2u);
  // The two blocks stand at x 0 and x 3, so testing for x above 1 finds the readable one in
  // whichever order the scene lists them.
  GameObject* good = blocks[0]->transform().position().x > 1 ? blocks[0] : blocks[1];
  ASSERT_NE(good->getComponent<Surface>(), nullptr);
  // Eight digits carry alpha in the last pair, here 80 or 128 of 255, and lower-case digits are
  // accepted.
  EXPECT_TRUE(same(good->getComponent<Surface>()->paint, Color::rgb8(0x1e, 0x2f, 0x3a, 0x80)));
  EXPECT_EQ(good->getComponent<Rigidbody>()->friction(), Surfaces::material("Ice")->friction);
}

}  // namespace
}  // namespace bw::test
