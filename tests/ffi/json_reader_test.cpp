/*
 * Tests the JSON reader by reading small documents into a Point and other values through its typed
 * read calls. read_object hands its callback the index of each member name in a field list and
 * returns the set of names it saw. require then checks the required ones, and finish refuses
 * anything after the root. Every failure leaves ok() false and a message naming the problem with
 * its line and column. Other cases cover enumerations with aliases, null read only through
 * take_null, skipping very deep nesting, and numbers that must read back bit for bit.
 */
#include "ffi/json/reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace ferrolune::ffi::json {
namespace {

struct Point {
  std::uint64_t x = 0;
  std::int32_t y = 0;
  bool flag = false;
};

// Member names by index. The callback in read_point gets 0, 1 or 2, and the FieldSet bits follow
// the same order.
constexpr std::string_view kFields[] = {"x", "y", "flag"};

// Reads {"x": index (required), "y": delta, "flag": bool}.
Point read_point(Reader& reader) {
  Point point;
  const FieldSet seen = reader.read_object("point", kFields, [&](std::size_t i) {
    if (i == 0) point.x = reader.read_index("x");
    else if (i == 1) point.y = reader.read_delta("y");
    else point.flag = reader.read_bool("flag");
  });
  // 0b001 marks only x, index 0, as required, so {"y":1} fails with missing field x.
  reader.require(seen, 0b001, kFields);
  // finish refuses trailing content, such as the 2 in {"x":1} 2.
  reader.finish();
  return point;
}

TEST(JsonReader, ReadsRecordsWithMembersInAnyOrder) {
  // Members come in reverse order, with x at the top of uint64 and y at the bottom of int32, to
  // show both ranges are read whole.
  Reader reader(R"({"flag":true,"y":-2147483648,"x":18446744073709551615})");
  const Point point = read_point(reader);
  ASSERT_TRUE(reader.ok()) << reader.error();
  EXPECT_EQ(point.x, 18446744073709551615u);
  EXPECT_EQ(point.y, -2147483648);
  EXPECT_TRUE(point.flag);
}

TEST(JsonReader, RefusesWithANamedProblemAndPosition) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Columns count from 1 and point at the offending token: in {"x":1,"z":2} the quote opening "z"
  // is column 8.
  const Case cases[] = {
      {R"({"x":1,"z":2})", "unknown field `z`, expected one of `x`, `y`, `flag` at line 1 column 8"},
      {R"({"x":1,"x":2})", "duplicate field `x` at line 1 column 8"},
      {R"({"y":1})", "missing field `x` at line 1 column 7"},
      {"{\n  \"x\": -1\n}", "invalid type: integer `-1`, expected a non-negative integer for x at line 2 column 8"},
      {R"({"x":1.5})", "invalid type: floating point number, expected a non-negative integer for x at line 1 column 6"},
      {R"({"x":1,"y":2147483648})",
       "invalid value: integer `2147483648`, expected a signed 32-bit integer for y at line 1 column 12"},
      {R"({"x":1,"flag":"yes"})", "invalid type: string \"yes\", expected a boolean for flag at line 1 column 15"},
      {R"([1])", "invalid type: an array, expected an object for point at line 1 column 1"},
      {R"({"x":1} 2)", "syntax error: the document root must not be followed by other values at line 1 column 9"},
      {"", "syntax error: the document is empty at line 1 column 1"},
      {R"({"x":1,)", "syntax error: missing a name for object member at line 1 column 8"},
      // An escaped low surrogate alone would decode to bytes that are not UTF-8.
      {R"({"x":1,"\udc00":2})", "syntax error: the surrogate pair in string is invalid at line 1 column 8"},
      {R"({"x":1,"flag":"a\ude05b"})", "syntax error: the surrogate pair in string is invalid at line 1 column 15"},
      {R"({"x":1,"flag":"\ud800"})", "syntax error: the surrogate pair in string is invalid at line 1 column 16"},
  };
  for (const Case& c : cases) {
    Reader reader(c.text);
    read_point(reader);
    EXPECT_FALSE(reader.ok()) << c.text;
    EXPECT_EQ(reader.error(), c.error) << c.text;
  }
}

