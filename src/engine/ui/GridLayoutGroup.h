#pragma once
// Places its children in a grid of equal cells, row by row.
#include "engine/ui/LayoutGroup.h"

namespace bw {

class GridLayoutGroup : public LayoutGroup {
  BW_COMPONENT(GridLayoutGroup)

 public:
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  // Columns and rows for `count` children.
  void gridShape(int count, int& columns, int& rows) const;
  void arrange() override;
  Vec2 preferredSize() const override;
};
BW_ENUM_RANGE(GridLayoutGroup::Constraint, Flexible, FixedRowCount);

}  // namespace bw
