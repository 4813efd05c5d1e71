#pragma once
// A list from top to bottom.
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace bw {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  BW_COMPONENT(VerticalLayoutGroup)

 public:
  void arrange() override { arrangeAlong(true); }
  Vec2 preferredSize() const override { return preferredAlong(true); }
};

}  // namespace bw
