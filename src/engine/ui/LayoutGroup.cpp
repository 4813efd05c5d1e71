// The layout family's implementations, which share their small helpers.
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT_RECORD(Padding, field("left", &Padding::left), field("right", &Padding::right), field("top", &Padding::top),
                  field("bottom", &Padding::bottom))

BW_REFLECT(LayoutGroup, Component, field("padding", &LayoutGroup::padding),
           field("childAlignment", &LayoutGroup::childAlignment))

BW_REFLECT(GridLayoutGroup, LayoutGroup, field("cellSize", &GridLayoutGroup::cellSize),
           field("spacing", &GridLayoutGroup::spacing), field("constraint", &GridLayoutGroup::constraint),
           field("constraintCount", &GridLayoutGroup::constraintCount))

BW_REFLECT(HorizontalOrVerticalLayoutGroup, LayoutGroup, field("spacing", &HorizontalOrVerticalLayoutGroup::spacing),
           field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth),
           field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight),
           field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth),
           field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight))

BW_REFLECT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
BW_REFLECT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)

BW_REFLECT(LayoutElement, Component, field("ignoreLayout", &LayoutElement::ignoreLayout),
           field("preferredWidth", &LayoutElement::preferredWidth),
           field("preferredHeight", &LayoutElement::preferredHeight))

BW_REFLECT(ContentSizeFitter, Component, field("horizontalFit", &ContentSizeFitter::horizontalFit),
           field("verticalFit", &ContentSizeFitter::verticalFit))

