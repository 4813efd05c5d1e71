// The main menu's saves list on the real menu scene: one entry a save file,
// named up to its first period, with its map; other files, folders and
// unreadable files left out; deletion and reopening rebuild the list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/menus/MenusFixture.h"
#include "menus/MainMenuManager.h"
#include "persistence/SaveFiles.h"
#include "menus/SavesList.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

class SavesListTest : public MenusTest {
 protected:
  SavesListTest() : MenusTest(true) {
    dir_ = fs::temp_directory_path() / ("brasswick-list-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Assets/SavePc");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~SavesListTest() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "Assets/SavePc" / name) << text; }
  void openMenu() {
    ASSERT_TRUE(engine_.scenes().loadNow("Menu"));
    frames(2);
    list_ = scene().find("MainMenu")->getComponent<SavesList>();
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(MainMenuManager::Instance(), nullptr);
    MainMenuManager::Instance()->SavesMenu();  // the entries' first frame comes once they show
    frames(1);
  }
  struct Shown {
    std::string name, file, map, label;
    bool operator<(const Shown& o) const { return file < o.file; }
  };
  // The entries on show, by file name.
  std::vector<Shown> shown() {
    std::vector<Shown> out;
    for (const Ref<Button>& b : list_->entries()) {
      Button* button = b.get();
      if (!button || button->gameObject().isDestroying()) continue;
      LoadButton* e = button->gameObject().getComponent<LoadButton>();
      Text* label = button->gameObject().getComponentInChildren<Text>();
      out.push_back({e->save_name, e->file_name, e->map, label ? label->text : ""});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_, old_;
  SavesList* list_ = nullptr;
};

TEST_F(SavesListTest, EachSaveFileIsOneEntryNamedUpToItsFirstPeriodWithItsMap) {
  write("castle.xml", "<Sandbox />");
  write("a.b.xml", "<Town><Block_1x1 /></Town>");
  write("a.1.xml", "<Sandbox />");
  write("notes.txt", "<Sandbox />");
  write("castle.xml.bak", "<Sandbox />");
  write("broken.xml", "<Sandbox><");
  write("empty.xml", "");
  write("bom.xml", "\xEF\xBB\xBF<Sandbox />");
  write("utf16.xml", std::string("\xFF\xFE<\0T\0o\0w\0n\0/\0>\0", 16));
  fs::create_directory(dir_ / "Assets/SavePc/folder.xml");
  openMenu();
  std::vector<Shown> got = shown();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].name, "a");
  EXPECT_EQ(got[0].file, "a.1.xml");
  EXPECT_EQ(got[0].map, "Sandbox");
  EXPECT_EQ(got[1].name, "a") << "shown as a, opens a.b.xml";
  EXPECT_EQ(got[1].file, "a.b.xml");
  EXPECT_EQ(got[1].map, "Town");
  EXPECT_EQ(got[1].label, "a") << "the entry's text";
  EXPECT_EQ(got[2].file, "bom.xml");
  EXPECT_EQ(got[2].map, "Sandbox") << "a byte-order mark is read past";
  EXPECT_EQ(got[3].file, "castle.xml");
  EXPECT_EQ(got[4].file, "utf16.xml");
  EXPECT_EQ(got[4].map, "Town") << "UTF-16 is read too";
  EXPECT_TRUE(log_.contains("broken.xml is not readable"));
  EXPECT_TRUE(log_.contains("empty.xml is not readable"));
}

TEST_F(SavesListTest, OpeningThePanelTwiceShowsEachSaveOnce) {
  write("castle.xml", "<Sandbox />");
  openMenu();
  MainMenuManager* menu = MainMenuManager::Instance();
  ASSERT_NE(menu, nullptr);
  menu->SavesMenu();
  menu->SavesMenu();
  frames(1);
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_EQ(scene().find("Canvas/SavesPanel/List/Content")->transform().childCount(), 1);
}

