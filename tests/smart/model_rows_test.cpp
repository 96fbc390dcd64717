/*
 * Checks that ModelRows answers unigram, dictionary and bigram lookups the same way whichever path
 * it takes, and counts the queries it spends. The main test runs random lattice-like keys through
 * a gapped ModelRows and a preloaded ModelRows, checking them against one built with false. The
 * remaining tests cover a dictionary value that cannot be read, one shared read-ahead per
 * unchanged file, a forked child, columns with a non-byte collation, and a key holding a NUL.
 */
#include "smart/model_rows.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "model/model_database.h"
#include "smart/preloaded_rows.h"
#include "support/opened_model.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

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
  // Marker 1 puts '!' in front, 2 puts '$' at the end, 3 drops the last byte, and 0 leaves the key
  // alone. Dropping the last byte can split 中 or a two-byte syllable, and a length of 0 gives
  // empty keys.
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
      "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('AA', 'a'), ('0~', 'o'), ('BB', 'b'), ('AAABBAAB', 'p'),"
      " ('AAABBAAB$', 'q'), ('AAABBAABAA', 'r');"
      "INSERT INTO bigrams VALUES ('AA BB', 'a', 'b', -1), ('AA BB$', 'a', 'end', -1);");
  // A fixed seed, so every run asks the same 3000 keys.
  std::mt19937 random(16);
  auto keys = lattice_like_keys(random, 3000);
  // Keys that share their first eight bytes with dictionary keys.
  for (const char* key : {"AAABBAAB", "AAABBAAB!", "AAABBAAB$", "AAABBAAB$$", "AAABBAABA", "AAABBAABAA",
                          "AAABBAABAB", "AAABBAA", "AAABBAAC", "AAABBAA\xff"}) {
    keys.emplace_back(key);
  }
  ModelRows gapped;
  ModelRows preloaded;  // with the dictionary's keys read ahead
  preloaded.use_read_ahead(ReadAhead::done(PreloadedRows::read(m.get())));
  // Built with false; its answer for each key is taken as the expected one.
  ModelRows plain(false);
  for (const auto& key : keys) {
    auto want = plain.unigrams(m.get(), key);
    auto want_values = plain.dictionary_values(m.get(), key);
    ASSERT_TRUE(want && want_values) << key;
    for (ModelRows* rows : {&gapped, &preloaded}) {
      auto got = rows->unigrams(m.get(), key);
      ASSERT_TRUE(got) << key;
      EXPECT_EQ(currents(**got), currents(**want)) << key;
      auto got_values = rows->dictionary_values(m.get(), key);
      ASSERT_TRUE(got_values) << key;
      EXPECT_EQ(**got_values, **want_values) << key;
    }
    // Bigram keys are "AA " plus the key, and only their row counts are compared.
    const std::string pair = "AA " + key;
    auto got_pairs = gapped.bigrams(m.get(), pair);
    auto want_pairs = plain.bigrams(m.get(), pair);
    ASSERT_TRUE(got_pairs && want_pairs) << pair;
    EXPECT_EQ(got_pairs.value()->size(), want_pairs.value()->size()) << pair;
  }
  // The gapped rows must use gaps at all, and their queries plus gap lookups must stay under half
  // of the plain queries. Preloading must cut the queries further still.
  EXPECT_GT(gapped.gap_lookups(), 0u);
  EXPECT_LT(gapped.queries() + gapped.gap_lookups(), plain.queries() / 2);
  EXPECT_LT(preloaded.queries(), gapped.queries());
}

// Reading ahead stops at the first dictionary key that cannot be read:
// that key still fails as it would without preloading, and the keys after
// it are asked of the model.
TEST(PreloadedRows, AKeyThatCannotBeReadIsLeftToTheQueries) {
  Model m(
      "INSERT INTO unigrams VALUES ('AA', 'a', -1, 0), ('CC', 'c', -1, 0), ('CCAA', 'ca', -1, 0);"
      "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('AA', 'a'), ('BB', x'62'), ('CC', 'c');");
  // 'BB' holds a BLOB, not TEXT, so the read stops there with one key, AA, read ahead.
  const auto preloaded = PreloadedRows::read(m.get());
  EXPECT_EQ(preloaded->keys(), 1u);
  ModelRows rows;
  rows.use_read_ahead(ReadAhead::done(preloaded));
  ASSERT_TRUE(rows.unigrams(m.get(), "AA"));
  // AA is answered from the preloaded rows without any query.
  EXPECT_EQ(rows.queries(), 0u);
  auto broken = rows.dictionary_values(m.get(), "BB");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "invalid model data: value must contain SQLite TEXT");
  // CC and CCAA come after the broken key, so they are queried and still give their rows.
  EXPECT_EQ(currents(**rows.unigrams(m.get(), "CC")), (std::vector<std::string>{"c"}));
  EXPECT_EQ(**rows.dictionary_values(m.get(), "CC"), (std::vector<std::string>{"c"}));
  EXPECT_EQ(currents(**rows.unigrams(m.get(), "CCAA")), (std::vector<std::string>{"ca"}));
}

