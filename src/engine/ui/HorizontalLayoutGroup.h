/*
 * Runs the shared list code with x as the main axis; the constructor swaps the base defaults, so
 * children fill the height and keep their own width.
 */
#pragma once
// A list from left to right.
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace bw {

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

}  // namespace bw
