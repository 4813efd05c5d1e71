#include "widgets/FittedRow.h"

#include <algorithm>

namespace bw {

BW_REFLECT(FittedRow, LayoutGroup, field("cellSize", &FittedRow::cellSize), field("spacing", &FittedRow::spacing),
           field("minCellWidth", &FittedRow::minCellWidth), field("rowSpacing", &FittedRow::rowSpacing))

namespace {

float lengthOf(int count, Vec2 cellSize, float spacing) {
  return count > 0 ? static_cast<float>(count) * cellSize.x + static_cast<float>(count - 1) * spacing : 0;
}

int perRow(int count, int rows) { return (count + rows - 1) / rows; }

}  // namespace

float FittedRow::fit(int count) const {
  const RectTransform* rt = ownRect();
  const float need = lengthOf(count, cellSize, spacing);
  if (!rt || !(need > 0)) return 1;  // nothing to narrow (or sizes that are no lengths)
  const float room = rt->rect().width() - padding.left - padding.right;
  if (room >= need) return 1;
  return room > 0 ? room / need : 0;
}

int FittedRow::rows(int count) const {
  if (!(minCellWidth > 0) || count <= 1) return 1;
  // Each row more takes a share of the height; never so many that a row
  // would hold nothing or that the rows together could not stand a pixel tall.
  for (int r = 1; r < count; ++r)
    if (cellSize.x * fit(perRow(count, r)) >= minCellWidth) return r;
  return count;
}

void FittedRow::arrange() {
  const auto children = layoutChildren();
  const int count = static_cast<int>(children.size());
  const int rowCount = rows(count);
  const int inRow = perRow(std::max(count, 1), rowCount);
  const float share = fit(inRow);
  float height = cellSize.y;
  float top = padding.top;
  if (rowCount > 1) {
    const RectTransform* rt = ownRect();
    const float room = rt ? rt->rect().height() - padding.top - padding.bottom : 0;
    const float gaps = static_cast<float>(rowCount - 1) * rowSpacing;
    height = std::clamp((room - gaps) / static_cast<float>(rowCount), 0.0f, cellSize.y);
    top = padding.top + std::max(0.0f, room - (height * static_cast<float>(rowCount) + gaps));
  } else if (const RectTransform* rt = ownRect(); rt && minCellWidth > 0) {
    // One row of a wrapping container sits on its bottom edge, as the rows do.
    top = std::max(padding.top, rt->rect().height() - padding.bottom - cellSize.y);
  }
  const Vec2 cell{cellSize.x * share, height};
  const float step = (cellSize.x + spacing) * share;
  for (int i = 0; i < count; ++i) {
    const int row = i / inRow, column = i % inRow;
    place(*children[static_cast<size_t>(i)],
          {padding.left + static_cast<float>(column) * step, top + static_cast<float>(row) * (height + rowSpacing)},
          cell);
  }
}

Vec2 FittedRow::preferredSize() const {
  const int count = static_cast<int>(layoutChildren().size());
  const int rowCount = rows(count);
  return {padding.left + padding.right + lengthOf(perRow(std::max(count, 1), rowCount), cellSize, spacing),
          padding.top + padding.bottom + static_cast<float>(rowCount) * cellSize.y +
              static_cast<float>(rowCount - 1) * rowSpacing};
}

}  // namespace bw
