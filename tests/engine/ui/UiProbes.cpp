/*
 * Registers the test probes and names UiProbe's methods for calls from scene data.
 */
#include "UiFixture.h"

namespace bw::test {

BW_REFLECT(UiProbe, Component, op("Hit", &UiProbe::Hit), op("TakeInt", &UiProbe::TakeInt),
           op("TakeFloat", &UiProbe::TakeFloat), op("TakeString", &UiProbe::TakeString))
BW_REFLECT(StickProbe, Component)

}  // namespace bw::test
