/*
 * Collects the wanted meshes first, clears old ones missing from them, then paints, so a mesh
 * marked both times is not cleared in between.
 */
#include "tools/MeshMarks.h"

#include <unordered_set>

#include "engine/render/MeshRenderer.h"

namespace bw {

void MeshMarks::show(const std::vector<Mark>& marks) {
  std::vector<Marked> wanted;
  std::unordered_set<const MeshRenderer*> seen;
  for (const Mark& m : marks) {
    if (!m.object) continue;
    for (MeshRenderer* r : m.object->getComponentsInChildren<MeshRenderer>(true))
      if (seen.insert(r).second) wanted.push_back({Ref<MeshRenderer>(r), m.color});
  }
  // An old reference that has become null is skipped.
  for (const Marked& old : marked_)
    if (MeshRenderer* r = old.renderer.get(); r && !seen.count(r)) r->highlight = Color::clear();
  for (const Marked& w : wanted) w.renderer->highlight = w.color;
  marked_ = std::move(wanted);
}

}  // namespace bw
