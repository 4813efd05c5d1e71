#pragma once
// The marks the guns put on objects they point out (what the tool gun would
// act on, the weld pick, a weld just made, what the gravity gun holds): a
// tint of every mesh under each marked object, by the meshes' `highlight`.
// A set gives each mesh it no longer marks its own look back.
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/GameObject.h"

namespace bw {

class MeshRenderer;

class MeshMarks {
 public:
  struct Mark {
    GameObject* object;  // marked with everything below it; null: nothing
    Color color;
  };
  // Marks exactly these, the first mark of a mesh winning, and unmarks every
  // mesh this set marked before and marks no more.
  void show(const std::vector<Mark>& marks);
  void clear() { show({}); }

 private:
  struct Marked {
    Ref<MeshRenderer> renderer;
    Color color;
  };
  std::vector<Marked> marked_;
};

}  // namespace bw