TEST_F(SavesListTest, DeletingAnEntryRemovesItsFileAndRebuildsTheList) {
  write("castle.xml", "<Sandbox />");
  write("tower.xml", "<Town />");
  openMenu();
  ASSERT_EQ(shown().size(), 2u);
  Button* before = list_->entries()[0].get();
  LoadButton* castle = nullptr;
  for (const Ref<Button>& b : list_->entries())
    if (LoadButton* e = b.get()->gameObject().getComponent<LoadButton>(); e->file_name == "castle.xml") castle = e;
  ASSERT_NE(castle, nullptr);
  // The delete control is bound to the entry's own DeleteSave.
  GameObject* del = castle->gameObject().transform().find("Delete");
  ASSERT_NE(del, nullptr);
  del->getComponent<Button>()->Press();
  frames(1);
  EXPECT_FALSE(fs::exists(dir_ / "Assets/SavePc/castle.xml"));
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].file, "tower.xml");
  EXPECT_NE(list_->entries()[0].get(), before) << "the remaining entries are new objects";
  list_->DeleteFile("gone.xml");  // no longer there: nothing deleted, the list rebuilt
  list_->DeleteFile("../tower.xml");
  EXPECT_TRUE(log_.contains("not deleted"));
  EXPECT_TRUE(fs::exists(dir_ / "Assets/SavePc/tower.xml"));
}

TEST_F(SavesListTest, ClickingAnEntryStoresItsFileAndOpensItsMap) {
  write("a.b.xml", "<Town />");
  openMenu();
  ASSERT_EQ(shown().size(), 1u);
  list_->entries()[0].get()->Press();
  EXPECT_EQ(engine_.prefs().getString("Level"), "a.b.xml");
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
  frames(1);
  EXPECT_EQ(engine_.scenes().activeName(), "Town") << "the save's map, whichever map was last";
}

TEST_F(SavesListTest, AMissingFolderIsMadeAndTheListIsEmpty) {
  fs::remove_all(dir_ / "Assets");
  openMenu();
  EXPECT_TRUE(fs::is_directory(dir_ / "Assets/SavePc"));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(SavesList::ReadStringWithoutPoint("a.b.xml"), "a");
  EXPECT_EQ(SavesList::ReadStringWithoutPoint("plain"), "plain");
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

TEST_F(SavesListTest, EntriesGoNewestFirstAndShowTheirMapAndObjectCount) {
  write("old.xml", "<Town><Block_1x1/><Ragdoll><Pelvis/></Ragdoll></Town>");
  write("new.xml", "<Sandbox><Block_1x1><Thruster/></Block_1x1></Sandbox>");
  write("middle.xml", "<Sandbox />");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(dir_ / "Assets/SavePc/old.xml", now - std::chrono::hours(2));
  fs::last_write_time(dir_ / "Assets/SavePc/middle.xml", now - std::chrono::hours(1));
  fs::last_write_time(dir_ / "Assets/SavePc/new.xml", now);
  openMenu();
  std::vector<std::string> order, details;
  for (const Ref<Button>& b : list_->entries()) {
    GameObject& entry = b.get()->gameObject();
    order.push_back(entry.getComponent<LoadButton>()->file_name);
    GameObject* d = entry.transform().find("Details");
    ASSERT_NE(d, nullptr);
    details.push_back(d->getComponent<Text>()->text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"new.xml", "middle.xml", "old.xml"}));
  EXPECT_EQ(details, (std::vector<std::string>{"Sandbox · 1 object", "Sandbox · 0 objects", "Town · 2 objects"}));
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

// The list reads names, maps and counts only, so a save of a million objects
// lists quickly (its load refuses it); a file too large to be a save is left
// out unread, and the others are listed.
TEST_F(SavesListTest, LargeFilesAreListedOrSkippedWithoutLosingTheRest) {
  std::string million = "<Sandbox>";
  million.reserve(13000000);
  for (int i = 0; i < 1000000; ++i) million += "<Block_1x1/>";
  write("million.xml", million + "</Sandbox>");
  write("huge.xml", "<Sandbox>");
  fs::resize_file(dir_ / "Assets/SavePc/huge.xml", save::kMaxFileBytes + 1);
  write("castle.xml", "<Town />");
  openMenu();
  std::vector<Shown> got = shown();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].file, "castle.xml");
  EXPECT_EQ(got[1].file, "million.xml");
  for (const Ref<Button>& b : list_->entries())
    if (LoadButton* e = b.get()->gameObject().getComponent<LoadButton>(); e->file_name == "million.xml") {
      EXPECT_EQ(e->objects, 1000000);
    }
  EXPECT_TRUE(log_.contains("huge.xml is not readable (it is 67108865 bytes, more than the 64 MiB a save may hold)"));
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

