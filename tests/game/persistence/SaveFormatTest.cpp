// The save file's value encodings: the float writer, the three readers and
// the decimal comma of files from decimal-comma devices.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "persistence/SaveFormat.h"

namespace bw::save {
namespace {

TEST(SaveFormat, FloatsAreWrittenInSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.5f, "1.5"},
      {-0.25f, "-0.25"},
      {0.1f, "0.1"},
      {359.99994f, "359.9999"},
      {123456.78f, "123456.8"},
      {1234567.0f, "1234567"},
      {12345678.0f, "1.234568E+07"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      // Beyond the Part's table: carries, both exponent signs, halves.
      {9999999.0f, "9999999"},
      {99999999.0f, "1E+08"},
      {-12345678.0f, "-1.234568E+07"},
      {0.00012345678f, "0.0001234568"},
      {1e-30f, "1E-30"},
      {3.4028235e38f, "3.402823E+38"},
      {12345675.0f, "1.234568E+07"},  // an exact half rounds away from zero
      {12345665.0f, "1.234567E+07"},  // not to even
      {1000000.0f, "1000000"},
      {10000000.0f, "1E+07"},
      {100.0f, "100"},
      {-7.0f, "-7"},
      {0.5f, "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFloat(c.value), c.text) << c.value;
}

// A text either reads whole, apart from blanks around it, or gives no value: a trailing letter, a
// second point, an exponent without digits or a magnitude beyond float such as 1e999 is refused,
// not cut short or turned into infinity. Commas are judged by the whole text: two of them, or one
// beside a point, are dropped, so "1,5.0" is 15, while a lone comma is the decimal point, so "1,5"
// is 1.5.
TEST(SaveFormat, FloatsReadBack) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"0", 0.0f},
      {"1.5", 1.5f},
      {"-0.25", -0.25f},
      {"+2", 2.0f},
      {"  3.25 \t", 3.25f},
      {"1e3", 1000.0f},
      {"1E-05", 0.00001f},
      {"1.234568E+07", 12345680.0f},
      {"359.9999", 359.9999f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"1,000,000", 1000000.0f},  // group separators among the digits
      {"1,000.5", 1000.5f},
      // The decimal comma: one comma and no point.
      {"1,5", 1.5f},
      {"-0,25", -0.25f},
      {"1,5E+03", 1500.0f},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"1.5.2", std::nullopt},
      {"1.5x", std::nullopt},
      {"--1", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {",5", 0.5f},
      {"1,5.0", 15.0f},  // with a point, a comma is a group separator
      {"1 5", std::nullopt},
      {"NaN", std::nullopt},
      {"Infinity", std::nullopt},
      // What from_chars alone would read, or half read.
      {"inf", std::nullopt},
      {"-nan", std::nullopt},
      {"-infinity", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"-", std::nullopt},
      {"-1.5e-3", -0.0015f},
      {"2.5E", std::nullopt},
      {"2.5e-", std::nullopt},
      {"1e+", std::nullopt},
      {"-1E+02", -100.0f},
      {"1e-+2", std::nullopt},
      {"1.5e3.5", std::nullopt},
      {" -7.25\t", -7.25f},
      {"0x10", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<float> got = parseFloat(c.text);
    // Presence is compared first and the values only when both sides have one, so a wrong refusal
    // is reported as a failure instead of dereferencing an empty optional.
    EXPECT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
}

// The float itself need not survive: 359.99994f is written as 359.9999, which reads as a
// neighbouring float. What must hold is that writing it again gives the same text, so repeated
// saves don't drift.
TEST(SaveFormat, EveryWrittenFloatReadsBackToTheSameSevenDigits) {
  // The last two values are the edges of the normal range. The largest float is written rounded
  // down, as 3.402823E+38, and so still fits when read; the smallest normal one becomes
  // 1.175494E-38, which the reader must accept although it is subnormal.
  for (float v : {0.1f, 359.99994f, -123456.78f, 12345678.0f, 0.00001f, 3.4028235e38f, 1.17549435e-38f}) {
    std::optional<float> back = parseFloat(formatFloat(v));
    ASSERT_TRUE(back) << v;
    EXPECT_EQ(formatFloat(*back), formatFloat(v));
    // Rounding to seven digits moves a value by at most 5 parts in 10 million, so a relative
    // tolerance of one in a million leaves room for the reader's own rounding.
    EXPECT_NEAR(*back, v, std::fabs(v) * 1e-6f);
  }
}

// Numbers as the game and other writers put them, with every digit count,
// point position and exponent near the edges of the one-pass reader's range:
// each must read to the float that from_chars, which rounds exactly, reads.
TEST(SaveFormat, PlainNumbersReadToTheNearestFloat) {
  // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 rng(20270103);
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns, unlike random values, spread over all exponents, subnormals included.
    // They also produce NaN and infinities, which are skipped below.
    uint32_t bits = rng();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    texts.push_back(formatFloat(v));
    char buf[64];
    // Besides the seven-digit form, each float is tried in its shortest exact form and in fixed
    // notation. Fixed notation of tiny values runs to about 50 characters, so the buffer can't be
    // much smaller. to_chars adds no terminator, hence the string is built from a pointer range.
    texts.emplace_back(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    texts.emplace_back(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
  }
  // Twenty-one digits are more than a 64-bit integer can hold, so long inputs go past what a
  // reader could gather in one.
  std::uniform_int_distribution<int> digitCount(1, 21), digit(0, 9), exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    std::string t = rng() % 2 ? "-" : "";
    const int n = digitCount(rng);
    // The point may fall before the first digit, as in ".123"; when it equals n the loop never
    // reaches it and the number has no point.
    const int point = static_cast<int>(rng() % static_cast<uint32_t>(n + 1));
    for (int d = 0; d < n; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + digit(rng));
    }
    if (rng() % 2) t += (rng() % 2 ? "E" : "e") + std::to_string(exponent(rng));
    texts.push_back(t);
  }
  // Exactly halfway between two floats, and either side of it.
  texts.insert(texts.end(), {"16777217", "16777216.99999999", "16777217.00000001", "9007199254740993e-22",
                             "1e22", "1e-22", "1e23", "123e-23", "0.000", "-0"});
  for (const std::string& t : texts) {
    float expected = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), expected);
    // Texts that from_chars finds out of range or doesn't consume to the end give no reference
    // value, so they are left out of the comparison.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) continue;
    std::optional<float> got = parseFloat(t);
    ASSERT_TRUE(got) << t;
    // Bytes are compared because == treats 0 and -0 as equal, and "-0" must keep its sign when
    // read.
    EXPECT_EQ(std::memcmp(&*got, &expected, sizeof expected), 0) << t << ": " << *got << " against " << expected;
  }
}

