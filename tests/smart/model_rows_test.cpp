#include "smart/model_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/model_database.h"
#include "support/opened_model.h"

namespace ferrolune::smart {
namespace {

using Model = test::OpenedModel;

std::vector<std::string> currents(const UnigramRows& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.current);
  return out;
}

// Keys as a lattice forms them: prefix chains of two-byte keys, with the
// markers "!" and "$" at either end, and a few odd ones.
std::vector<std::string> lattice_like_keys(std::mt19937& random, std::size_t count) {
  static constexpr std::string_view kSyllables[] = {"AA", "AB", "BA", "BB", "0~", "~}", "a0", "中"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kSyllables) - 1);
  std::uniform_int_distribution<int> length(0, 4);
  std::uniform_int_distribution<int> marker(0, 3);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i) {
    std::string key;
    const int m = marker(random);
    if (m == 1) key += '!';
    for (int n = length(random); n > 0; --n) key += kSyllables[pick(random)];
    if (m == 2) key += '$';
    if (m == 3 && !key.empty()) key.pop_back();
    keys.push_back(key);
  }
  return keys;
}

// Every key, asked in any order, gets exactly the rows that a plain query
// gets; only the number of queries differs.
TEST(ModelRows, KeysInsideKnownGapsGetTheSameRowsWithFewerQueries) {
  Model m(
      "INSERT INTO unigrams VALUES ('AA', 'a', -1, 0), ('AAAB', 'ab', -2, 0), ('AAABBA', 'aba', -3, 0),"
      " ('BB', 'b', -1, 0), ('BB$', 'end', -1, 0), ('!AA', 'start', -1, 0), ('~}', 'z', -1, 0),"
      " ('', 'empty', -1, 0), ('a0', 'x', -1, 0), ('AA', 'a2', -1.5, 0), ('中AA', 'z', -1, 0),"
      " ('AA中', 'y', -1, 0);"
      "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('AA', 'a'), ('0~', 'o'), ('BB', 'b');"
      "INSERT INTO bigrams VALUES ('AA BB', 'a', 'b', -1), ('AA BB$', 'a', 'end', -1);");
  std::mt19937 random(16);
  const auto keys = lattice_like_keys(random, 3000);
  ModelRows gapped;
  ModelRows plain(false);
  for (const auto& key : keys) {
    auto got = gapped.unigrams(m.get(), key);
    auto want = plain.unigrams(m.get(), key);
    ASSERT_TRUE(got && want) << key;
    EXPECT_EQ(currents(**got), currents(**want)) << key;
    auto got_values = gapped.dictionary_values(m.get(), key);
    auto want_values = plain.dictionary_values(m.get(), key);
    ASSERT_TRUE(got_values && want_values) << key;
    EXPECT_EQ(**got_values, **want_values) << key;
    const std::string pair = "AA " + key;
    auto got_pairs = gapped.bigrams(m.get(), pair);
    auto want_pairs = plain.bigrams(m.get(), pair);
    ASSERT_TRUE(got_pairs && want_pairs) << pair;
    EXPECT_EQ(got_pairs.value()->size(), want_pairs.value()->size()) << pair;
  }
  EXPECT_GT(gapped.gap_lookups(), 0u);
  EXPECT_LT(gapped.queries() + gapped.gap_lookups(), plain.queries() / 2);
}

TEST(ModelRows, ColumnsThatDoNotCompareAsBytesAreAlwaysQueried) {
  Model m("INSERT INTO unigrams VALUES ('aa', 'x', -1, 0);",
          "CREATE TABLE unigrams (qstring TEXT COLLATE NOCASE, current TEXT, probability REAL, backoff REAL);"
          "CREATE TABLE bigrams (qstring, previous TEXT, current TEXT, probability REAL);"
          "CREATE TABLE \"Mandarin-bpmf-cin\" (key TEXT, value TEXT);"
          "CREATE TABLE \"Generic-cj-cin\" (key TEXT, value TEXT);"
          "CREATE TABLE \"Generic-simplex-cin\" (key TEXT, value TEXT);");
  ModelRows rows;
  for (const char* key : {"a", "AA", "aa", "AAB", "b"}) {
    auto got = rows.unigrams(m.get(), key);
    ASSERT_TRUE(got);
    EXPECT_EQ(currents(**got).size(), std::string_view(key).size() == 2 ? 1u : 0u) << key;
    ASSERT_TRUE(rows.bigrams(m.get(), key));
  }
  EXPECT_EQ(rows.gap_lookups(), 0u);
  EXPECT_EQ(rows.queries(), 10u);
}

TEST(ModelRows, AKeyWithNulIsRefusedEvenInsideAGap) {
  Model m("INSERT INTO unigrams VALUES ('AA', 'a', -1, 0), ('BB', 'b', -1, 0);");
  ModelRows rows;
  ASSERT_TRUE(rows.unigrams(m.get(), "AA"));
  ASSERT_TRUE(rows.unigrams(m.get(), "AB").value()->empty());
  auto refused = rows.unigrams(m.get(), std::string_view("AB\0", 3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, model::ModelErrorKind::InvalidInput);
}

}  // namespace
}  // namespace ferrolune::smart
