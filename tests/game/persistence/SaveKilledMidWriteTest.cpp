// A program killed (SIGKILL) at random moments while it saves a large build
// again and again: the save file is always one whole version, old or new,
// and always loads; its backup, once there, stays a whole version too. Two
// programs saving the same name at once: every reader sees one whole
// version, never an empty or mixed file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <pugixml.hpp>

#include "game/GameTestFixture.h"
#include "TempDir.h"
#include "persistence/SaveAndLoad.h"
#include "persistence/SaveFiles.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

class SaveKilledMidWriteTest : public GameTest {
 protected:
  SaveKilledMidWriteTest() : GameTest(true) {
    dir_ = fs::temp_directory_path() / ("brasswick-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~SaveKilledMidWriteTest() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Saves `build` as "big" with its first block at x = -1 (version A) or -2
  // (version B).
  static void saveVersion(SaveAndLoad& saves, GameObject& first, bool b) {
    first.transform().setPosition({b ? -2.0f : -1.0f, 0.5f, 0});
    saves.Save("big");
  }
  // Fills the scene with `count` blocks and a SaveAndLoad; versions A and B
  // of "big" are then in `versionA` and `versionB`.
  SaveAndLoad& buildAndSave(int count, std::vector<GameObject*>& build) {
    const GameObject* box = engine_.templates().find("Block_1x1");
    EXPECT_NE(box, nullptr);
    for (int i = 0; box && i < count; ++i) {
      GameObject* b = scene().instantiate(*box, {float(i % 50), 0.5f + float(i / 50), 0}, Quat{});
      b->setName("Block_1x1");
      build.push_back(b);
    }
    SaveAndLoad* saves = scene().createObject("SaveAndLoad")->addComponent<SaveAndLoad>();
    // The forked writers must not share a GL context with this process.
    saves->thumbnail = false;
    saveVersion(*saves, *build[0], false);
    versionA = readTestFile(file_);
    saveVersion(*saves, *build[0], true);
    versionB = readTestFile(file_);
    EXPECT_NE(versionA, versionB);
    return *saves;
  }
  bool whole(const std::string& text) const { return text == versionA || text == versionB; }

  fs::path dir_, old_;
  fs::path file_ = "Assets/SavePc/big.xml";
  fs::path backup_ = "Assets/SavePc/big.xml.bak";
  std::string versionA, versionB;
};

TEST_F(SaveKilledMidWriteTest, TheSaveIsAlwaysAWholeVersionAndLoads) {
  const GameObject* box = engine_.templates().find("Block_1x1");
  ASSERT_NE(box, nullptr);
  constexpr int kBoxes = 2000;
  std::vector<GameObject*> build;
  for (int i = 0; i < kBoxes; ++i) {
    GameObject* b = scene().instantiate(*box, {float(i % 50), 0.5f + float(i / 50), 0}, Quat{});
    b->setName("Block_1x1");
    build.push_back(b);
  }
  SaveAndLoad* saves = scene().createObject("SaveAndLoad")->addComponent<SaveAndLoad>();
  // The forked writers must not share a GL context with this process.
  saves->thumbnail = false;
  // The two versions the writer alternates between.
  const fs::path file = dir_ / "Assets/SavePc/big.xml";
  build[0]->transform().setPosition({-1, 0.5f, 0});
  saves->Save("big");
  const std::string versionA = readTestFile(file);
  build[0]->transform().setPosition({-2, 0.5f, 0});
  saves->Save("big");
  const std::string versionB = readTestFile(file);
  ASSERT_NE(versionA, versionB);
  ASSERT_GT(versionA.size(), 200000u) << "a large build";

  std::mt19937 random(1234);
  std::uniform_int_distribution<int> delayUs(0, 40000);
  int killedWhileRunning = 0;
  for (int run = 0; run < 200; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Log::setStderrEnabled(false);
      for (int i = 0;; ++i) {
        build[0]->transform().setPosition({i % 2 ? -2.0f : -1.0f, 0.5f, 0});
        saves->Save("big");
      }
    }
    ::usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    killedWhileRunning += WIFSIGNALED(status);
    const std::string now = readTestFile(file);
    ASSERT_TRUE(now == versionA || now == versionB) << "run " << run << ": " << now.size() << " bytes";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(now.c_str())) << "run " << run;
  }
  EXPECT_EQ(killedWhileRunning, 200);

