#pragma once
// A set of tab panels of which one is shown: the spawn menu's categories and
// sub-categories. The tab buttons call ChangeCategory with fixed indices.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class CategoryChange : public Component {
  BW_COMPONENT(CategoryChange)

 public:
  std::vector<Ref<GameObject>> category;  // the panels, set in the scene

  // Hides every panel, then shows panel `shownPanel`. An index outside the
  // set is logged and hides nothing.
  void ChangeCategory(int shownPanel);
};

}  // namespace bw
