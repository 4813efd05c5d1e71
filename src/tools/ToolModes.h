#pragma once
// The list of the tool gun's modes: each under the number that saves,
// settings and key bindings know it by, in the order of the tool menu's
// buttons. The game's own modes are the lines of tools/modes/ToolModeList.inc;
// adding one is a new file in tools/modes and a line there.
//
// Each tool gun makes its own object of each mode it is put in (make); the
// list keeps one more of each (find) to name the mode where no gun is at hand:
// the menu's buttons, the caption panel.
#include <memory>
#include <vector>

#include "tools/ToolMode.h"

namespace bw {

class ToolModes {
 public:
  using Make = std::unique_ptr<ToolMode> (*)();

  struct Entry {
    int number;
    Make make;
    std::unique_ptr<ToolMode> named;  // names the mode; never shot with
  };

  // Every mode, in the tool menu's order.
  static const std::vector<Entry>& all();
  // The mode with `number`, to name it; null for a number no mode has.
  static const ToolMode* find(int number);
  // A new object of the mode with `number` for a gun; null for a number no mode has.
  static std::unique_ptr<ToolMode> make(int number);

  // Adds a mode after the others; a number already given is refused
  // (logged, false). The game's modes are in the list from the start.
  static bool add(int number, Make make);
  template <class M>
  static bool add(int number) {
    return add(number, []() -> std::unique_ptr<ToolMode> { return std::make_unique<M>(); });
  }
  // Takes the mode with `number` out of the list (a test's own mode, at the
  // test's end). Guns stop using it at once.
  static void remove(int number);
};

}  // namespace bw
