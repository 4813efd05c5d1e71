#include "tools/ToolMode.h"

namespace bw {

// By default a mode acts on the object it hit and keeps no first hit.
GameObject* ToolMode::aimed(const ToolGun&, const ToolHit& hit) const { return &hit.object; }

GameObject* ToolMode::pick(const ToolGun&) const { return nullptr; }

}  // namespace bw
