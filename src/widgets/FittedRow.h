#pragma once
// Places its active children in one row of equal cells from its left edge,
// `cellSize` each and `spacing` apart, like a grid of one row, as long as the
// row is long enough for them all; when it is not (a narrow window, more
// buttons than the row was drawn for), every cell and gap narrows alike so
// that the last cell ends at the row's right edge and each stays in reach.
#include "engine/math/Math.h"
#include "engine/ui/LayoutGroup.h"

namespace bw {

class FittedRow : public LayoutGroup {
  BW_COMPONENT(FittedRow)

 public:
  Vec2 cellSize{100, 100};  // canvas units, before narrowing
  float spacing = 0;        // canvas units between cells, before narrowing

  // The share of its width each cell keeps for `count` cells in this row:
  // 1 while they fit, less when they are narrowed to fit.
  float fit(int count) const;
  void arrange() override;
  Vec2 preferredSize() const override;
};

}  // namespace bw
