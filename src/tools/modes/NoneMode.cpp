// No tool: the gun in hand does nothing until a mode is chosen.
#include <memory>

#include "tools/ToolGun.h"
#include "tools/ToolMode.h"

namespace bw {
namespace {

class NoneMode : public ToolMode {
 public:
  std::string caption() const override { return "无"; }
  std::string hint(const ToolGun&) const override { return "No tool: choose one in the tool menu"; }
  ToolTargets targets(const ToolGun&) const override { return kNoTargets; }
  // Asks for no hit, so the gun never hands it one.
  void hit(ToolGun&, const ToolHit&) override {}
};

}  // namespace

std::unique_ptr<ToolMode> makeNoneMode() { return std::make_unique<NoneMode>(); }

}  // namespace bw