  // The file left by the last run rebuilds the whole build.
  for (GameObject* b : build) scene().destroy(b);
  frames(1);
  saves->Load("big.xml");
  EXPECT_EQ(scene().findObjectsWithTag("WeldObject").size(), size_t(kBoxes));
}

// The backup is replaced in one rename: a kill at any moment leaves the
// previous backup or the new one, never none.
TEST_F(SaveKilledMidWriteTest, TheBackupIsAlwaysAWholeVersionOnceOneExisted) {
  std::vector<GameObject*> build;
  // A small build: many saves a millisecond, so kills land on every step.
  SaveAndLoad& saves = buildAndSave(20, build);
  ASSERT_TRUE(whole(readTestFile(backup_)));

  std::mt19937 random(99);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int missing = 0, broken = 0;
  for (int run = 0; run < 400; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Log::setStderrEnabled(false);
      for (int i = 0;; ++i) saveVersion(saves, *build[0], i % 2);
    }
    ::usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(whole(readTestFile(file_))) << "run " << run;
    if (!fs::exists(backup_)) {
      ++missing;
      // Put it back, so that every run starts with one.
      saveVersion(saves, *build[0], false);
    } else if (!whole(readTestFile(backup_))) {
      ++broken;
    }
  }
  EXPECT_EQ(missing, 0) << "of 400 kills left no backup";
  EXPECT_EQ(broken, 0) << "of 400 kills left a backup that is no whole version";
}

// Two programs save the same name again and again, each its own version;
// the file that a reader opens at any moment is one whole version. Large
// texts written straight through the save's writer, so that the two writes
// overlap most of the time.
TEST_F(SaveKilledMidWriteTest, TwoProgramsSavingOneNamePublishOnlyWholeFiles) {
  fs::create_directories("Assets/SavePc");
  const std::string texts[2] = {"<Sandbox>" + std::string(4 << 20, 'a') + "</Sandbox>",
                                "<Sandbox>" + std::string(3 << 20, 'b') + "</Sandbox>"};
  std::string error;
  ASSERT_TRUE(save::writeFileDurably("Assets/SavePc/", "big.xml", texts[0], error)) << error;
  auto isWhole = [&](const std::string& now) { return now == texts[0] || now == texts[1]; };

  pid_t writers[2];
  for (int k = 0; k < 2; ++k) {
    writers[k] = ::fork();
    ASSERT_GE(writers[k], 0);
    if (writers[k] == 0) {
      Log::setStderrEnabled(false);
      for (;;) {
        std::string why;
        save::writeFileDurably("Assets/SavePc/", "big.xml", texts[k], why);
      }
    }
  }
  int notWhole = 0, reads = 0;
  std::string example;
  for (int i = 0; i < 300; ++i) {
    ::usleep(2000);
    const std::string now = readTestFile(file_);
    ++reads;
    if (!isWhole(now) && notWhole++ == 0) example = std::to_string(now.size()) + " bytes";
  }
  for (pid_t w : writers) ::kill(w, SIGKILL);
  for (pid_t w : writers) ::waitpid(w, nullptr, 0);
  EXPECT_EQ(notWhole, 0) << "of " << reads << " reads found no whole version, for instance " << example;
  EXPECT_TRUE(isWhole(readTestFile(file_)));
  EXPECT_TRUE(isWhole(readTestFile(backup_)));
  // What the killed writers left: their own temporary files, which the
  // saves list's Delete clears; never a file the list would show.
  for (const fs::directory_entry& e : fs::directory_iterator("Assets/SavePc")) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "big.xml" || name == "big.xml.bak" || save::isTemporaryOf("big.xml", name) ||
                save::isTemporaryOf("big.xml.bak", name))
        << name;
  }
}

}  // namespace
}  // namespace bw::test
