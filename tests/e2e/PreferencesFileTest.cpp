// The real program started on a preferences file that it did not write.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

// A value nested 60,000 levels deep under one key once overflowed the
// stack of the JSON writer at every start: the program starts, keeps the
// file as it was in prefs.json.broken, and keeps the other values.
TEST(PreferencesFile, AValueNestedTooDeepNeitherStopsTheProgramNorLosesTheOtherValues) {
  auto dir = workDir("prefs-nested");
  const std::string text = "{\"Sensitivity\": 7, \"Deep\": " + std::string(60000, '[') + std::string(60000, ']') + "}";
  std::ofstream(dir / "prefs.json") << text;
  RunResult run = runProgram(dir, "wait 5\ncall Services GUIManager.SetFileName a\ncall Services GUIManager.Save\nwait 2\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_NE(run.log.find("preference \"Deep\" is nested deeper than 64 levels; not kept"), std::string::npos) << run.log;
  EXPECT_EQ(readFile(dir / "prefs.json.broken"), text);
  const std::string kept = readFile(dir / "prefs.json");
  EXPECT_NE(kept.find("\"Sensitivity\": 7"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("Deep"), std::string::npos) << kept;
}

}  // namespace
}  // namespace bw::e2e
