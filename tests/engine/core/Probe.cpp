/*
 * Registers Probe for reflection, so that scene JSON can set its fields by name.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"

namespace bw::test {

BW_REFLECT(Probe, Component, field("label", &Probe::label), field("target", &Probe::target),
           field("buddy", &Probe::buddy), field("hits", &Probe::hits), op("Hit", &Probe::Hit),
           op("HitBy", &Probe::HitBy))

}  // namespace bw::test
