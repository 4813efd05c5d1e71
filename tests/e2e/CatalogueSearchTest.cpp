// The spawn menu's search field and favourites through the real program on
// the Sandbox map: what a search shows, stars clicked on pictures, the
// Favourites tab, and favourites read back by the next run from --prefs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

std::string lower(std::string s) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 0x7F.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

const std::string kResults = "HUD/ToolMenu/Catalogue/SearchResults";
const std::string kFavourites = "HUD/ToolMenu/Catalogue/Favourites";

// The templates of the active pictures directly in `grid`, in order.
std::vector<std::string> picturesIn(const json& dump, const std::string& grid) {
  std::vector<std::string> out;
  const json* g = objectAt(dump, grid);
  // A path that the dump lacks gives an empty list, the same answer as a grid with no active
  // pictures.
  if (!g) return out;
  // Matching on the parent's id keeps out deeper descendants such as a picture's Caption or Star.
  // The result follows the order of the dump's objects array.
  for (const auto& o : dump["objects"])
    if (o["parent"] == (*g)["id"] && o["active_self"] == true) {
      std::string name = o["name"];
      // "Picture-" is 8 characters long, so "Picture-Beam_4m" becomes "Beam_4m". A child named
      // otherwise is kept whole, so it makes a comparison fail instead of vanishing.
      out.push_back(name.rfind("Picture-", 0) == 0 ? name.substr(8) : name);
    }
  return out;
}

int rootsNamed(const json& dump, const std::string& name) {
  int n = 0;
  // A null parent marks a root object, which is what a spawned clone is. Inactive roots count too.
  for (const auto& o : dump["objects"]) n += o["name"] == name && o["parent"].is_null();
  return n;
}

}  // namespace

TEST(CatalogueSearch, SearchingBeamShowsExactlyTheBeamTemplatesOfEveryCategory) {
  std::vector<std::string> beams;
  const std::vector<std::string> listed = catalogueOf("Sandbox");
  // The set drops repeated templates and leaves the rest sorted, which the comparison with the
  // sorted pictures relies on.
  for (const std::string& t : std::set<std::string>(listed.begin(), listed.end()))
    if (lower(t).find("beam") != std::string::npos) beams.push_back(t);
  ASSERT_GE(beams.size(), 2u) << "the Sandbox catalogue has beams";

  // Only the state after the third search is dumped; its mixed case, "bEaM", needs a match that
  // ignores case. Search without an argument stands for the emptied field.
  auto dir = workDir("search_beam");
  // The field calls Search with its text as the player types; the Props tab
  // is shown when the search starts, and comes back when the field is emptied.
  const std::string script =
      "wait 10\n"
      "key press Q\nwait 3\n"
      "click HUD/ToolMenu/Tabs/Props\nwait 3\n"
      "click HUD/ToolMenu/Search\nwait 3\n"
      "call HUD/ToolMenu CatalogueSearch.Search b\nwait 1\n"
      "call HUD/ToolMenu CatalogueSearch.Search bEa\nwait 1\n"
      "call HUD/ToolMenu CatalogueSearch.Search bEaM\nwait 3\n"
      "dump found.json\n"
      "click " + kResults + "/Grid/Picture-Beam_4m\nwait 10\n"
      "dump spawned.json\n"
      "call HUD/ToolMenu CatalogueSearch.Search\nwait 3\n"
      "dump cleared.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json found = readJson(dir / "found.json"), spawned = readJson(dir / "spawned.json"),
       cleared = readJson(dir / "cleared.json");
  // nlohmann::json marks a failed parse as discarded instead of holding data, so the test stops
  // here before it indexes into one.
  ASSERT_FALSE(found.is_discarded() || spawned.is_discarded() || cleared.is_discarded());

  EXPECT_TRUE(activeAt(found, kResults));
  EXPECT_FALSE(activeAt(found, "HUD/ToolMenu/Catalogue/Props"));
  std::vector<std::string> shown = picturesIn(found, kResults + "/Grid");
  // Sorting leaves the order of the results untested. A template shown twice would still fail,
  // since beams holds each name once.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, beams);
  EXPECT_EQ(textAt(found, kResults + "/Grid/Picture-Beam_2m/Caption"), textAt(found, "HUD/ToolMenu/Catalogue/Construction/Beams/Grid/Picture-Beam_2m/Caption"));

  EXPECT_EQ(rootsNamed(spawned, "Beam_4m"), 1) << "a result spawns as its catalogue picture does";
  EXPECT_FALSE(activeAt(cleared, kResults));
  EXPECT_TRUE(activeAt(cleared, "HUD/ToolMenu/Catalogue/Props")) << "the panel shown before the search";
  EXPECT_TRUE(picturesIn(cleared, kResults + "/Grid").empty());
}

