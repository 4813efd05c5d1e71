#pragma once
// The engine's one way of refusing a number that is not finite (NaN or an
// infinity): the value is dropped, the old one kept, and one warning names
// who refused what, e.g. `Rigidbody on "Crate": non-finite velocity refused`.
#include <cmath>
#include <string>
#include <string_view>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace bw {

inline bool isFiniteValue(float v) { return std::isfinite(v); }
inline bool isFiniteValue(const Vec3& v) { return v.isFinite(); }
inline bool isFiniteValue(const Quat& q) { return q.isFinite(); }

template <class... Values>
bool allFinite(const Values&... values) {
  return (isFiniteValue(values) && ...);
}

// `Type on "name"`: who refuses, for a component on a named object.
std::string refusalSubject(std::string_view type, std::string_view objectName);

// Logs `subject: non-finite what refused[; kept]` (no subject: `non-finite
// what refused`).
void logNonFinite(std::string_view subject, std::string_view what, std::string_view kept = {});

// True, with the log line, when any of `values` is not finite.
template <class... Values>
bool refuseNonFinite(std::string_view subject, std::string_view what, const Values&... values) {
  if (allFinite(values...)) return false;
  logNonFinite(subject, what);
  return true;
}

// The same for a component of type `type` on the object `objectName`; the
// subject is only spelt out for the log line, so that setters called for
// every cloned object pay nothing for finite values.
template <class... Values>
bool refuseNonFiniteOn(std::string_view type, std::string_view objectName, std::string_view what,
                       const Values&... values) {
  if (allFinite(values...)) return false;
  logNonFinite(refusalSubject(type, objectName), what);
  return true;
}

}  // namespace bw
