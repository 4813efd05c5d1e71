#pragma once
// Containers that place their active children in order: a grid of cells, and
// vertical and horizontal lists. A child with a LayoutElement whose
// ignoreLayout is set keeps its own place. A ContentSizeFitter on the
// container sizes it to what its layout needs (a scroll list's content).
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bw {

struct Padding {
  BW_RECORD(Padding)
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
  BW_COMPONENT(LayoutGroup)

 public:
  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The children it places, in order.
  std::vector<RectTransform*> layoutChildren() const;
  // Places the children (the UI system calls it every frame, parents first).
  virtual void arrange() = 0;
  // What the layout needs, canvas units.
  virtual Vec2 preferredSize() const = 0;

 protected:
  RectTransform* ownRect() const;
  // Puts a child's top-left corner at `pos` (from the container's top left,
  // y down) with `size`.
  static void place(RectTransform& child, Vec2 pos, Vec2 size);
};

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

// Lists children along one axis. With child control the group sets the
// children's size across (forced to the full width) and along (their
// preferred size); without, it only places them.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  BW_COMPONENT(HorizontalOrVerticalLayoutGroup)

 public:
  float spacing = 0;
  bool childControlWidth = true;
  bool childControlHeight = false;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = false;

 protected:
  void arrangeAlong(bool vertical);
  Vec2 preferredAlong(bool vertical) const;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  BW_COMPONENT(VerticalLayoutGroup)

 public:
  void arrange() override { arrangeAlong(true); }
  Vec2 preferredSize() const override { return preferredAlong(true); }
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  BW_COMPONENT(HorizontalLayoutGroup)

 public:
  HorizontalLayoutGroup() {
    childControlWidth = false;
    childControlHeight = true;
    childForceExpandWidth = false;
    childForceExpandHeight = true;
  }
  void arrange() override { arrangeAlong(false); }
  Vec2 preferredSize() const override { return preferredAlong(false); }
};

class LayoutElement : public Component {
  BW_COMPONENT(LayoutElement)

 public:
  bool ignoreLayout = false;
  float preferredWidth = -1;   // < 0: not set
  float preferredHeight = -1;  // < 0: not set
};

// Preferred size of an element for layouts: its LayoutElement, else the
// preferred size of its own layout group or text, else its rectangle.
Vec2 preferredSizeOf(const RectTransform& rect);

class ContentSizeFitter : public Component {
  BW_COMPONENT(ContentSizeFitter)

 public:
  enum class FitMode { Unconstrained = 0, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::PreferredSize;

  // Resizes the rectangle (the UI system calls it every frame, children first).
  void fit();
};
// Not a run: 1 is no fit mode.
template <>
struct EnumRange<ContentSizeFitter::FitMode> {
  static constexpr bool valid(long long v) {
    return v == static_cast<int>(ContentSizeFitter::FitMode::Unconstrained) ||
           v == static_cast<int>(ContentSizeFitter::FitMode::PreferredSize);
  }
};

}  // namespace bw
