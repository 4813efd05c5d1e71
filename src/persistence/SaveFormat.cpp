#include "persistence/SaveFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace bw::save {

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the game writes it ("-12.5", "1.234568E+07"), read in one
// pass; false for any other text, which the general reader takes. A save
// holds a hundred thousand of them. With at most 19 digits below 2^53 and a
// power of ten that a double holds exactly, one product or quotient rounds
// to the nearest double, and that double rounds to the nearest float: a
// double carries more than twice a float's bits, so rounding twice never
// differs from rounding once. `atEnd(p)` tells the end of the text: a
// length, or the NUL that ends an attribute's value, which spares measuring
// the value first.
template <class AtEnd>
bool readPlainNumber(const char* p, AtEnd atEnd, float& out) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = !atEnd(p) && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  bool anyDigit = false;
  auto addDigit = [&](char c) {
    anyDigit = true;
    if (mantissa == 0 && c == '0') return true;  // a leading zero
    if (digits == 19) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    ++digits;
    return true;
  };
  for (; !atEnd(p) && isDigit(*p); ++p)
    if (!addDigit(*p)) return false;
  if (!atEnd(p) && *p == '.')
    for (++p; !atEnd(p) && isDigit(*p); ++p) {
      if (!addDigit(*p)) return false;
      --scale;
    }
  if (!anyDigit) return false;
  if (!atEnd(p) && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negativeExponent = !atEnd(p) && *p == '-';
    if (!atEnd(p) && (*p == '-' || *p == '+')) ++p;
    if (atEnd(p)) return false;
    int exponent = 0;
    for (; !atEnd(p) && isDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000);
    scale += negativeExponent ? -exponent : exponent;
  }
  if (!atEnd(p)) return false;
  if (mantissa == 0) {
    out = negative ? -0.0f : 0.0f;
    return true;
  }
  if (mantissa > (uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
  double value = static_cast<double>(mantissa);
  value = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
  out = static_cast<float>(negative ? -value : value);
  return true;
}

// The attribute names of a vector: `prefix` + "x", "y" and "z".
struct AxisNames {
  explicit AxisNames(char prefix) : x{prefix, 'x', 0}, y{prefix, 'y', 0}, z{prefix, 'z', 0} {}
  char x[3], y[3], z[3];
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string formatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // Negative zero compares equal to zero too, so it loses its sign here.
  if (value == 0) return "0";
  // The exact decimal digits of the value (a float converts to double
  // exactly), so that the rounding below sees the true eighth digit.
  char buf[200];
  // A float has at most 112 significant decimal digits, so 120 places after the point show it
  // exactly. The text stays under 130 characters, well within the buffer, and digits[7] below
  // exists for every value.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(value)),
                           std::chars_format::scientific, 120);
  const char* e = std::find(static_cast<const char*>(buf), static_cast<const char*>(res.ptr), 'e');
  std::string digits(1, buf[0]);
  digits.append(static_cast<const char*>(buf) + 2, e);
  int exponent = 0;
  // from_chars takes a minus but no plus, so a plus after the 'e' is stepped over.
  std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exponent);

  std::string sig = digits.substr(0, 7);
  // The digits are those of the absolute value, so rounding up moves away from zero for both
  // signs. 16777216 has the digits 1677721 and then 6, which gives 1677722 and the text
  // "1.677722E+07".
  if (digits[7] >= '5') {  // halves away from zero
    int i = 6;
    while (i >= 0 && sig[i] == '9') sig[i--] = '0';
    // All seven digits were nines, so the carry moves into the exponent: 99999997952 becomes
    // 1000000 with exponent 11 and is written "1E+11".
    if (i < 0) {
      sig = "1000000";
      ++exponent;
    } else {
      ++sig[i];
    }
  }
  while (sig.size() > 1 && sig.back() == '0') sig.pop_back();

  std::string out = value < 0 ? "-" : "";
  if (exponent > -5 && exponent < 7) {
    std::string whole, fraction;
    if (exponent >= 0) {
      const size_t n = static_cast<size_t>(exponent) + 1;
      whole = sig.substr(0, std::min(n, sig.size()));
      // Puts back the zeros trimmed from sig: 1500 has sig "15" and exponent 3, so whole grows to
      // four characters.
      whole.resize(n, '0');
      if (sig.size() > n) fraction = sig.substr(n);
    } else {
      whole = "0";
      // For 0.00012 the exponent is -4, which puts three zeros before "12".
      fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + sig;
    }
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
  } else {
    out += sig[0];
    if (sig.size() > 1) out += "." + sig.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  }
  return out;
}

std::string formatInt(int value) { return std::to_string(value); }

const char* formatBool(bool value) { return value ? "True" : "False"; }