// The number of keys read ahead, once the thread reading them is done.
std::size_t keys_read(const ReadAhead& read_ahead, std::size_t expected) {
  // Polls every 10 ms up to 500 times, about five seconds, and then returns the count reached. A
  // slow or stuck reader therefore fails the check instead of hanging the test.
  for (int i = 0; i < 500 && read_ahead.rows().keys() < expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return read_ahead.rows().keys();
}

// Sessions on one file share one read; a file rewritten since is read
// anew.
TEST(ReadAhead, OneReadPerModelFileWhileItIsUnchanged) {
  test::TempDir dir;
  const auto path = dir.file("m.db");
  test::write_sqlite(path, std::string(test::kMinimalModelSchema) +
                               "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('AA', 'a');");
  auto first = model::open_model_database(path.string());
  ASSERT_TRUE(first);
  const auto shared = read_ahead(*first);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(keys_read(*shared, 1), 1u);
  // The same open database gets back the same shared read.
  EXPECT_EQ(read_ahead(*first), shared);

  test::write_sqlite(path, "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('BB', 'b');");
  // Moves the modification time five seconds on, so the second open sees a changed file even if
  // both writes fell in one clock tick. The new read finds both AA and BB.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  auto second = model::open_model_database(path.string());
  ASSERT_TRUE(second);
  const auto rewritten = read_ahead(*second);
  ASSERT_NE(rewritten, nullptr);
  EXPECT_NE(rewritten, shared);
  EXPECT_EQ(keys_read(*rewritten, 2), 2u);
}

// A child made by fork() while readers are at work reads ahead on its own
// and ends without waiting for the parent's readers.
TEST(ReadAhead, AForkedChildReadsAndEndsOnItsOwn) {
  test::TempDir dir;
  const std::string script = std::string(test::kMinimalModelSchema) +
                             "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('AA', 'a');";
  test::write_sqlite(dir.file("parent.db"), script);
  test::write_sqlite(dir.file("child.db"), script);
  auto parent = model::open_model_database(dir.file("parent.db").string());
  ASSERT_TRUE(parent);
  // The parent's read starts before the fork, so its reader may still be at work when the child
  // begins.
  ASSERT_NE(read_ahead(*parent), nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A child that hangs is killed after ten seconds, which the parent sees as a failed status
    // rather than a stuck test.
    alarm(10);
    auto own = model::open_model_database(dir.file("child.db").string());
    const auto read = own ? read_ahead(*own) : nullptr;
    std::exit(read != nullptr && keys_read(*read, 1) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ModelRows, ColumnsThatDoNotCompareAsBytesAreAlwaysQueried) {
  // qstring compares NOCASE, so 'AA' finds the row stored as 'aa', and only the two-byte keys get
  // a row.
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
  // No gap is ever used: each of the five keys takes one unigram query and one bigram query, ten
  // in all.
  EXPECT_EQ(rows.gap_lookups(), 0u);
  EXPECT_EQ(rows.queries(), 10u);
}

TEST(ModelRows, AKeyWithNulIsRefusedEvenInsideAGap) {
  Model m("INSERT INTO unigrams VALUES ('AA', 'a', -1, 0), ('BB', 'b', -1, 0);");
  ModelRows rows;
  ASSERT_TRUE(rows.unigrams(m.get(), "AA"));
  // AB falls in the gap between AA and BB and is answered empty, yet the same key with a NUL
  // appended is still refused as InvalidInput.
  ASSERT_TRUE(rows.unigrams(m.get(), "AB").value()->empty());
  auto refused = rows.unigrams(m.get(), std::string_view("AB\0", 3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, model::ModelErrorKind::InvalidInput);
}

}  // namespace
}  // namespace ferrolune::smart
