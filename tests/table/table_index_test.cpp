// The in-memory index answers every lookup exactly as the SQL lookup does:
// on a generated table the size of the real Cangjie table, on the model
// built in this tree (when there is one), and on tables it must leave to
// SQLite.
#include "table/table_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "model_fixture.h"
#include "table/common_characters.h"
#include "table/shared_table_index.h"
#include "table/unicode_tables.h"

namespace ferrolune::table {
namespace {

using Values = std::vector<std::string>;

// Keeps texts whose first code point is even: about half of everything.
const auto kHalfFilter = std::make_shared<const CandidateFilter>(
    [](void*, const char* text, std::uint64_t length) {
      // Only the first code point is decoded. When next_scalar yields nothing, the text is
      // dropped; the int result is 1 to keep a text and 0 to drop it.
      std::size_t at = 0;
      const auto first = base::next_scalar(std::string_view(text, length), at);
      return static_cast<int>(first && *first % 2 == 0);
    },
    nullptr);

// A deterministic pseudo-random source: its fixed seed makes every run generate the same table,
// values and picked codes, so a failing lookup can be reproduced.
class Generator {
 public:
  std::uint64_t next() {
    // This is one linear congruential step. Because the state is unsigned, the multiplication and
    // addition wrap modulo 2^64, and the shift returns the top 31 bits of the new state.
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return state_ >> 33;
  }
  // Reduces modulo n, so results lie in [0, n); n must not be zero.
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  // Changing the seed changes every generated row and every picked code.
  std::uint64_t state_ = 20261212;
};

// Encodes one code point as UTF-8 text, both for generated values and for the common list below.
std::string character(char32_t c) {
  std::string text;
  base::append_utf8(text, c);
  return text;
}

// One code: mostly 3 to 5 letters, a third of them under "a" so that one
// prefix has tens of thousands of completions; a few longer codes and a
// few with digits, capitals and wildcard characters.
std::string generated_code(Generator& random) {
  // The lengths are weighted. Of 22 entries, 7 each give 4 and 5 letters, 4 give 3, 2 give 2, and
  // 1 each give 1 and 6, so 14 codes in 22 have 4 or 5 letters.
  static constexpr int kLengths[] = {1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 6};
  const int length = kLengths[random.below(std::size(kLengths))];
  std::string code;
  for (int i = 0; i < length; ++i) {
    // The first letter is a with chance 1/3, plus 1/26 of the other 2/3, about 36 percent in all.
    // This piles tens of thousands of codes under the prefix a.
    if (i == 0 && random.below(3) == 0) code += 'a';
    else code += static_cast<char>('a' + random.below(26));
  }
  // One code in 100 has one position overwritten by a digit, a capital, or one of ?, * and [.
  // Lookups therefore meet keys that contain those characters literally.
  if (random.below(100) == 0) code[random.below(code.size())] = "1Z?*["[random.below(5)];
  return code;
}

// Mostly common and other single ideographs; some compatibility
// ideographs next to their unified forms, phrases, symbols, empty texts.
std::string generated_value(Generator& random, const Values& common) {
  // The percent bands are: 0–39 a common character, 40–69 a random ideograph, 70–79 a
  // compatibility form, 80–89 a two-character phrase, 90–96 punctuation or a star, 97 an empty
  // text, and 98–99 a text with a leading space.
  const std::uint64_t kind = random.below(100);
  if (kind < 40) return common[random.below(common.size())];
  // below(0x5200) yields 0 to 0x51FF, so the code points run from U+4E00 through U+9DFF.
  if (kind < 70) return character(static_cast<char32_t>(0x4E00 + random.below(0x5200)));
  if (kind < 80) {
    const auto compat = static_cast<char32_t>(0xF900 + random.below(0x40));
    // Half of these keep the code point in U+F900..U+F93F. The other half use its form from
    // unified_ideograph, or the compatibility point itself when there is none, so both spellings
    // of one character occur in the table.
    return character(random.below(2) == 0 ? compat : unified_ideograph(compat).value_or(compat));
  }
  if (kind < 90) return common[random.below(common.size())] + common[random.below(common.size())];
  if (kind < 97) return random.below(2) == 0 ? "，" : "★";
  if (kind < 98) return "";
  return " 空";
}

// Builds one SQL transaction that fills each of the two generated tables with `rows` rows, and
// collects into `codes` some of the generated codes to probe with.
std::string generated_script(std::size_t rows, Values& codes) {
  Values common;
  // next_scalar advances `at` itself, and its result is dereferenced without a check, so the
  // common list must decode completely.
  for (std::size_t at = 0; at < kCommonCharacterList.size();) {
    common.push_back(character(*base::next_scalar(kCommonCharacterList, at)));
  }
  // One generator serves both tables, so the Simplex table gets different rows from the Cangjie
  // table.
  Generator random;
  // Indexed on the key as the compiled model is, so that the SQL side of
  // the comparison stays quick.
  std::string script = R"sql(BEGIN;
CREATE INDEX cangjie_key ON "Generic-cj-cin" (key);
CREATE INDEX simplex_key ON "Generic-simplex-cin" (key);
)sql";
  for (const char* table : {"Generic-cj-cin", "Generic-simplex-cin"}) {
    for (std::size_t i = 0; i < rows; ++i) {
      // Rows are grouped 500 to an INSERT. Row 0 opens the first statement; rows 500, 1000 and so
      // on close the previous statement with a semicolon and open another; every other row follows
      // a comma.
      script += i % 500 == 0 ? (i == 0 ? "" : ";") + std::string("INSERT INTO \"") + table + "\" VALUES " : ",";
      const std::string code = generated_code(random);
      // Each row is picked with chance 1/200, up to 400 codes. The first table's 120000 rows alone
      // give about 600 expected picks, so the cap is normally reached there.
      if (codes.size() < 400 && random.below(200) == 0) codes.push_back(code);
      script += "('" + code + "','" + generated_value(random, common) + "')";
    }
    // Closes the last INSERT of each table.
    script += ";";
  }
  // Adds the property keys that the values() checks below ask for, and rows in the punctuation
  // tables so that the Half and Mixed probes have something to find.
  script += R"sql(
INSERT INTO "Generic-cj-cin" VALUES ('__property_keyname-a', '日'), ('__property_endkey', '');
INSERT INTO "Punctuations-cj-halfwidth-cin" VALUES (',', ','), ('ab', '!'), ('?', '?');
INSERT INTO "Punctuations-cj-mixedwidth-cin" VALUES (',', '，'), (',', '、'), ('a', '。');
COMMIT;)sql";
  return script;
}

