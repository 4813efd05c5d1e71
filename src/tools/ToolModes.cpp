/*
 * Keeps one list of modes, filled from the included list on first use and shared by lookups,
 * additions and removals. find() lends the list's own object to name a mode, while make() runs the
 * stored maker for a fresh one that the caller owns. An unknown number gives null from both.
 */
#include "tools/ToolModes.h"

#include <algorithm>
#include <string>

#include "engine/log/Log.h"

namespace bw {

// The makers, each defined in its mode's own file.
#define TOOL_MODE(number, Type) std::unique_ptr<ToolMode> make##Type();
#include "tools/modes/ToolModeList.inc"
#undef TOOL_MODE

namespace {

// Two lines of the list with one number would make saves and bindings
// ambiguous: that fails the build.
constexpr int kListedNumbers[] = {
#define TOOL_MODE(number, Type) number,
#include "tools/modes/ToolModeList.inc"
#undef TOOL_MODE
};

constexpr bool numbersDiffer() {
  for (const int a : kListedNumbers) {
    // Each number meets itself once, so 1 is right; a number listed twice counts 2 and fails.
    int seen = 0;
    for (const int b : kListedNumbers) seen += a == b ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(numbersDiffer(), "two tool modes share a number");

// Adding or removing may move the entries, so a pointer from entryOf() is for immediate use only.
std::vector<ToolModes::Entry>& entries() {
  static std::vector<ToolModes::Entry> list = [] {
    std::vector<ToolModes::Entry> modes;
#define TOOL_MODE(number, Type) modes.push_back({number, &make##Type, make##Type()});
#include "tools/modes/ToolModeList.inc"
#undef TOOL_MODE
    return modes;
  }();
  return list;
}

const ToolModes::Entry* entryOf(int number) {
  for (const ToolModes::Entry& e : entries())
    if (e.number == number) return &e;
  return nullptr;
}

}  // namespace

const std::vector<ToolModes::Entry>& ToolModes::all() { return entries(); }

const ToolMode* ToolModes::find(int number) {
  const Entry* e = entryOf(number);
  return e ? e->named.get() : nullptr;
}

std::unique_ptr<ToolMode> ToolModes::make(int number) {
  const Entry* e = entryOf(number);
  return e ? e->make() : nullptr;
}

bool ToolModes::add(int number, Make make) {
  if (!make) {
    Log::warning("tool modes: mode " + std::to_string(number) + " comes without a maker; not added");
    return false;
  }
  if (entryOf(number)) {
    Log::warning("tool modes: the number " + std::to_string(number) + " is taken by \"" + find(number)->caption() +
                 "\"; the new mode is not added");
    return false;
  }
  entries().push_back({number, make, make()});
  return true;
}

void ToolModes::remove(int number) {
  // Destroys the list's own object too, so pointers from find() to this mode end here; objects
  // made for guns are not touched.
  std::erase_if(entries(), [number](const Entry& e) { return e.number == number; });
}

}  // namespace bw