TEST(JsonReader, EnumerationsAcceptAliasesAndNameTheValues) {
  constexpr Spelling kSpellings[] = {{"standard", 0}, {"Standard", 0}, {"hanyu_pinyin", 4}, {"pinyin", 4}};
  Reader alias(R"("pinyin")");
  EXPECT_EQ(alias.read_enum("layout", kSpellings), 4);
  EXPECT_TRUE(alias.ok());

  Reader wrong(R"("qwerty")");
  wrong.read_enum("layout", kSpellings);
  EXPECT_EQ(wrong.error(),
            "unknown variant `qwerty` for layout, expected one of `standard`, `hanyu_pinyin` at line 1 column 1");
}

TEST(JsonReader, NullMeansAbsentOnlyWhereTheCallerAsks) {
  Reader reader(R"([null,"a"])");
  std::string seen;
  reader.read_array("list", [&](std::size_t) {
    if (!reader.take_null()) seen += reader.read_string("item");
    else seen += "-";
  });
  reader.finish();
  EXPECT_TRUE(reader.ok()) << reader.error();
  EXPECT_EQ(seen, "-a");
}

TEST(JsonReader, SkipsDeeplyNestedValuesWithoutRecursion) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  Reader reader(R"({"x":1,"junk":)" + deep + "}");
  static constexpr std::string_view kX[] = {"x"};
  // ignore_unknown lets junk through, so its hundred thousand levels of nesting must be skipped
  // without a stack frame per level.
  reader.read_object("point", kX, [&](std::size_t) { reader.read_index("x"); }, /*ignore_unknown=*/true);
  reader.finish();
  EXPECT_TRUE(reader.ok()) << reader.error();
}

// Archives carry learned scores as doubles in shortest form; reading one
// back must give the very same double, and no exponent may fault.
TEST(JsonReader, NumbersReadBackBitForBitAndExtremeExponentsAreSafe) {
  const auto read = [](const std::string& text) {
    const std::string document = "[" + text + "]";
    Reader reader(document);
    double value = 0;
    reader.read_array("list", [&](std::size_t) { value = reader.read_number("n"); });
    reader.finish();
    return std::make_pair(reader.ok(), value);
  };
  // The fixed seed keeps the 20000 samples the same on every run. Random 64-bit patterns reach
  // every exponent, and NaN and infinity are skipped because JSON has no spelling for them.
  std::mt19937_64 random(14);
  for (int i = 0; i < 20000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    char buffer[40];
    // to_chars with no format gives the shortest text that reads back to the same double.
    const std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    const auto [ok, back] = read(text);
    ASSERT_TRUE(ok) << text;
    // Bits are compared, not values, so a sign lost on zero or a one-ulp rounding would fail.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
  }
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  // Worked cases: 400 zeros then 1e300 is 1e-401 × 1e300 = 1e-101, and 1 with 300 zeros then e-300
  // is 1e300 × 1e-300 = 1. Exponents too large for any integer still underflow to 0, and values
  // past the largest double are refused.
  const Case cases[] = {
      {"2.2250738585072011e-308", true, 2.2250738585072011e-308},
      {"5e-324", true, 5e-324},
      {"1.7976931348623157e308", true, 1.7976931348623157e308},
      {"1e-99999999999999999999", true, 0.0},
      {"0." + std::string(400, '0') + "1e300", true, 1e-101},
      {"1" + std::string(300, '0') + "e-300", true, 1.0},
      {"-1e-400", true, -0.0},
      {"1.8e308", false, 0.0},
      {"0e99999999999999999999", false, 0.0},
      {"1e309", false, 0.0},
  };
  for (const Case& c : cases) {
    const auto [ok, value] = read(c.text);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
      // -0.0 == 0.0 holds, so the sign bit is checked on its own to catch -1e-400.
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }
  }
}

}  // namespace
}  // namespace ferrolune::ffi::json
