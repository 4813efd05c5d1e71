// What the spawn menu's search field finds: any part of a name, letter case
// aside for Latin letters, other scripts as written.
#include "menus/CatalogueSearch.h"

#include <gtest/gtest.h>

namespace bw::test {

TEST(CatalogueSearchNames, AnyPartOfTheNameMatchesWithLatinLetterCaseAside) {
  struct Case {
    const char* name;
    const char* query;
    bool matches;
  };
  const Case cases[] = {
      {"Beam_2m", "beam", true},
      {"Beam_4m", "BEAM", true},
      {"Beam_4m", "am_4", true},
      {"Beam_4m", "am 4", true},  // an underscore reads as the caption's space
      {"Beam 4m", "am_4", true},
      {"Block_1x1", "beam", false},
      {"Beam_2m", "beams", false},
      {"Beam_2m", "", true},
      {"Crate_Wood", "ood", true},
      {"Crème brûlée", "CRÈME BRÛLÉE", true},  // Latin-1 capitals fold
      {"Łódź", "łÓDŹ", true},                   // Latin Extended-A pairs fold
      {"Straße", "STRASSE", false},             // no expansion of ß
      {"推进器", "推进", true},                 // CJK as written
      {"推进器", "进器", true},
      {"推进器", "器推", false},
      {"悬浮球", "推进", false},
      {"Thruster 推进器", "thruster 推", true},
      {"\xff\xfe broken", "broken", true},  // stray bytes do not stop the match
  };
  for (const Case& c : cases)
    EXPECT_EQ(CatalogueSearch::nameMatches(c.name, c.query), c.matches) << c.name << " / " << c.query;
}

}  // namespace bw::test