// The parameters of one lookup. Each probe is looked up twice, with and without kHalfFilter.
struct Probe {
  DictionaryTable method;
  std::string key;
  bool prefix;
  PunctuationStyle punctuation;
};

// Compares the two lookups on every probe, with and without a filter;
// returns the number of lookups compared.
std::size_t expect_same_lookups(const model::ModelDatabase& model, const TableIndex& index,
                                const std::vector<Probe>& probes) {
  std::size_t compared = 0;
  for (const Probe& probe : probes) {
    // An empty shared_ptr means no filter, so each probe yields two compared lookups.
    for (const auto& filter : {std::shared_ptr<const CandidateFilter>{}, kHalfFilter}) {
      TableLookup lookup;
      lookup.method = probe.method;
      lookup.key = probe.key;
      lookup.prefix = probe.prefix;
      lookup.punctuation = probe.punctuation;
      lookup.filter = filter;
      // The SQL lookup is the reference. The index answer must equal it, and that includes the
      // case where both are errors.
      const auto expected = lookup_table_candidates(model, lookup);
      const auto actual = index.lookup(model, lookup);
      // gtest evaluates a streamed message only when the assertion fails, so error() is called
      // only on a failed result.
      EXPECT_TRUE(expected) << expected.error().message();
      EXPECT_EQ(actual, expected) << "key " << probe.key << (probe.prefix ? " with prefix" : "")
                                    << (filter ? " filtered" : "");
      ++compared;
    }
  }
  return compared;
}