TEST(CatalogueSearch, AStarredPictureIsAFavouriteInTheNextRun) {
  auto dir = workDir("favourites");
  // A star click toggles, so a favourite left by an earlier run would be taken out by the click
  // meant to add it. Removing a file that does not exist is no error.
  std::filesystem::remove(dir / "prefs.json");
  const std::string beams = "HUD/ToolMenu/Catalogue/Construction/Beams/Grid/";
  const std::string first =
      "wait 10\n"
      "key press Q\nwait 3\n"
      "click HUD/ToolMenu/Catalogue/Construction/SubTabs/Beams\nwait 3\n"
      "click " + beams + "Picture-Beam_4m/Star\nwait 3\n"
      "click " + beams + "Picture-Beam_2m/Star\nwait 3\n"
      "click " + beams + "Picture-Beam_2m/Star\nwait 3\n"  // and out again
      "dump starred.json\n"
      "quit\n";
  RunResult run = runProgram(dir, first, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json starred = readJson(dir / "starred.json");
  ASSERT_FALSE(starred.is_discarded());
  // The star lies inside the picture, and a click on the picture itself spawns its template, so
  // the star has to keep the click to itself.
  EXPECT_EQ(rootsNamed(starred, "Beam_4m") + rootsNamed(starred, "Beam_2m"), 0) << "a star spawns nothing";
  // These bytes are UTF-8 for U+2605, the filled star; the next check expects U+2606, the outlined
  // one, because Beam_2m was clicked twice.
  EXPECT_EQ(textAt(starred, beams + "Picture-Beam_4m/Star/Label"), "\xE2\x98\x85");
  EXPECT_EQ(textAt(starred, beams + "Picture-Beam_2m/Star/Label"), "\xE2\x98\x86");
  EXPECT_EQ(picturesIn(starred, kFavourites + "/Grid"), std::vector<std::string>{"Beam_4m"});

  // This script clicks no star, so whatever the Favourites tab shows was saved by the first run.
  // It must use the same directory to find those prefs.
  const std::string second =
      "wait 10\n"
      "key press Q\nwait 3\n"
      "click HUD/ToolMenu/Tabs/Favourites\nwait 3\n"
      "dump favourites.json\n"
      "click " + kFavourites + "/Grid/Picture-Beam_4m\nwait 10\n"
      "dump spawned.json\n"
      "quit\n";
  run = runProgram(dir, second, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json favourites = readJson(dir / "favourites.json"), spawned = readJson(dir / "spawned.json");
  ASSERT_FALSE(favourites.is_discarded() || spawned.is_discarded());
  EXPECT_TRUE(activeAt(favourites, kFavourites));
  EXPECT_FALSE(activeAt(favourites, "HUD/ToolMenu/Catalogue/Construction"));
  EXPECT_EQ(picturesIn(favourites, kFavourites + "/Grid"), std::vector<std::string>{"Beam_4m"});
  EXPECT_EQ(textAt(favourites, kFavourites + "/Grid/Picture-Beam_4m/Star/Label"), "\xE2\x98\x85");
  // The picture in its own category has to show the saved star as well, not just the copy under
  // Favourites.
  EXPECT_EQ(textAt(favourites, beams + "Picture-Beam_4m/Star/Label"), "\xE2\x98\x85");
  EXPECT_EQ(rootsNamed(spawned, "Beam_4m"), 1);
}

TEST(CatalogueSearch, ABrokenFavouritesEntryIsLoggedAndShowsNone) {
  auto dir = workDir("favourites_broken");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program starts. The JSON is valid; only the value has the wrong type, a string in place of a
  // list.
  std::ofstream(dir / "prefs.json") << R"({"catalogue_favourites": "not a list"})";
  RunResult run = runProgram(dir, "wait 10\nkey press Q\nwait 3\ndump d.json\nquit\n", "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  // The log has to name the offending key, while the exit status of 0 above shows that the run
  // carried on.
  EXPECT_NE(run.log.find("catalogue_favourites"), std::string::npos) << run.log;
  json d = readJson(dir / "d.json");
  EXPECT_TRUE(picturesIn(d, kFavourites + "/Grid").empty());
}

}  // namespace bw::e2e