std::optional<float> parseFloat(std::string_view text) {
  float plain = 0;
  const char* const end = text.data() + text.size();
  if (readPlainNumber(text.data(), [end](const char* p) { return p == end; }, plain)) return plain;
  std::string_view s = trim(text);
  // A file from a decimal-comma device: one comma and no point.
  const bool commaIsDecimal = s.find('.') == std::string_view::npos && std::count(s.begin(), s.end(), ',') == 1;
  // The number as from_chars reads it: no '+' before it, no group
  // separators, a point. It is never longer than the text; a save holds a
  // hundred thousand of them, so short ones are put together on the stack.
  char onStack[32];
  std::string onHeap;
  char* clean = onStack;
  if (s.size() > sizeof onStack) {
    onHeap.resize(s.size());
    clean = onHeap.data();
  }
  size_t n = 0;
  auto put = [&](char c) { clean[n++] = c; };
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') put('-');
    ++i;
  }
  bool anyDigit = false;
  // The whole part; group separators (commas) may stand after a digit.
  while (i < s.size()) {
    if (isDigit(s[i])) {
      put(s[i]);
      anyDigit = true;
    } else if (s[i] == ',' && !commaIsDecimal && anyDigit) {
      // a group separator: dropped
    } else {
      break;
    }
    ++i;
  }
  if (i < s.size() && (s[i] == '.' || (commaIsDecimal && s[i] == ','))) {
    put('.');
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      put(s[i++]);
      anyDigit = true;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    put('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      if (s[i] == '-') put('-');
      ++i;
    }
    bool expDigit = false;
    while (i < s.size() && isDigit(s[i])) {
      put(s[i++]);
      expDigit = true;
    }
    if (!expDigit) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  float value = 0;
  auto res = std::from_chars(clean, clean + n, value, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != clean + n) return std::nullopt;
  return value;
}

std::optional<int> parseInt(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int64_t magnitude = 0;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    // One above INT32_MAX passes because "-2147483648" needs it; without the minus the check below
    // refuses it.
    if (magnitude > int64_t(INT32_MAX) + 1) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<bool> parseBool(std::string_view text) {
  std::string_view s = trim(text);
  auto equalsIgnoringCase = [](std::string_view a, std::string_view b) {
    // ASCII only, whatever the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
  };
  if (equalsIgnoringCase(s, "true")) return true;
  if (equalsIgnoringCase(s, "false")) return false;
  return std::nullopt;
}

void attribute(const char* name, pugi::xml_node node, float value) {
  node.append_attribute(name).set_value(formatFloat(value).c_str());
}
void attribute(const char* name, pugi::xml_node node, int value) {
  node.append_attribute(name).set_value(formatInt(value).c_str());
}
void attribute(const char* name, pugi::xml_node node, bool value) {
  node.append_attribute(name).set_value(formatBool(value));
}
void attributes(char prefix, pugi::xml_node node, Vec3 value) {
  const AxisNames n(prefix);
  attribute(n.x, node, value.x);
  attribute(n.y, node, value.y);
  attribute(n.z, node, value.z);
}

namespace {
float floatOf(pugi::xml_attribute a) {
  if (!a) return 0.0f;
  float plain = 0;
  if (readPlainNumber(a.value(), [](const char* p) { return *p == 0; }, plain)) return plain;
  return parseFloat(a.value()).value_or(0.0f);
}
int intOf(pugi::xml_attribute a) { return a ? parseInt(a.value()).value_or(0) : 0; }
bool boolOf(pugi::xml_attribute a) {
  if (!a) return false;
  // As the game writes them, then any other spelling.
  const char* v = a.value();
  if (std::strcmp(v, "True") == 0) return true;
  if (std::strcmp(v, "False") == 0) return false;
  return parseBool(v).value_or(false);
}
}  // namespace

float GetFloat(pugi::xml_node node, const char* name) { return floatOf(node.attribute(name)); }
Vec3 GetVec3(pugi::xml_node node, char prefix) {
  const AxisNames n(prefix);
  return {GetFloat(node, n.x), GetFloat(node, n.y), GetFloat(node, n.z)};
}
int GetInt(pugi::xml_node node, const char* name) { return intOf(node.attribute(name)); }
bool GetBool(pugi::xml_node node, const char* name) { return boolOf(node.attribute(name)); }

namespace {
// Attribute names are two to nine letters: cheaper compared here than by a
// library call.
bool sameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace

pugi::xml_attribute AttributeReader::find(const char* name) {
  if (inOrder_ && next_ && sameName(next_.name(), name)) {
    // Every attribute before it has been found under an earlier name, so
    // this is the first of its name.
    pugi::xml_attribute found = next_;
    next_ = next_.next_attribute();
    return found;
  }
  inOrder_ = false;
  return node_.attribute(name);
}
float AttributeReader::getFloat(const char* name) { return floatOf(find(name)); }
int AttributeReader::getInt(const char* name) { return intOf(find(name)); }
bool AttributeReader::getBool(const char* name) { return boolOf(find(name)); }
Vec3 AttributeReader::getVec3(char prefix) {
  const AxisNames n(prefix);
  const float vx = getFloat(n.x), vy = getFloat(n.y), vz = getFloat(n.z);
  return {vx, vy, vz};
}

std::string documentText(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

}  // namespace bw::save
