#pragma once
// Everything of the engine's vector and rotation mathematics.
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Scalar.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
