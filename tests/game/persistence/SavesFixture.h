#pragma once
// A scene with the save service, its saves landing in "Assets/SavePc/" below
// a working folder of the test's own, made empty before the test and removed
// after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/contraptions/ContraptionsFixture.h"
#include "persistence/SaveAndLoad.h"

namespace bw::test {

class SavesTest : public ContraptionsTest {
 protected:
  // `folder`: the working folder's name, told apart by process and test.
  explicit SavesTest(const std::string& folder) {
    dir_ = std::filesystem::temp_directory_path() /
           (folder + "-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    saves_ = scene().createObject("SaveAndLoad")->addComponent<SaveAndLoad>();
  }
  ~SavesTest() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // A catalogue object named as the game names one it spawns.
  GameObject* spawn(const std::string& name, const Vec3& p, const Vec3& euler = {}) {
    const GameObject* prefab = engine_.templates().find(name);
    if (!prefab) throw std::runtime_error("no template " + name);
    GameObject* obj = scene().instantiate(*prefab, p, Quat::euler(euler));
    obj->setName(name);
    return obj;
  }
  // A save file's path.
  std::filesystem::path file(const std::string& name) const { return dir_ / "Assets/SavePc" / name; }

  std::filesystem::path dir_, old_;
  SaveAndLoad* saves_ = nullptr;
};

}  // namespace bw::test
