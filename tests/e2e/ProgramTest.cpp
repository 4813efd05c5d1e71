/*
 * Runs the built program as a separate process and judges it from outside, by its exit status, its
 * log and the JSON dumps it leaves. Each test names a work folder, passes it to runProgram with a
 * script and options, and then reads results from that same folder. Status 0 means the script ran
 * through, and 2 means a script or command line was refused. The tests share no state in memory.
 */
#include <gtest/gtest.h>

#include <set>

#include "ProgramRun.h"

namespace bw::e2e {

// The script has no quit, so --frames 5 ends the run, two frames after the dump at frame 3. With
// no --scene given, the program must pick the start scene and move on to the menu by itself.
TEST(Program, DumpShowsTheMenuReachedFromTheStartScene) {
  auto dir = workDir("dump");
  RunResult r = runProgram(dir, "wait 3\ndump out.json\n", "--frames 5");
  ASSERT_EQ(r.status, 0) << r.log;
  auto doc = readJson(dir / "out.json");
  ASSERT_TRUE(doc.is_object()) << readFile(dir / "out.json");
  EXPECT_EQ(doc["scene"], "Menu");
  EXPECT_EQ(doc["build_index"], 1);
  EXPECT_EQ(doc["time_scale"], 1.0);
  EXPECT_EQ(doc["frame"], 3);
  ASSERT_EQ(doc["gravity"].size(), 3u);
  EXPECT_NEAR(doc["gravity"][1].get<double>(), -9.81, 1e-5);
  ASSERT_FALSE(doc["objects"].empty());
  for (const auto& o : doc["objects"]) {
    for (const char* key : {"id", "path", "name", "tag", "layer", "active_self", "active", "parent", "position", "euler",
                            "local_position", "local_euler", "local_scale", "components"})
      EXPECT_TRUE(o.contains(key)) << key << " missing in " << o.dump();
    for (const auto& c : o["components"]) {
      EXPECT_TRUE(c.contains("type"));
      EXPECT_TRUE(c.contains("enabled"));
      EXPECT_TRUE(c["fields"].is_object());
    }
  }
  // Parents are listed by id and come before their children.
  std::set<int> seen;
  // An id is added only after its object's parent was looked up, so one pass proves the order; an
  // object naming itself as parent would fail too.
  for (const auto& o : doc["objects"]) {
    if (!o["parent"].is_null()) {
      EXPECT_TRUE(seen.count(o["parent"].get<int>())) << o["path"];
    }
    seen.insert(o["id"].get<int>());
  }
  // The dump shows only the menu, so the log is what proves the start scene was loaded on the way.
  EXPECT_NE(r.log.find("scene \"Start\" loaded"), std::string::npos);
}

TEST(Program, ScriptErrorsExitWithStatusTwoAndTheLineNumber) {
  struct Case {
    const char* name;
    const char* script;
    const char* expected;
    // Cases that set fields of the menu's title override this with "Menu", where that object
    // exists.
    const char* scene = "Start";
  };
  const Case cases[] = {
      {"command", "wait 1\n# fine\nfrobnicate now\n", "script.txt:3: unknown command"},
      {"path", "wait 2\ncall Nowhere/At/All StartScene.LoadMenu\n", "script.txt:2: no object at path"},
      {"component", "call StartScene Transform.Fly\n", "script.txt:1: no component Transform"},
      {"operation", "# start scene\ncall StartScene StartScene.Fly\n", "script.txt:2: StartScene has no operation \"Fly\""},
      {"argument", "call StartScene StartScene.LoadMenu 3\n", "script.txt:1: StartScene.LoadMenu takes none"},
      {"key", "key press NoSuchKey\n", "script.txt:1: unknown key"},
      {"scene", "scene Atlantis\n", "script.txt:1: unknown scene"},
      {"words", "wait\n", "script.txt:1: wrong number of words"},
      // Outside text and numbers that do not fit are refused, not mangled.
      {"utf8", "wait 1\nset StartScene Transform.name caf\xe9\ndump d.json\n", "script.txt:2: the line is not UTF-8"},
      {"int range", "wait 3\nset Canvas/MainPanel/Title Text.fontSize 1e20\n", "script.txt:2: Text.fontSize: 1e+20 is out of range", "Menu"},
      {"int range negative", "wait 3\nset Canvas/MainPanel/Title Text.fontSize -3000000000\n", "script.txt:2: Text.fontSize: -3000000000 is out of range", "Menu"},
      {"enum range", "wait 3\nset Canvas/MainPanel/Title Text.alignment 99\n", "script.txt:2: Text.alignment: 99 is not one of the values", "Menu"},
      {"screenshot", "wait 2\nscreenshot /nonexistent-folder/shot.png\n", "script.txt:2: cannot write screenshot"},
  };
  for (const Case& c : cases) {
    auto dir = workDir(std::string("error-") + c.name);
    // The frame limit ends a run whose script error went unnoticed, so the case fails on its
    // status instead of hanging.
    RunResult r = runProgram(dir, c.script, std::string("--scene ") + c.scene + " --frames 20");
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.log;
    EXPECT_NE(r.log.find(c.expected), std::string::npos) << c.name << "\n" << r.log;
  }
}

TEST(Program, StopsAtQuitAndRunsOperationsBound) {
  auto dir = workDir("quit");
  // The start scene's operation, called by path, loads the menu again.
  RunResult r = runProgram(dir, "call StartScene StartScene.LoadMenu\nwait 2\ndump a.json\nquit\ndump b.json\n",
                           "--scene Start --frames 100");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(readJson(dir / "a.json")["scene"], "Menu");
  // The dump after quit must never run, although the limit of 100 frames leaves plenty of room for
  // it.
  EXPECT_FALSE(std::filesystem::exists(dir / "b.json"));
}

TEST(Program, BadCommandLinesAreRefused) {
  auto dir = workDir("options");
  std::filesystem::create_directories(dir / "a-folder");
  // These come after runProgram's own options, so the last case gives --script a second time, now
  // naming a folder that exists but can't be read as a script.
  for (const char* args : {"--frames x", "--dt 0", "--scene Atlantis --frames 1", "--bogus",
                           "--frames 5 --script a-folder"}) {
    RunResult r = runProgram(dir, "", args);
    EXPECT_EQ(r.status, 2) << args;
  }
}

}  // namespace bw::e2e
