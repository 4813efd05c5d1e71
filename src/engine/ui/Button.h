#pragma once
// Button lives with its base, Selectable.
#include "engine/ui/Selectable.h"