namespace {

// Axis 0 is x and 1 is y, which lets one list algorithm serve both directions.
float& at(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float at(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Alignment fractions of a TextAnchor: 0 left/top, 0.5 centre, 1 right/bottom.
Vec2 alignmentOf(TextAnchor a) {
  // The clamp keeps a bad value inside the 3x3 table. Value 5 is column 2, row 1, giving {1, 0.5}:
  // right, middle.
  int i = std::clamp(static_cast<int>(a), 0, 8);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace

RectTransform* LayoutGroup::ownRect() const { return gameObject().getComponent<RectTransform>(); }

// Builds the list afresh on each call, in hierarchy order. Both measuring and placing use it, so
// they agree on which children count.
std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
  std::vector<RectTransform*> out;
  for (GameObject* child : gameObject().transform().children()) {
    // Children that are inactive or being destroyed take no slot, so the others close the gap.
    if (!child->activeInHierarchy() || child->isDestroying()) continue;
    RectTransform* rt = child->getComponent<RectTransform>();
    if (!rt) continue;
    // A disabled LayoutElement has no say: its ignoreLayout is not honoured.
    if (const LayoutElement* le = child->getComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout)
      continue;
    out.push_back(rt);
  }
  return out;
}

void LayoutGroup::place(RectTransform& child, Vec2 pos, Vec2 size) {
  child.anchorMin = child.anchorMax = {0, 1};
  child.sizeDelta = size;
  // Converts a y-down corner into the pivot's position, y up, from the parent's top left. For pos
  // (10, 20), size (100, 50) and a centred pivot this gives (60, -45).
  child.setAnchoredPosition({pos.x + size.x * child.pivot.x, -pos.y - size.y * (1 - child.pivot.y)});
}

// ---- grid ----

void GridLayoutGroup::gridShape(int count, int& columns, int& rows) const {
  // Zero columns tells the callers there is nothing to lay out.
  columns = rows = 0;
  if (count <= 0) return;
  const int k = std::max(1, constraintCount);
  if (constraint == Constraint::FixedColumnCount) {
    columns = k;
  } else if (constraint == Constraint::FixedRowCount) {
    // Rounds up. Since filling goes row by row, the fixed count is an upper limit: 4 children with
    // k = 3 give 2 columns and so 2 rows.
    columns = (count + k - 1) / k;
  } else {
    float width = 0;
    if (const RectTransform* rt = ownRect()) width = rt->rect().width() - padding.left - padding.right;
    const float step = cellSize.x + spacing.x;
    // The last column needs no gap after it, hence the added spacing: width 320, cells 100 and
    // spacing 10 give 330 / 110 = 3 columns. The 0.001 keeps rounding from losing an exact fit. A
    // step of zero or less puts all children in one row.
    columns = step > 0 ? static_cast<int>(std::floor((width + spacing.x + 0.001f) / step)) : count;
    columns = std::max(1, columns);
  }
  // No more columns than children, so alignment works on the columns in use: 3 children under a
  // fixed count of 5 make 3 columns.
  columns = std::clamp(columns, 1, count);
  rows = (count + columns - 1) / columns;
}

void GridLayoutGroup::arrange() {
  const RectTransform* rt = ownRect();
  if (!rt) return;
  const auto children = layoutChildren();
  int columns = 0, rows = 0;
  gridShape(static_cast<int>(children.size()), columns, rows);
  if (columns == 0) return;
  const UiRect r = rt->rect();
  const Vec2 need{static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * spacing.x,
                  static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y};
  const Vec2 avail{r.width() - padding.left - padding.right, r.height() - padding.top - padding.bottom};
  const Vec2 align = alignmentOf(childAlignment);
  // The spare space is shared out by alignment: 80 spare units at 0.5 move the grid 40 to the
  // right. When the grid is too large the spare is negative, and a centred grid sticks out equally
  // at both ends.
  const Vec2 start{padding.left + (avail.x - need.x) * align.x, padding.top + (avail.y - need.y) * align.y};
  for (size_t i = 0; i < children.size(); ++i) {
    // Every row fills from the left, so a short last row stays left even in a centred grid.
    const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    place(*children[i],
          {start.x + static_cast<float>(col) * (cellSize.x + spacing.x),
           start.y + static_cast<float>(row) * (cellSize.y + spacing.y)},
          cellSize);
  }
}

// With the Flexible constraint the column count comes from the current width, so the preferred
// height changes with it.
Vec2 GridLayoutGroup::preferredSize() const {
  int columns = 0, rows = 0;
  gridShape(static_cast<int>(layoutChildren().size()), columns, rows);
  Vec2 size{padding.left + padding.right, padding.top + padding.bottom};
  if (columns > 0) {
    size.x += static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * spacing.x;
    size.y += static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
  }
  return size;
}

// ---- lists ----

void HorizontalOrVerticalLayoutGroup::arrangeAlong(bool vertical) {
  const RectTransform* rt = ownRect();
  if (!rt) return;
  // From here on "along" is the list's direction and "across" the other; the flags are mapped
  // once, so the rest needs few cases.
  const int along = vertical ? 1 : 0, across = vertical ? 0 : 1;
  const bool controlAlong = vertical ? childControlHeight : childControlWidth;
  const bool controlAcross = vertical ? childControlWidth : childControlHeight;
  const bool expandAlong = vertical ? childForceExpandHeight : childForceExpandWidth;
  const bool expandAcross = vertical ? childForceExpandWidth : childForceExpandHeight;
  const auto children = layoutChildren();
  // Must come before the spacing sum, where size() - 1 is unsigned and would wrap on an empty
  // list.
  if (children.empty()) return;

  const UiRect r = rt->rect();
  const Vec2 avail{r.width() - padding.left - padding.right, r.height() - padding.top - padding.bottom};
  std::vector<Vec2> sizes;
  float total = 0;
  for (RectTransform* c : children) {
    const Vec2 pref = preferredSizeOf(*c);
    const Vec2 own = c->rect().size();
    Vec2 s;
    at(s, along) = controlAlong ? at(pref, along) : at(own, along);
    // Forced expansion across works only with control across; otherwise the child keeps its own
    // size.
    at(s, across) = controlAcross ? (expandAcross ? at(avail, across) : at(pref, across)) : at(own, across);
    total += at(s, along);
    sizes.push_back(s);
  }
  total += spacing * static_cast<float>(children.size() - 1);
  const float extra = at(avail, along) - total;
  // Spare space is shared equally, whatever the children's sizes: 300 available, children of 50
  // and 100 and spacing 10 leave 140, so they become 120 and 170. Children are not shrunk when
  // there is too little room.
  if (controlAlong && expandAlong && extra > 0) {
    for (Vec2& s : sizes) at(s, along) += extra / static_cast<float>(children.size());
    total = at(avail, along);
  }
  const Vec2 align = alignmentOf(childAlignment);
  // Positions run down from the top in a vertical list, so padding.top comes first and fraction 0
  // is the top.
  const float startAlong = (vertical ? padding.top : padding.left) + (at(avail, along) - total) * at(align, along);
  float pos = startAlong;
  for (size_t i = 0; i < children.size(); ++i) {
    const Vec2 s = sizes[i];
    Vec2 p;
    at(p, along) = pos;
    at(p, across) = (vertical ? padding.left : padding.top) + (at(avail, across) - at(s, across)) * at(align, across);
    place(*children[i], p, s);
    pos += at(s, along) + spacing;
  }
}

// Adds sizes along the list and takes the largest across. Forced expansion is left out, as it
// depends on the space given rather than the space needed.
Vec2 HorizontalOrVerticalLayoutGroup::preferredAlong(bool vertical) const {
  const int along = vertical ? 1 : 0, across = vertical ? 0 : 1;
  const bool controlAlong = vertical ? childControlHeight : childControlWidth;
  const bool controlAcross = vertical ? childControlWidth : childControlHeight;
  const auto children = layoutChildren();
  Vec2 size{padding.left + padding.right, padding.top + padding.bottom};
  float sum = 0, widest = 0;
  for (RectTransform* c : children) {
    const Vec2 pref = preferredSizeOf(*c);
    const Vec2 own = c->rect().size();
    sum += controlAlong ? at(pref, along) : at(own, along);
    widest = std::max(widest, controlAcross ? at(pref, across) : at(own, across));
  }
  if (!children.empty()) sum += spacing * static_cast<float>(children.size() - 1);
  at(size, along) += sum;
  at(size, across) += widest;
  return size;
}

// Nested groups are measured by recursion: a group's preferredSize may call this for its children.
// Nothing is cached, so deep nesting repeats work.
Vec2 preferredSizeOf(const RectTransform& rect) {
  const GameObject& obj = rect.gameObject();
  Vec2 size = rect.rect().size();
  const LayoutGroup* group = obj.getComponent<LayoutGroup>();
  const Text* text = obj.getComponent<Text>();
  // An enabled group wins over a text on the same object; a disabled one is passed over.
  if (group && group->enabled())
    size = group->preferredSize();
  else if (text && text->enabled())
    size = {text->preferredWidth(), text->preferredHeight()};
  if (const LayoutElement* le = obj.getComponent<LayoutElement>(); le && le->enabled()) {
    // Each axis is overridden on its own, and 0 counts as set: a width of 80 with height -1 turns
    // a 120x24 text into 80x24.
    if (le->preferredWidth >= 0) size.x = le->preferredWidth;
    if (le->preferredHeight >= 0) size.y = le->preferredHeight;
  }
  return size;
}

void ContentSizeFitter::fit() {
  RectTransform* rt = gameObject().getComponent<RectTransform>();
  if (!rt) return;
  if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
  // Measured once, before either axis is set, so both results come from the rectangle as it was on
  // entry.
  const Vec2 pref = preferredSizeOf(*rt);
  if (horizontalFit == FitMode::PreferredSize) rt->setSizeAlongAxis(0, pref.x);
  if (verticalFit == FitMode::PreferredSize) rt->setSizeAlongAxis(1, pref.y);
}

}  // namespace bw
