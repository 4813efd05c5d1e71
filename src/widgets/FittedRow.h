#pragma once
// Places its active children in rows of equal cells from its left edge,
// `cellSize` each and `spacing` apart, like a grid of one row, as long as the
// row is long enough for them all; when it is not (a narrow window, more
// buttons than the row was drawn for), every cell and gap narrows alike so
// that the last cell ends at the row's right edge and each stays in reach.
//
// Where narrowing would leave a cell less than `minCellWidth` wide (too
// narrow for its label), the cells wrap into as few rows of equal counts as
// keep them that wide, the earlier rows above, each row narrowed alike as
// above; the rows share the container's height, `rowSpacing` apart and each
// at most cellSize.y tall, and sit on its bottom edge, so that a single row
// stands where it always has. A `minCellWidth` of 0 never wraps.
#include "engine/math/Math.h"
#include "engine/ui/LayoutGroup.h"

namespace bw {

class FittedRow : public LayoutGroup {
  BW_COMPONENT(FittedRow)

 public:
  Vec2 cellSize{100, 100};  // canvas units, before narrowing
  float spacing = 0;        // canvas units between cells, before narrowing
  float minCellWidth = 0;   // canvas units; narrower than this, the cells wrap
  float rowSpacing = 0;     // canvas units between rows once they wrap

  // The share of its width each cell keeps for `count` cells in one row:
  // 1 while they fit, less when they are narrowed to fit.
  float fit(int count) const;
  // How many rows `count` cells take: 1 unless they wrap.
  int rows(int count) const;
  void arrange() override;
  Vec2 preferredSize() const override;
};

}  // namespace bw
