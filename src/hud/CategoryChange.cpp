/*
 * Switches tab panels by index: the index is checked before a panel is touched, so a bad one
 * leaves the current tab showing.
 */
#include "hud/CategoryChange.h"

#include "engine/log/Log.h"

namespace bw {

BW_REFLECT(CategoryChange, Component, field("category", &CategoryChange::category),
           op("ChangeCategory", &CategoryChange::ChangeCategory))

void CategoryChange::ChangeCategory(int shownPanel) {
  if (shownPanel < 0 || shownPanel >= static_cast<int>(category.size())) {
    Log::warning("CategoryChange on \"" + gameObject().path() + "\": no panel " + std::to_string(shownPanel) + " of " +
                 std::to_string(category.size()));
    return;
  }
  for (auto& panel : category)
    if (GameObject* p = panel.get()) p->setActive(false);
  // An empty slot passes the range check but has nothing to show, which leaves the whole set
  // hidden.
  if (GameObject* shown = category[static_cast<size_t>(shownPanel)].get()) shown->setActive(true);
}

}  // namespace bw
