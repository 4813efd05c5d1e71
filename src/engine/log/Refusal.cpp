/*
 * Builds the text that names a refused non-finite value and sends it to the log as one warning,
 * leaving out the subject or kept part when empty.
 */
#include "engine/log/Refusal.h"

#include "engine/log/Log.h"

namespace bw {

std::string refusalSubject(std::string_view type, std::string_view objectName) {
  std::string s(type);
  s += " on \"";
  s += objectName;
  s += '"';
  return s;
}

void logNonFinite(std::string_view subject, std::string_view what, std::string_view kept) {
  std::string line(subject);
  if (!line.empty()) line += ": ";
  line += "non-finite ";
  line += what;
  line += " refused";
  if (!kept.empty()) {
    line += "; ";
    line += kept;
  }
  Log::warning(line);
}

}  // namespace bw
