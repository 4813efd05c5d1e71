#pragma once
// The save file's value encodings and its physical form.
//
// Numbers are written the same way on every device: a point as the decimal
// separator, no group separators, whatever the locale. Readers take a point
// as the decimal separator and, for files written by decimal-comma devices,
// a single comma in a text that has no point too. Readers never fail: a
// missing attribute or a text that does not read gives 0 (or false).
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "engine/math/Vec3.h"

namespace bw::save {

// General notation rounded to 7 significant digits, halves away from zero:
// fixed for decimal exponents -5 < e < 7, else "d.dddE+XX".
std::string formatFloat(float value);
std::string formatInt(int value);
const char* formatBool(bool value);

// The text read as a value; nullopt when it does not read.
std::optional<float> parseFloat(std::string_view text);
std::optional<int> parseInt(std::string_view text);
std::optional<bool> parseBool(std::string_view text);

// A new attribute of `node` with the value's encoding.
void attribute(const char* name, pugi::xml_node node, float value);
void attribute(const char* name, pugi::xml_node node, int value);
void attribute(const char* name, pugi::xml_node node, bool value);
// Three attributes `prefix` + "x", "y", "z" (e.g. Px, Py, Pz), in that order.
void attributes(char prefix, pugi::xml_node node, Vec3 value);

// The named attribute of `node`; 0 or false when it is missing or does not read.
float GetFloat(pugi::xml_node node, const char* name);
int GetInt(pugi::xml_node node, const char* name);
bool GetBool(pugi::xml_node node, const char* name);
// The vector of the three attributes `prefix` + "x", "y", "z".
Vec3 GetVec3(pugi::xml_node node, char prefix);

// The same readers for one element whose attributes are asked for in the
// order the game writes them, each name once. A root of a large build has a
// dozen attributes and ten thousand siblings: while the names come in that
// order each is the attribute after the last one found, instead of a walk
// along all of them. Once a name is not where expected (a file written by
// hand, an older layout), every look is a full one, which finds the first
// attribute of that name as GetFloat and the others do.
class AttributeReader {
 public:
  explicit AttributeReader(pugi::xml_node node) : node_(node), next_(node.first_attribute()) {}
  pugi::xml_attribute find(const char* name);
  float getFloat(const char* name);
  int getInt(const char* name);
  bool getBool(const char* name);
  Vec3 getVec3(char prefix);

 private:
  pugi::xml_node node_;
  pugi::xml_attribute next_;
  bool inOrder_ = true;
};

// The document as the file holds it: UTF-8 without byte-order mark or
// declaration, one element a line, two spaces of indent a level,
// empty-element tags for elements without children.
std::string documentText(const pugi::xml_document& doc);

}  // namespace bw::save