// Both ends of the int range must read and the next number past each must be refused, not wrapped.
// Unlike parseFloat, this reader takes no group separators, points or exponents: "1,000" and "2.0"
// have no value.
TEST(SaveFormat, IntsRead) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"0", 0},           {"7", 7},           {"-3", -3},
      {"+4", 4},          {" 12 ", 12},       {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"2147483648", std::nullopt},           {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"2.0", std::nullopt},                  {"1,000", std::nullopt},
      {"1e3", std::nullopt},                  {"", std::nullopt},
      {"-", std::nullopt},                    {"1 2", std::nullopt},
      {"0x1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseInt(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(formatInt(-42), "-42");
}

// Letter case and surrounding blanks, a line break included, don't matter, but the word must match
// whole. 1 and 0 are not booleans here.
TEST(SaveFormat, BoolsRead) {
  struct Case {
    const char* text;
    std::optional<bool> value;
  };
  const Case cases[] = {
      {"True", true},   {"TRUE", true},        {"true", true},          {"  True \n", true},
      {"False", false}, {"fAlSe", false},      {"1", std::nullopt},     {"0", std::nullopt},
      {"yes", std::nullopt}, {"", std::nullopt}, {"Truee", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseBool(c.text), c.value) << '"' << c.text << '"';
  EXPECT_STREQ(formatBool(true), "True");
  EXPECT_STREQ(formatBool(false), "False");
}

// These readers fold a missing attribute, unreadable text and a null node into zero or false, so a
// caller who must tell those from a stored zero can't use them.
TEST(SaveFormat, AttributeReadersGiveZeroOrFalseOnAnyFailure) {
  pugi::xml_document doc;
  pugi::xml_node n = doc.append_child("Block");
  attribute("Px", n, 1.5f);
  attribute("Button", n, 3);
  attribute("Kinematic", n, true);
  // Set through pugixml directly, because the attribute helper would encode a typed value and
  // could not plant unreadable text.
  n.append_attribute("Bad").set_value("x");
  EXPECT_EQ(GetFloat(n, "Px"), 1.5f);
  EXPECT_EQ(GetInt(n, "Button"), 3);
  EXPECT_TRUE(GetBool(n, "Kinematic"));
  EXPECT_EQ(GetFloat(n, "Bad"), 0.0f);
  EXPECT_EQ(GetInt(n, "Bad"), 0);
  EXPECT_FALSE(GetBool(n, "Bad"));
  EXPECT_EQ(GetFloat(n, "Missing"), 0.0f);
  EXPECT_EQ(GetInt(n, "Missing"), 0);
  EXPECT_FALSE(GetBool(n, "Missing"));
  EXPECT_EQ(GetFloat(pugi::xml_node(), "Px"), 0.0f) << "a null node";
}

// Under a decimal-comma locale the file still gets points and reads the same.
TEST(SaveFormat, TheLocaleChangesNothing) {
  const char* before = std::setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the string it returned.
  std::string saved = before ? before : "C";
  const char* comma = nullptr;
  // setlocale returns null for a locale that isn't installed, so the first available name wins.
  // C.UTF-8, the last resort, uses a decimal point.
  for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"})
    if ((comma = std::setlocale(LC_ALL, name))) break;
  EXPECT_EQ(formatFloat(1.5f), "1.5");
  EXPECT_EQ(formatFloat(1234567.0f), "1234567");
  EXPECT_EQ(parseFloat("1.5"), 1.5f);
  EXPECT_EQ(parseFloat("1,5"), 1.5f);
  pugi::xml_document doc;
  attribute("Px", doc.append_child("A"), 0.25f);
  EXPECT_EQ(documentText(doc), "<A Px=\"0.25\" />\n");
  // The locale belongs to the whole process, so it is put back for the tests that follow. The
  // checks above are EXPECT, not ASSERT, so a failure still reaches this line.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(SaveFormat, TheDocumentHasTheFilesPhysicalForm) {
  pugi::xml_document doc;
  pugi::xml_node map = doc.append_child("Sandbox");
  pugi::xml_node box = map.append_child("Block_1x1");
  attribute("Px", box, 1.0f);
  attribute("Gravity", box, true);
  pugi::xml_node member = box.append_child("Thruster");
  attribute("Push_B", member, 3);
  map.append_child("Crate_Wood");
  // The exact text is pinned: no XML declaration, two spaces per level, attributes in the order
  // they were added, a space before the closing slash of an empty element and a final line break.
  EXPECT_EQ(documentText(doc),
            "<Sandbox>\n"
            "  <Block_1x1 Px=\"1\" Gravity=\"True\">\n"
            "    <Thruster Push_B=\"3\" />\n"
            "  </Block_1x1>\n"
            "  <Crate_Wood />\n"
            "</Sandbox>\n");
  pugi::xml_document empty;
  empty.append_child("Town");
  EXPECT_EQ(documentText(empty), "<Town />\n") << "a map with nothing to save";
}

// Whatever the order of an element's attributes, the reader finds what the
// single-attribute readers find: the first attribute of each name.
TEST(SaveFormat, TheAttributeReaderFindsWhatTheNamedReadersFindInAnyOrder) {
  const char* elements[] = {
      R"(<B Px="1" Py="2" Pz="3" Mass="50" Gravity="True" Kinematic="False" Button="4" />)",  // as written
      R"(<B Mass="50" Pz="3" Kinematic="False" Px="1" Button="4" Gravity="True" Py="2" />)",  // by hand
      R"(<B Px="1" Pz="3" Mass="50" Kinematic="False" />)",                                   // some missing
      R"(<B Px="1" Px="9" Py="2" Py="8" Pz="3" Mass="50" Mass="7" Gravity="True" />)",        // names twice
      R"(<B Py="2" Px="1" Py="8" Pz="3" Gravity="True" Gravity="False" Button="x" />)",
      R"(<B />)",
  };
  for (const char* text : elements) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text)) << text;
    pugi::xml_node node = doc.first_child();
    // One reader serves all the calls below, in a fixed order of names, so anything it remembers
    // between calls is tried against attributes that are shuffled, absent or repeated.
    AttributeReader in(node);
    const Vec3 p = in.getVec3('P');
    EXPECT_EQ(p.x, GetVec3(node, 'P').x) << text;
    EXPECT_EQ(p.y, GetVec3(node, 'P').y) << text;
    EXPECT_EQ(p.z, GetVec3(node, 'P').z) << text;
    EXPECT_EQ(in.getFloat("Mass"), GetFloat(node, "Mass")) << text;
    EXPECT_EQ(in.getBool("Gravity"), GetBool(node, "Gravity")) << text;
    EXPECT_EQ(in.getBool("Kinematic"), GetBool(node, "Kinematic")) << text;
    EXPECT_EQ(in.getInt("Button"), GetInt(node, "Button")) << text;
  }
  // The loop only shows that both kinds of reader agree; they could agree on the wrong duplicate.
  // This pins the value itself: 1, not 9.
  pugi::xml_document doc;
  doc.load_string(R"(<B Px="1" Px="9" Py="2" />)");
  AttributeReader in(doc.first_child());
  EXPECT_EQ(in.getVec3('P').x, 1.0f) << "the first of a name twice";
}

}  // namespace
}  // namespace bw::save