// With the 400 codes the cap allows, this gives at least 26 + 400×3 + 20 + 10 = 1256 probes. That
// is 2512 compared lookups, above the 2000 the first test requires.
std::vector<Probe> probes_for(const Values& codes) {
  std::vector<Probe> probes;
  for (char c = 'a'; c <= 'z'; ++c) probes.push_back({DictionaryTable::Cangjie, std::string(1, c), true, {}});
  for (const std::string& code : codes) {
    probes.push_back({DictionaryTable::Cangjie, code, true, {}});
    probes.push_back({DictionaryTable::Cangjie, code, false, {}});
    probes.push_back({DictionaryTable::Simplex, code, false, {}});
    // Adds the proper prefixes from length 2 up to one less than the code: abcd adds ab and abc.
    // Single letters are already probed above, and the whole code is probed at the start of this
    // loop.
    for (std::size_t length = 2; length < code.size(); ++length) {
      probes.push_back({DictionaryTable::Cangjie, code.substr(0, length), true, {}});
    }
  }
  // These patterns put ?, * and [ at the start, middle and end of keys. Each is run as a prefix
  // Cangjie lookup and as an exact Simplex lookup.
  for (const char* wildcard : {"a?", "a*", "?b", "ab?d", "*z", "a?*", "*", "?", "a[", "b?c*"}) {
    probes.push_back({DictionaryTable::Cangjie, wildcard, true, {}});
    probes.push_back({DictionaryTable::Simplex, wildcard, false, {}});
  }
  // Four keys match the appended punctuation rows (',', 'ab', '?', 'a') and zz matches none. Each
  // is looked up in Half style with prefix and in Mixed style without.
  for (const char* key : {",", "a", "ab", "?", "zz"}) {
    probes.push_back({DictionaryTable::Cangjie, key, true, PunctuationStyle::Half});
    probes.push_back({DictionaryTable::Cangjie, key, false, PunctuationStyle::Mixed});
  }
  return probes;
}

TEST(TableIndex, AnswersLikeTheSqlLookupOnAGeneratedTableOfModelSize) {
  Values codes;
  const FixtureModel model(generated_script(120000, codes));
  const auto index = TableIndex::build(model.get());
  // Both tables must be held in memory here. The comparisons also pass for tables the index leaves
  // to SQLite, as the test below shows, so only these asserts prove the index answered itself.
  ASSERT_TRUE(index->holds(DictionaryTable::Cangjie));
  ASSERT_TRUE(index->holds(DictionaryTable::Simplex));
  EXPECT_GT(expect_same_lookups(model.get(), *index, probes_for(codes)), 2000u);

  // values() must match query_values for an existing short key, both property keys, a key with no
  // rows, and the empty key.
  for (const std::string key : {"a", "ab", "__property_keyname-a", "__property_endkey", "none", ""}) {
    for (const DictionaryTable table : {DictionaryTable::Cangjie, DictionaryTable::Simplex}) {
      EXPECT_EQ(index->values(model.get(), table, key), query_values(model.get(), table, key)) << key;
    }
  }
  // This three-byte key has an embedded NUL; the index must not treat it as the one-byte key a.
  EXPECT_EQ(index->values(model.get(), DictionaryTable::Cangjie, std::string("a\0b", 3)),
            query_values(model.get(), DictionaryTable::Cangjie, std::string("a\0b", 3)));
}

#ifdef FERROLUNE_BUILT_MODEL
TEST(TableIndex, AnswersLikeTheSqlLookupOnTheBuiltModel) {
  // A missing model file skips the test instead of failing it.
  if (!std::filesystem::exists(FERROLUNE_BUILT_MODEL)) GTEST_SKIP() << "no model was built in this tree";
  auto opened = model::open_model_database(FERROLUNE_BUILT_MODEL);
  ASSERT_TRUE(opened) << opened.error().message();
  const auto index = TableIndex::build(*opened);
  ASSERT_TRUE(index->holds(DictionaryTable::Cangjie));
  // Every fortieth code of the table and all its prefixes.
  model::Statement statement;
  // rowid % 40 picks rows by rowid, so the selection is fixed for a given model file. With all
  // their prefixes, these codes must yield over 10000 compared lookups.
  ASSERT_EQ(statement.prepare(opened->connection(), "SELECT key FROM \"Generic-cj-cin\" WHERE rowid % 40 = 0"),
            SQLITE_OK);
  Values codes;
  while (statement.step() == SQLITE_ROW) codes.emplace_back(statement.column_text(0));
  EXPECT_GT(expect_same_lookups(*opened, *index, probes_for(codes)), 10000u);
}
#endif

