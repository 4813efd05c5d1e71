// The main menu's saves list on the real menu scene: one entry a save file,
// named up to its first period, with its map; other files, folders and
// unreadable files left out; deletion and reopening rebuild the list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/menus/MenusFixture.h"
#include "menus/MainMenuManager.h"
#include "persistence/SaveFiles.h"
#include "persistence/SavesList.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

// Fixture for the tests below, each of which runs in a working folder of its own because the saves
// are looked up by the relative path "Assets/SavePc". A test first writes its files, then calls
// openMenu() once and reads the result through shown() or list_->entries().
class SavesListTest : public MenusTest {
 protected:
  SavesListTest() : MenusTest(true) {
    dir_ = fs::temp_directory_path() / ("brasswick-list-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same number would add entries of its own, so it
    // is cleared before use.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Assets/SavePc");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~SavesListTest() override {
    // The old working folder comes back first, so that the process does not stand in the folder
    // being removed.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next line runs. Zero bytes in the text are written too, which the UTF-16 case needs.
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
    // File names are unique within the folder, while two saves can share a shown name, so only the
    // file name gives a fixed order.
    bool operator<(const Shown& o) const { return file < o.file; }
  };
  // The entries on show, by file name.
  std::vector<Shown> shown() {
    std::vector<Shown> out;
    for (const Ref<Button>& b : list_->entries()) {
      Button* button = b.get();
      // Entries already gone, or marked for destruction by a rebuild, do not count as shown.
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
  // Also cut to "a", like a.b.xml. The file names still differ, and '1' sorts before 'b', so this
  // one is got[0] and a.b.xml is got[1].
  write("a.1.xml", "<Sandbox />");
  write("notes.txt", "<Sandbox />");
  write("castle.xml.bak", "<Sandbox />");
  write("broken.xml", "<Sandbox><");
  write("empty.xml", "");
  write("bom.xml", "\xEF\xBB\xBF<Sandbox />");
  // The length must be given, or the string would end at the first zero byte, after three bytes.
  // The 16 bytes are the 2-byte order mark and the seven characters of <Town/> at two bytes each.
  write("utf16.xml", std::string("\xFF\xFE<\0T\0o\0w\0n\0/\0>\0", 16));
  fs::create_directory(dir_ / "Assets/SavePc/folder.xml");
  openMenu();
  std::vector<Shown> got = shown();
  // Five of the ten items remain: notes.txt and castle.xml.bak fall out by their ending,
  // broken.xml and empty.xml by their content, and folder.xml because it is a directory.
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
  // Counts the panel's children directly, so an entry left behind by one of the three openings is
  // noticed even if shown() would skip it.
  EXPECT_EQ(scene().find("Canvas/SavesPanel/List/Content")->transform().childCount(), 1);
}

TEST_F(SavesListTest, DeletingAnEntryRemovesItsFileAndRebuildsTheList) {
  write("castle.xml", "<Sandbox />");
  write("tower.xml", "<Town />");
  openMenu();
  ASSERT_EQ(shown().size(), 2u);
  // Kept only to compare addresses after the rebuild; it must not be followed once the entry is
  // deleted.
  Button* before = list_->entries()[0].get();
  LoadButton* castle = nullptr;
  // The two files are written moments apart, so their place in the list is not relied on and the
  // entry is found by its file name.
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
  // The whole file name is stored, not the shown name "a", which several files could share.
  EXPECT_EQ(engine_.prefs().getString("Level"), "a.b.xml");
  // Pressing only requests the load; the scene changes during the next frame, hence the step
  // before the active name is read.
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
  frames(1);
  EXPECT_EQ(engine_.scenes().activeName(), "Town") << "the save's map, whichever map was last";
}

TEST_F(SavesListTest, AMissingFolderIsMadeAndTheListIsEmpty) {
  // The constructor has already made the folder, so it is taken away again before the menu opens.
  fs::remove_all(dir_ / "Assets");
  openMenu();
  EXPECT_TRUE(fs::is_directory(dir_ / "Assets/SavePc"));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(SavesList::ReadStringWithoutPoint("a.b.xml"), "a");
  // A name without a period comes back whole.
  EXPECT_EQ(SavesList::ReadStringWithoutPoint("plain"), "plain");
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

TEST_F(SavesListTest, EntriesGoNewestFirstAndShowTheirMapAndObjectCount) {
  // Only direct children of the root count: the block and the ragdoll make 2, and the Pelvis
  // inside the ragdoll adds nothing. In new.xml the nested Thruster is left out likewise, giving
  // 1.
  write("old.xml", "<Town><Block_1x1/><Ragdoll><Pelvis/></Ragdoll></Town>");
  write("new.xml", "<Sandbox><Block_1x1><Thruster/></Block_1x1></Sandbox>");
  write("middle.xml", "<Sandbox />");
  const auto now = fs::file_time_type::clock::now();
  // The times are set by hand, an hour apart, since files written in quick succession may be too
  // close to order. They must be set before the menu opens and reads them.
  fs::last_write_time(dir_ / "Assets/SavePc/old.xml", now - std::chrono::hours(2));
  fs::last_write_time(dir_ / "Assets/SavePc/middle.xml", now - std::chrono::hours(1));
  fs::last_write_time(dir_ / "Assets/SavePc/new.xml", now);
  openMenu();
  std::vector<std::string> order, details;
  // Walks the entries directly, because shown() sorts by file name and would hide the order under
  // test.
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
  // Comes to 9 + 1,000,000 × 12 + 10 = 12,000,019 bytes, well below the size limit, so only the
  // object count is extreme. The reserve spares repeated regrowth while the text is built.
  std::string million = "<Sandbox>";
  million.reserve(13000000);
  for (int i = 0; i < 1000000; ++i) million += "<Block_1x1/>";
  write("million.xml", million + "</Sandbox>");
  write("huge.xml", "<Sandbox>");
  // Stretches the file to one byte above the limit, 67108864 + 1 = 67108865, without building such
  // a text in memory. The log line checked below quotes this number, so it changes with the limit.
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
