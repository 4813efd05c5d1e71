// A row of equal cells that narrows them all alike when it is too short:
// where each cell stands on the screen for rows of a few lengths.
#include <string>

#include "../menus/MenusFixture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "widgets/FittedRow.h"

namespace bw::test {
namespace {

// A canvas holding a row `width` long from the screen's left edge with
// `cells` children of 150 x 46, 10 apart before narrowing.
std::string row(float width, int cells) {
  std::string children;
  for (int i = 0; i < cells; ++i)
    children += std::string(i ? "," : "") + R"({"name": "C)" + std::to_string(i) +
                R"(", "components": [{"type": "RectTransform"}]})";
  return R"([{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
      {"name": "Row", "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [0, 20], "sizeDelta": [)" +
         std::to_string(width) + R"(, 46]}},
         {"type": "FittedRow", "fields": {"cellSize": [150, 46], "spacing": 10}}],
       "children": [)" +
         children + "]}]}]";
}

class FittedRowTest : public MenusTest {
 protected:
  UiSystem ui_;
};

TEST_F(FittedRowTest, CellsKeepTheirSizeWhileTheyFitAndNarrowAlikeWhenNot) {
  const struct {
    float width;
    int cells;
    float share;  // of each cell's and gap's length
  } cases[] = {
      {1120, 7, 1},              // the tool menu's seven modes, with 10 to spare
      {1110, 7, 1},              // just fits
      {555, 7, 0.5f},            // half as long: half as wide
      {1120, 8, 1120.0f / 1270},  // one cell more than the row was drawn for
      {1120, 17, 1120.0f / 2710},
      {0, 3, 0},                  // no room at all: nothing shows, nothing spills over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " long, " + std::to_string(c.cells) + " cells");
    build(row(c.width, c.cells));
    frames(1);
    ui_.layout(scene());
    for (int i = 0; i < c.cells; ++i) {
      const UiRect r = at("Canvas/Row/C" + std::to_string(i)).getComponent<RectTransform>()->screenRect();
      EXPECT_NEAR(r.min.x, 160 * c.share * i, 1e-3f) << i;
      EXPECT_NEAR(r.width(), 150 * c.share, 1e-3f) << i;
      EXPECT_NEAR(r.min.y, 20, 1e-3f) << i;
      EXPECT_NEAR(r.height(), 46, 1e-3f) << i;
    }
    const UiRect last = at("Canvas/Row/C" + std::to_string(c.cells - 1)).getComponent<RectTransform>()->screenRect();
    EXPECT_LE(last.max.x, c.width + 1e-3f) << "the last cell ends inside the row";
    scene().destroy(scene().find("Canvas"));
    frames(1);
  }
}

}  // namespace
}  // namespace bw::test
