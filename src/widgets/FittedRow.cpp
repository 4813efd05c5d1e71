#include "widgets/FittedRow.h"

namespace bw {

BW_REFLECT(FittedRow, LayoutGroup, field("cellSize", &FittedRow::cellSize), field("spacing", &FittedRow::spacing))

namespace {

float lengthOf(int count, Vec2 cellSize, float spacing) {
  return count > 0 ? static_cast<float>(count) * cellSize.x + static_cast<float>(count - 1) * spacing : 0;
}

}  // namespace

float FittedRow::fit(int count) const {
  const RectTransform* rt = ownRect();
  const float need = lengthOf(count, cellSize, spacing);
  if (!rt || !(need > 0)) return 1;  // nothing to narrow (or sizes that are no lengths)
  const float room = rt->rect().width() - padding.left - padding.right;
  if (room >= need) return 1;
  return room > 0 ? room / need : 0;
}

void FittedRow::arrange() {
  const auto children = layoutChildren();
  const float share = fit(static_cast<int>(children.size()));
  const Vec2 cell{cellSize.x * share, cellSize.y};
  const float step = (cellSize.x + spacing) * share;
  for (size_t i = 0; i < children.size(); ++i)
    place(*children[i], {padding.left + static_cast<float>(i) * step, padding.top}, cell);
}

Vec2 FittedRow::preferredSize() const {
  return {padding.left + padding.right + lengthOf(static_cast<int>(layoutChildren().size()), cellSize, spacing),
          padding.top + padding.bottom + cellSize.y};
}

}  // namespace bw
