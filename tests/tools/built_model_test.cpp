// The model built in the build tree from the open dictionary files, when
// this build made one (optimised builds do; see FERROLUNE_BUILD_MODEL).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bopomofo/reading_codec.h"
#include "run_tool.h"
#include "model/model_database.h"
#include "table/associated_phrases.h"
#include "table/dictionary_queries.h"

namespace ferrolune {
namespace {

using table::DictionaryTable;
using Values = std::vector<std::string>;

// Turns a Bopomofo reading into its qstring key. A reading the codec rejects gives the key ?, so
// the test continues and the expectation that follows reports the mismatch.
std::string key_of(std::string_view bopomofo) {
  const auto encoded = bopomofo::encode_reading(bopomofo);
  return encoded ? encoded->qstring : std::string("?");
}

bool contains(const Values& values, const std::string& text) {
  return std::ranges::find(values, text) != values.end();
}

class BuiltModelTest : public ::testing::Test {
 protected:
  // A missing model skips the test. A failed open ends SetUp fatally, so no test body runs without
  // model_.
  void SetUp() override {
    if (!std::filesystem::exists(FERROLUNE_BUILT_MODEL)) GTEST_SKIP() << "no model was built in this tree";
    auto opened = model::open_model_database(FERROLUNE_BUILT_MODEL);
    ASSERT_TRUE(opened) << opened.error().message();
    model_.emplace(std::move(*opened));
  }
  Values values(DictionaryTable table, const std::string& key) {
    // A failed query becomes the single value "query failed", which then shows in the failure
    // message instead of an empty list.
    return table::query_values(*model_, table, key).value_or(Values{"query failed"});
  }
  Values words(const std::string& key) {
    Values out;
    // Keeps only each unigram's current text; a failed query gives an empty list.
    for (const auto& row : table::query_unigrams(*model_, key).value_or(std::vector<model::Unigram>{})) out.push_back(row.current);
    return out;
  }
  // Stays empty until SetUp opens the model, because a ModelDatabase comes only from
  // open_model_database.
  std::optional<model::ModelDatabase> model_;
};

TEST_F(BuiltModelTest, FindsTheCommonCharactersAndWords) {
  EXPECT_EQ(values(DictionaryTable::Bopomofo, key_of("ㄨㄛˇ")).front(), "我");
  EXPECT_EQ(words(key_of("ㄨㄛˇ")).front(), "我");
  EXPECT_EQ(values(DictionaryTable::Bopomofo, key_of("ㄉㄜ˙")).front(), "的");
  EXPECT_TRUE(contains(words(key_of("ㄐㄧㄣ,ㄊㄧㄢ")), "今天"));
  EXPECT_TRUE(contains(words(key_of("ㄊㄧㄢ,ㄑㄧˋ")), "天氣"));
  EXPECT_TRUE(contains(words("F0#" + key_of("ㄍㄜˋ")), "一個"));
  EXPECT_TRUE(contains(words("L_#" + key_of("ㄧㄠˋ")), "不要"));
  // The key * has exactly one unigram row in the built model.
  EXPECT_EQ(words("*").size(), 1u);
  // Taiwan forms first, the other forms after them.
  for (const auto& [reading, taiwan, other] : {std::tuple{"ㄨㄟˊ", "為", "爲"}, std::tuple{"ㄑㄧˇ", "啟", "啓"},
                                               std::tuple{"ㄑㄩㄣˊ", "群", "羣"}, std::tuple{"ㄌㄧˇ", "裡", "裏"}}) {
    const auto listed = values(DictionaryTable::Bopomofo, key_of(reading));
    // Gives the position of text in listed, or listed.size() when it is absent. A missing other
    // form therefore passes the check, but a missing Taiwan form fails it.
    const auto at = [&](const char* text) { return std::ranges::find(listed, text) - listed.begin(); };
    EXPECT_LT(at(taiwan), at(other)) << reading;
    // The other form may appear among the words but must never come first.
    EXPECT_FALSE(contains(words(key_of(reading)), other) && words(key_of(reading)).front() == other) << reading;
  }
  // The two-syllable word exists only in its Taiwan form.
  EXPECT_TRUE(contains(words(key_of("ㄧˇ,ㄨㄟˊ")), "以為"));
  EXPECT_FALSE(contains(words(key_of("ㄧˇ,ㄨㄟˊ")), "以爲"));
}

TEST_F(BuiltModelTest, FindsCodesRadicalsAndPunctuation) {
  EXPECT_TRUE(contains(values(DictionaryTable::Cangjie, "hqi"), "我"));
  EXPECT_EQ(values(DictionaryTable::Cangjie, "hqi").front(), "我");
  EXPECT_TRUE(contains(values(DictionaryTable::Simplex, "hi"), "我"));
  EXPECT_EQ(values(DictionaryTable::Cangjie, "__property_keyname-h"), (Values{"竹"}));
  EXPECT_EQ(values(DictionaryTable::Simplex, "__property_selkey"), (Values{"1234567890"}));
  EXPECT_EQ(values(DictionaryTable::Bopomofo, "_punctuation_Standard_<"), (Values{"，"}));
  EXPECT_GT(values(DictionaryTable::Bopomofo, "_punctuation_list").size(), 10u);
  const auto phrases = table::query_associated_phrases(*model_, "今", {"essay"}, true);
  ASSERT_TRUE(phrases);
  EXPECT_TRUE(contains(*phrases, "天"));
}

// Sentences typed in Smart Mandarin, the tool's default method, converted
// and committed by the engine on the built model: ㄨㄛˇ ㄇㄣ˙ ㄐㄧㄣ ㄊㄧㄢ
// ㄑㄩˋ ㄍㄨㄥ ㄩㄢˊ, and ㄉㄨㄟˋ ㄅㄨ˙ ㄑㄧˇ with the neutral tone that 不
// has only inside words, each followed by Enter.
TEST_F(BuiltModelTest, TypesASmartMandarinSentence) {
  for (const auto& [keys, committed] : {std::pair{"ji3ap7rup wu0 fm4ej/ m06{enter}", "我們今天去公園"},
                                        std::pair{"2jo41j7fu3{enter}", "對不起"}}) {
    // Runs the command-line tool on the built model. The output must show the whole sentence
    // committed, with an empty preedit and an empty candidate list.
    const auto run = test::run_tool(FERROLUNE_CLI, {"type", "--model", FERROLUNE_BUILT_MODEL, keys});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, std::string("committed: ") + committed + "\npreedit: \ncandidates: \n");
  }
}

}  // namespace
}  // namespace ferrolune
