// A program killed (SIGKILL) at random moments while it saves a large build
// again and again: the save file is always one whole version, old or new,
// and always loads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <pugixml.hpp>

#include "game/core/GameTestFixture.h"
#include "TempDir.h"
#include "persistence/SaveAndLoad.h"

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
  fs::path dir_, old_;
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

}  // namespace
}  // namespace bw::test