// Each entry shows its save's thumbnail; a picture that is not a PNG or is
// too large to decode shows the plain placeholder with a line that says why,
// and a save without one shows it quietly. Deleting a save takes along its
// picture and what an interrupted write left beside it, nothing of the others.
TEST_F(SavesListTest, EntriesShowTheirThumbnailOrThePlaceholderAndDeletingTakesItAlong) {
  const fs::path saves = dir_ / "Assets/SavePc";
  for (const char* name : {"castle", "tower", "moat", "keep"}) write(std::string(name) + ".xml", "<Sandbox />");
  const std::vector<uint8_t> red(4 * 2 * 4, 0xff);
  ASSERT_TRUE(writePng((saves / "castle.png").string(), 4, 2, red.data()));
  write("tower.png", "not a picture at all, only text");
  // A PNG signature and a header claiming 5000 x 5000 pixels.
  write("moat.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x88\0\0\x13\x88\x08\x06\0\0\0", 29));
  openMenu();
  struct Case {
    const char* file;
    int width;  // of the picture shown; 0: the placeholder
    const char* logged;
  };
  const Case cases[] = {
      {"castle.xml", 4, nullptr},
      {"tower.xml", 0, "tower.png is not shown (not a PNG)"},
      {"moat.xml", 0, "moat.png is not shown (5000x5000 pixels"},
      {"keep.xml", 0, nullptr},
  };
  ASSERT_EQ(list_->entries().size(), 4u);
  for (const Case& c : cases) {
    LoadButton* entry = nullptr;
    for (const Ref<Button>& b : list_->entries())
      if (LoadButton* e = b.get()->gameObject().getComponent<LoadButton>(); e->file_name == c.file) entry = e;
    ASSERT_NE(entry, nullptr) << c.file;
    GameObject* shownPicture = entry->gameObject().transform().find("Thumbnail");
    ASSERT_NE(shownPicture, nullptr) << c.file;
    RawImage* image = shownPicture->getComponent<RawImage>();
    ASSERT_NE(image, nullptr) << c.file;
    if (c.width) {
      ASSERT_NE(image->texture, nullptr) << c.file;
      EXPECT_EQ(image->texture->width(), c.width) << c.file;
      EXPECT_EQ(image->color.r, 1.0f) << c.file << ": the picture untinted";
    } else {
      EXPECT_EQ(image->texture, nullptr) << c.file;
      EXPECT_LT(image->color.r, 0.5f) << c.file << ": the placeholder's dark colour";
    }
    if (c.logged) {
      EXPECT_TRUE(log_.contains(c.logged)) << c.file << ": " << ::testing::PrintToString(log_.texts());
    }
  }
  EXPECT_FALSE(log_.contains("keep.png")) << "no picture is no fault";

  // What writes stopped midway leave: the temporary files of this version
  // (a name of their own each) and of older ones (".tmp").
  for (const char* stray : {"castle.xml.bak", "castle.xml.tmp", "castle.png.tmp", "castle.xml.tmp-a1B2c3",
                            "castle.xml.bak.tmp-Q9r8s7", "castle.png.tmp-xyzXYZ"})
    write(stray, "<Sandbox />");
  write("tower.xml.bak", "<Sandbox />");
  write("castle.xml.tmp-kept-by-someone", "<Sandbox />");
  write("tower.xml.tmp-a1B2c3", "<Sandbox />");
  list_->DeleteFile("castle.xml");
  for (const char* gone : {"castle.xml", "castle.xml.bak", "castle.xml.tmp", "castle.png", "castle.png.tmp",
                           "castle.xml.tmp-a1B2c3", "castle.xml.bak.tmp-Q9r8s7", "castle.png.tmp-xyzXYZ"})
    EXPECT_FALSE(fs::exists(saves / gone)) << gone;
  for (const char* kept : {"tower.xml", "tower.xml.bak", "tower.png", "moat.png", "castle.xml.tmp-kept-by-someone",
                           "tower.xml.tmp-a1B2c3"})
    EXPECT_TRUE(fs::exists(saves / kept)) << kept;
  EXPECT_EQ(list_->entries().size(), 3u);
}

}  // namespace
}  // namespace bw::test
