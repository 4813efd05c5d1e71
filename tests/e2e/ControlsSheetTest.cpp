// The controls sheet through the real program on the Sandbox map: a box with
// two thrusters (push 3, pull 4) and a charge of dynamite on 5, placed with
// the tool gun; F1 and the tool menu's Keys button show what each number
// drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// The panel's keys are set before the clicks because a placed part takes its values from the
// panel. Both thrusters go on the box, 8 degrees to either side of its middle, and share keys 3
// and 4. The last look turns 35 degrees aside, past the box, so the charge becomes a root object.
const std::string kBuild = std::string(
                               "wait 30\n"
                               "call Services GameManager.Buld Block_1x1\n"  // 3 m ahead
                               "wait 60\n"
                               "call Services Parameter.SetThusterPush 3\n"
                               "call Services Parameter.SetThusterPull 4\n"
                               "call Services Parameter.SetDynamiteButton 5\n"
                               "key press Y\nwait 3\n"
                               "call Services GUIManager.SetToolMode 4\n") +
                           look(23.7, -8) + "mouse click Left\nwait 3\n" + look(23.7, 8) +
                           "mouse click Left\nwait 3\n"
                           "call Services GUIManager.SetToolMode 6\n" +
                           look(40, 35) + "mouse click Left\nwait 30\n";

// A prefix completed by the row's digit, as in kRows + "5/Drives".
const std::string kRows = "HUD/ToolMenu/Catalogue/Controls/Row";

}  // namespace

TEST(ControlsSheet, TwoThrustersOnThreeAndFourAndDynamiteOnFiveAreExactlyWhatItLists) {
  auto dir = workDir("controls_sheet");
  const std::string script = kBuild +
                             "key press F1\nwait 3\n"
                             "dump sheet.json\n"
                             "key press F1\nwait 3\n"
                             "dump closed.json\n"
                             "key press Q\nwait 3\n"
                             "click HUD/ToolMenu/Controls\nwait 3\n"
                             "dump clicked.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json sheet = readJson(dir / "sheet.json"), closed = readJson(dir / "closed.json"),
       clicked = readJson(dir / "clicked.json");
  ASSERT_FALSE(sheet.is_discarded() || closed.is_discarded() || clicked.is_discarded());
  // The index counts from zero among siblings of the same name, so [1] is the second thruster.
  ASSERT_NE(objectAt(sheet, "Block_1x1/Thruster[1]"), nullptr) << "two thrusters on the box";
  ASSERT_NE(objectAt(sheet, "Dynamite"), nullptr) << "a charge of its own";

  EXPECT_TRUE(activeAt(sheet, "HUD/ToolMenu/Catalogue/Controls")) << "F1 opens the tool menu on the sheet";
  // The escapes are the UTF-8 bytes of an em dash. Keep the space after them: a hex escape
  // swallows every hex digit that follows, and the B of Block_1x1 is one.
  const std::string push = "Thruster push \xE2\x80\x94 Block_1x1", pull = "Thruster pull \xE2\x80\x94 Block_1x1";
  // The position in this list is the number on the row, and a lone dash means the number drives
  // nothing. Two thrusters on one key are listed twice, not merged, with a comma and two spaces
  // between them.
  const std::vector<std::string> expected = {
      "\xE2\x80\x94", "\xE2\x80\x94", "\xE2\x80\x94", push + ",  " + push, pull + ",  " + pull,
      "Dynamite \xE2\x80\x94 on its own", "\xE2\x80\x94", "\xE2\x80\x94", "\xE2\x80\x94", "\xE2\x80\x94"};
  const json& used = fieldsAt(sheet, "HUD", "ControlsSheet")["used_color"];
  const json& unused = fieldsAt(sheet, "HUD", "ControlsSheet")["unused_color"];
  // If the two colours were equal, the colour checks in the loop could not tell a used row from a
  // greyed one.
  ASSERT_NE(used, unused);
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("number " + std::to_string(n));
    const std::string row = kRows + std::to_string(n);
    EXPECT_EQ(textAt(sheet, row + "/Drives"), expected[static_cast<size_t>(n)]);
    EXPECT_EQ(textAt(sheet, row + "/Number"), std::to_string(n));
    // Numbers 3, 4 and 5 are the push, pull and dynamite keys set in kBuild; the other seven rows
    // must be grey.
    const bool drives = n >= 3 && n <= 5;
    EXPECT_EQ(fieldsAt(sheet, row + "/Number", "Text")["color"], drives ? used : unused) << "greyed when it drives nothing";
    EXPECT_EQ(fieldsAt(sheet, row + "/Drives", "Text")["color"], drives ? used : unused);
  }

  EXPECT_FALSE(activeAt(closed, "HUD/ToolMenu")) << "F1 on the sheet closes the tool menu";
  EXPECT_TRUE(activeAt(clicked, "HUD/ToolMenu/Catalogue/Controls")) << "the Keys button shows it too";
  // The sheet was closed in between, so this checks that its content is still right when opened by
  // the other route.
  EXPECT_EQ(textAt(clicked, kRows + "5/Drives"), "Dynamite \xE2\x80\x94 on its own");
}

}  // namespace bw::e2e