// Each case builds a Cangjie table whose SQL comparison rules the index does not reproduce. The
// index must decline to hold the table and still return exactly what SQL returns.
TEST(TableIndex, LeavesWhatItCannotMirrorToSqlite) {
  struct Case {
    const char* name;
    std::string script;
    std::string key;
  };
  const Case cases[] = {
      {"keys compared without case",
       R"(DROP TABLE "Generic-cj-cin"; CREATE TABLE "Generic-cj-cin" (key TEXT COLLATE NOCASE, value TEXT);
          INSERT INTO "Generic-cj-cin" VALUES ('AB', '甲'), ('ab', '乙');)",
       "ab"},
      {"numeric keys",
       R"(DROP TABLE "Generic-cj-cin"; CREATE TABLE "Generic-cj-cin" (key INTEGER, value TEXT);
          INSERT INTO "Generic-cj-cin" VALUES (12, '甲'), ('ab', '乙');)",
       "12"},
      {"a key stored as a blob", R"(INSERT INTO "Generic-cj-cin" VALUES (X'6162', '甲'), ('ab', '乙');)", "ab"},
      {"a value that is not text", R"(INSERT INTO "Generic-cj-cin" VALUES ('ab', X'E794B2'), ('abc', '乙');)", "ab"},
      {"a value that is not text, completed", R"(INSERT INTO "Generic-cj-cin" VALUES ('abc', NULL);)", "a"},
  };
  for (const Case& c : cases) {
    const FixtureModel model(c.script);
    const auto index = TableIndex::build(model.get());
    // holds being false means the Cangjie table was left to SQLite.
    EXPECT_FALSE(index->holds(DictionaryTable::Cangjie)) << c.name;
    // Both exact and prefix lookups are run, because the NULL value under abc is reached from key
    // a only through completion.
    for (const bool prefix : {false, true}) {
      TableLookup lookup;
      lookup.key = c.key;
      lookup.prefix = prefix;
      EXPECT_EQ(index->lookup(model.get(), lookup), lookup_table_candidates(model.get(), lookup)) << c.name;
    }
    EXPECT_EQ(index->values(model.get(), DictionaryTable::Cangjie, c.key),
              query_values(model.get(), DictionaryTable::Cangjie, c.key))
        << c.name;
  }

  // A model without punctuation tables: lookups that need them fail as the
  // SQL lookup fails, the others are answered from memory.
  const FixtureModel bare(R"(DROP TABLE "Punctuations-cj-halfwidth-cin"; INSERT INTO "Generic-cj-cin" VALUES (',', '逗');)");
  // Only the halfwidth punctuation table is dropped; the Cangjie table is still held in memory.
  const auto index = TableIndex::build(bare.get());
  EXPECT_TRUE(index->holds(DictionaryTable::Cangjie));
  TableLookup lookup;
  lookup.key = ",";
  lookup.punctuation = PunctuationStyle::Half;
  // Half punctuation needs the dropped table, so both lookups fail, and the two failures must
  // compare equal.
  const auto failed = index->lookup(bare.get(), lookup);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed, lookup_table_candidates(bare.get(), lookup));
  lookup.punctuation = PunctuationStyle::Original;
  EXPECT_EQ(index->lookup(bare.get(), lookup), lookup_table_candidates(bare.get(), lookup));
  // This two-byte key ends in NUL and must not be answered as the key a.
  lookup.key = std::string("a\0", 2);
  EXPECT_EQ(index->lookup(bare.get(), lookup), lookup_table_candidates(bare.get(), lookup));
}

// Two connections to one file must share one index object, and memory_bytes must report a positive
// size for it.
TEST(SharedTableIndex, OneIndexPerModelFile) {
  test::TempDir dir;
  const auto path = dir.file("model.db");
  test::write_sqlite(path, std::string(test::kMinimalModelSchema) + R"(INSERT INTO "Generic-cj-cin" VALUES ('a', '日');)");
  auto first = model::open_model_database(path.string());
  auto second = model::open_model_database(path.string());
  ASSERT_TRUE(first && second);
  const auto one = shared_table_index(path.string(), *first);
  EXPECT_EQ(shared_table_index(path.string(), *second), one);
  EXPECT_GT(one->memory_bytes(), 0u);

  // A changed file is another model.
  test::write_sqlite(path, R"(INSERT INTO "Generic-cj-cin" VALUES ('a', '曰');)");
  // Moves the modification time two seconds ahead, so the rewrite differs in time from the first
  // write even when both land within the same timestamp.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  auto third = model::open_model_database(path.string());
  ASSERT_TRUE(third);
  const auto other = shared_table_index(path.string(), *third);
  EXPECT_NE(other, one);
  // Both values come back, so the second write added to the existing table, and the new index was
  // built from the changed file.
  EXPECT_EQ(other->values(*third, DictionaryTable::Cangjie, "a"), (Values{"日", "曰"}));
}

}  // namespace
}  // namespace ferrolune::table
