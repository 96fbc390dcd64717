/*
 * Checks how LanguageModel builds word lists and pair lists from an opened model, learned rows and
 * a candidate filter, and how word_score picks a word after a previous one. Each test writes a
 * model from SQL through OpenedModel, may install a LearningState with LearningSwitches, then asks
 * for a key and compares the words in order, their numbers, or the query counts of the
 * model_rows() behind the cache.
 */
#include "smart/language_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/model_database.h"
#include "smart/word_score.h"
#include "support/opened_model.h"

namespace ferrolune::smart {
namespace {

using Model = test::OpenedModel;

std::vector<std::string> words_of(const WordList& list) {
  std::vector<std::string> out;
  for (const auto& row : list.rows) out.push_back(row.current);
  return out;
}

TEST(WordList, ModelRowsThenPhrasesThenDictionaryExtrasWithDefaults) {
  // 甲 is in all three sources and the filter refuses 己, so the expected list holds 甲 once and no
  // 己. 戊 is found only in the dictionary table and takes the default probability -7.0.
  Model m(
      "INSERT INTO unigrams VALUES ('*', 'x', -9.0, -1.0), ('*', 'y', -7.0, -0.7);"
      "INSERT INTO unigrams VALUES ('AA', '乙', -3.0, 0.0), ('AA', '甲', -2.0, -0.5);"
      "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('AA', '戊'), ('AA', '甲'), ('AA', '己');");
  auto learning = std::make_shared<userdata::LearningState>();
  learning->phrases = {{"AA", "辛", -2.0, 0.0}, {"AA", "甲", -2.0, -0.5}};
  // The unary plus turns the captureless lambda into a plain function pointer for CandidateFilter.
  // Returning 0 refuses a word; returning 1 keeps it.
  auto refuse = +[](void*, const char* text, std::uint64_t length) {
    return std::string_view(text, length) == "己" ? 0 : 1;
  };
  LanguageModel lm(std::make_shared<table::CandidateFilter>(refuse, nullptr));
  lm.install(learning, LearningSwitches{});
  auto list = lm.word_list(m.get(), "AA");
  ASSERT_TRUE(list);
  EXPECT_EQ(words_of(**list), (std::vector<std::string>{"甲", "辛", "乙", "戊"}));
  EXPECT_DOUBLE_EQ((*list)->rows.back().probability, -7.0);  // the default, though above the rest
  // Of the two '*' rows, x at -9.0/-1.0 and y at -7.0/-0.7, the expected defaults are y's pair.
  EXPECT_EQ(lm.defaults(), (ScoringDefaults{-7.0, -0.7}));
}

// Stored rows that are already the list are shared as they are; any
// change (a new phrase, a refused word, rows out of order, dictionary
// extras) makes a list of its own.
TEST(WordList, StoredRowsAreUsedAsTheyAreOnlyWhenNothingChangesThem) {
  Model m(
      "INSERT INTO unigrams VALUES ('AA', '甲', -1.0, -0.1), ('AA', '乙', -2.0, -0.2),"
      " ('BB', '丙', -2.0, 0.0), ('BB', '丁', -1.0, 0.0), ('CC', '戊', -1.0, 0.0);"
      "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('AA', '乙'), ('CC', '戊'), ('CC', '己');");
  // A phrase equal to a model row changes nothing. 辛 at -1.5 falls between 甲 at -1.0 and 乙 at
  // -2.0. BB's rows come out as 丁 (-1.0) before 丙 (-2.0). CC gains 己 from the dictionary, while
  // its 戊 is not repeated.
  struct Case {
    std::string key;
    std::vector<model::Unigram> phrases;
    std::string refused;
    std::vector<std::string> words;
  } cases[] = {
      {"AA", {}, "", {"甲", "乙"}},
      {"AA", {{"AA", "甲", -1.0, -0.1}}, "", {"甲", "乙"}},
      {"AA", {{"AA", "辛", -1.5, 0.0}}, "", {"甲", "辛", "乙"}},
      {"AA", {}, "甲", {"乙"}},
      {"BB", {}, "", {"丁", "丙"}},
      {"CC", {}, "", {"戊", "己"}},
  };
  for (const auto& c : cases) {
    auto learning = std::make_shared<userdata::LearningState>();
    learning->phrases = c.phrases;
    // This is static so that the captureless lambda can read it without capturing. Each case
    // overwrites it before its filter is made.
    static std::string refused;
    refused = c.refused;
    auto refuse = +[](void*, const char* text, std::uint64_t length) {
      return std::string_view(text, length) == refused ? 0 : 1;
    };
    LanguageModel lm(std::make_shared<table::CandidateFilter>(refuse, nullptr));
    lm.install(learning, LearningSwitches{});
    auto list = lm.word_list(m.get(), c.key);
    ASSERT_TRUE(list);
    EXPECT_EQ(words_of(**list), c.words) << c.key << " " << c.refused;
    // Whether or not a phrase joins the list, 乙 keeps the -0.2 backoff of its model row.
    if (c.key == "AA" && c.refused.empty()) {
      EXPECT_EQ((*list)->backoff("乙"), -0.2);
    }
  }
}

// The empty model has no '*' rows, so the defaults stay 0.0. A passthrough key gives its text once
// the trailing space is dropped: "space" stands for a space and " b" keeps its leading one. "a b",
// empty text and a key without the trailing space give no word.
TEST(WordList, PassthroughKeysAndDefaultsWithoutStarRows) {
  Model m("");
  LanguageModel lm;
  struct Case {
    std::string key;
    std::vector<std::string> words;
  } cases[] = {{"_passthru_a ", {"a"}},      {"_passthru_space ", {" "}},
               {"_passthru_ b ", {" b"}},   {"_passthru_a b ", {}},
               {"_passthru_ ", {}},         {"_passthru_a", {}}};
  for (const auto& c : cases) {
    auto list = lm.word_list(m.get(), c.key);
    ASSERT_TRUE(list);
    EXPECT_EQ(words_of(**list), c.words) << c.key;
  }
  EXPECT_EQ(lm.defaults(), (ScoringDefaults{0.0, 0.0}));
}

TEST(WordList, CacheEvictsTheEarliestKeyButModelRowsAreNotQueriedTwice) {
  Model m("INSERT INTO unigrams VALUES ('k0', 'a', -1.0, 0.0);");
  LanguageModel lm;
  // Asking 201 keys, k0 through k200, makes k0 the earliest key pushed out of the cache. Asking it
  // again rebuilds its list from rows already held, so the query count does not change.
  for (int i = 0; i <= 200; ++i) ASSERT_TRUE(lm.word_list(m.get(), "k" + std::to_string(i)));
  const auto queries = lm.model_rows().queries();
  auto again = lm.word_list(m.get(), "k0");
  ASSERT_TRUE(again);
  EXPECT_EQ(words_of(**again), (std::vector<std::string>{"a"}));
  EXPECT_EQ(lm.model_rows().queries(), queries);
}

TEST(WordScore, BackoffPairsAndSwitch) {
  WordList words(std::vector<model::Unigram>{{"CC", "丙", -2.5, 0.0}});
  WordList previous(std::vector<model::Unigram>{{"BB", "乙", -1.0, -0.4}});
  // The cases score against 丙 at -2.5 and a previous-word backoff of -0.4. A pair at -0.1 makes 丁
  // win. At -3.0, 丙 wins with -2.5 + -0.4 = -2.9. At -2.9 the tie keeps 丙. With bigrams off, 丙
  // scores its own -2.5.
  struct Case {
    double pair;
    bool use_bigrams;
    std::string word;
    double score;
  } cases[] = {{-0.1, true, "丁", -0.1}, {-3.0, true, "丙", -2.9}, {-2.9, true, "丙", -2.9},
               {-0.1, false, "丙", -2.5}};
  for (const auto& c : cases) {
    std::vector<model::Bigram> rows{{"BB CC", "乙", "丁", c.pair}};
    PairTable pairs(rows);
    ScoredNode node{nullptr, &words, &pairs, &previous};
    auto scored = word_score(node, "乙", c.use_bigrams, ScoringDefaults{});
    EXPECT_EQ(scored.word, c.word) << c.pair;
    EXPECT_DOUBLE_EQ(scored.score, c.score) << c.pair;
  }
  // With no words at all, the score is the two defaults added, -5.0 + -1.0 = -6.0, and the word is
  // empty.
  WordList empty;
  auto none = word_score(ScoredNode{nullptr, &empty, nullptr, nullptr}, "", true,
                         ScoringDefaults{-5.0, -1.0});
  EXPECT_EQ(none.word, "");
  EXPECT_DOUBLE_EQ(none.score, -6.0);
}

TEST(PairList, LearnedBigramReplacesModelRows) {
  Model m("INSERT INTO bigrams VALUES ('AA BB', '甲', '丙', -1.0);");
  auto learning = std::make_shared<userdata::LearningState>();
  learning->bigrams = {{"AA BB", "甲", "丁", -0.5}};
  LanguageModel lm;
  // With these switches, the learned pair 甲 → 丁 stands in place of the model's 甲 → 丙. With default
  // switches, the model row comes back.
  lm.install(learning, LearningSwitches{true, false, true});
  auto table = lm.pair_list(m.get(), "AA BB");
  ASSERT_TRUE(table);
  ASSERT_NE((*table)->find("甲"), nullptr);
  EXPECT_EQ((*table)->find("甲")->front().word, "丁");
  lm.install(learning, LearningSwitches{});
  table = lm.pair_list(m.get(), "AA BB");
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)->find("甲")->front().word, "丙");
}

}  // namespace
}  // namespace ferrolune::smart
