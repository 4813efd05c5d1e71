/*
 * Keeps two lists, one of canvases and one of shortcuts, through shared templates. Each component
 * stores its own slot in uiWorldIndex_, so leaving needs no search, and each change to a list must
 * keep those slots in step. Joining only appends and marks the list unsorted; sorting waits until
 * the list is asked for.
 */
#include "engine/ui/UiWorld.h"

#include <algorithm>
#include <utility>

#include "engine/ui/Canvas.h"
#include "engine/ui/Shortcut.h"

namespace bw {

namespace {

// Sorts like a depth-first walk: each level's sibling index, then 0 for the
// object itself before its children, then the component's index on it.
std::vector<int> hierarchyKey(const Component& c) {
  // Sibling indices go in plus one, so a first child cannot tie with the 0 that ends its parent's
  // own path: component 1 on the first child of root 2 gets {3, 1, 0, 1}, after the root's {3, 0,
  // k}.
  std::vector<int> key;
  for (const GameObject* o = &c.gameObject(); o; o = o->transform().parent())
    key.push_back(o->transform().siblingIndex() + 1);
  std::reverse(key.begin(), key.end());
  key.push_back(0);
  key.push_back(c.gameObject().componentIndex(&c));
  return key;
}

}  // namespace

template <class T>
void UiWorld::addTo(Members<T>& m, T& item) {
  // Already listed; a second add changes nothing.
  if (item.uiWorldIndex_ >= 0) return;
  item.uiWorldIndex_ = static_cast<int>(m.list.size());
  m.list.push_back(&item);
  m.ordered = false;
}

template <class T>
void UiWorld::removeFrom(Members<T>& m, T& item) {
  const int i = item.uiWorldIndex_;
  // A component that never joined or has already left is ignored.
  if (i < 0 || i >= static_cast<int>(m.list.size()) || m.list[static_cast<size_t>(i)] != &item) return;
  // Ordered removal: the rest stays sorted.
  m.list.erase(m.list.begin() + i);
  // Those behind the gap moved down one; a stale slot would fail the check above at their own
  // removal.
  for (size_t k = static_cast<size_t>(i); k < m.list.size(); ++k) m.list[k]->uiWorldIndex_ = static_cast<int>(k);
  item.uiWorldIndex_ = -1;
}

template <class T>
const std::vector<T*>& UiWorld::inOrder(Members<T>& m) {
  if (m.ordered && m.orderedAt == scene_.hierarchyVersion()) return m.list;
  std::vector<std::pair<std::vector<int>, T*>> keyed;
  keyed.reserve(m.list.size());
  for (T* item : m.list) keyed.emplace_back(hierarchyKey(*item), item);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t k = 0; k < keyed.size(); ++k) {
    m.list[k] = keyed[k].second;
    m.list[k]->uiWorldIndex_ = static_cast<int>(k);
  }
  m.ordered = true;
  m.orderedAt = scene_.hierarchyVersion();
  return m.list;
}

void UiWorld::add(Canvas& c) { addTo(canvases_, c); }
void UiWorld::remove(Canvas& c) { removeFrom(canvases_, c); }
void UiWorld::add(Shortcut& s) { addTo(shortcuts_, s); }
void UiWorld::remove(Shortcut& s) { removeFrom(shortcuts_, s); }
const std::vector<Canvas*>& UiWorld::canvases() { return inOrder(canvases_); }
const std::vector<Shortcut*>& UiWorld::shortcuts() { return inOrder(shortcuts_); }

}  // namespace bw
