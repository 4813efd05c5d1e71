#pragma once
// The shared half of the vertical and horizontal lists.
#include "engine/ui/LayoutGroup.h"

namespace bw {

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

}  // namespace bw
