// The model compiler on small dictionary files written by the tests: what
// the compiled model holds, that it is deterministic, and that broken
// inputs are refused without leaving a model behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bopomofo/reading_codec.h"
#include "compiler_fixture.h"
#include "model/model_database.h"
#include "table/associated_phrases.h"
#include "table/dictionary_queries.h"
#include "support/temp_dir.h"

namespace ferrolune {
namespace {

using table::DictionaryTable;
using test::kTotal;
using test::write_file;

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string key_of(std::string_view bopomofo) {
  const auto encoded = bopomofo::encode_reading(bopomofo);
  return encoded ? encoded->qstring : std::string("?");
}

// The first field of every record of a data file, unescaped.
std::vector<std::string> data_keys(const std::string& name) {
  std::ifstream in(std::filesystem::path(FERROLUNE_DATA_DIR) / name);
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::string key;
    const std::string field = line.substr(0, line.find('\t'));
    for (std::size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '\\' && i + 1 < field.size()) {
        const char escaped = field[++i];
        key += escaped == 's' ? ' ' : escaped == 't' ? '\t' : escaped;
      } else {
        key += field[i];
      }
    }
    keys.push_back(key);
  }
  return keys;
}

class ModelCompilerTest : public ::testing::Test {
 protected:
  test::ToolRun compile(const std::filesystem::path& output,
                        const std::filesystem::path& data = FERROLUNE_DATA_DIR) {
    return test::compile_sources(dir_.path(), output, data);
  }
  void reset_sources() { test::write_fixture_sources(dir_.path()); }
  void SetUp() override { reset_sources(); }

  test::TempDir dir_;
};

TEST_F(ModelCompilerTest, CompiledModelHoldsRankedReadingsWordsCodesAndData) {
  const auto model_path = dir_.file("out/ZezAri.db");
  const auto run = compile(model_path);
  ASSERT_EQ(run.status, 0) << run.output;
  auto model = model::open_model_database(model_path.string());
  ASSERT_TRUE(model) << model.error().message();

  using Values = std::vector<std::string>;
  const auto values = [&](DictionaryTable table, const std::string& key) {
    return table::query_values(*model, table, key).value_or(Values{"query failed"});
  };
  const auto unigram = [&](const std::string& key, const std::string& text) -> double {
    for (const auto& row : table::query_unigrams(*model, key).value_or(std::vector<model::Unigram>{})) {
      if (row.current == text) return row.probability;
    }
    return NAN;
  };

  // Characters of a syllable by frequency, not in dictionary order; the
  // unconvertible reading is reported and costs only its own row.
  EXPECT_EQ(values(DictionaryTable::Bopomofo, key_of("ㄨㄛˇ")), (Values{"我", "婐"}));
  EXPECT_NE(run.output.find("readings not converted: 1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("wo9"), std::string::npos) << run.output;
  // "r5" is ㄦ˙, not ㄖ˙.
  EXPECT_EQ(values(DictionaryTable::Bopomofo, key_of("ㄦ˙")), (Values{"兒"}));

  // log10 of the relative count, readings weighted by their shares, a
  // floor for a dictionary word the frequency list lacks.
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄨㄛˇ"), "我"), std::log10(1000 / kTotal));
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄉㄜ˙"), "的"), std::log10(5000 * 0.9 / kTotal));
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄉㄧˋ"), "的"), std::log10(5000 * 0.1 / kTotal));
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄐㄧㄣ,ㄊㄧㄢ"), "今天"), std::log10(200 / kTotal));
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄑㄧˋ,ㄊㄧㄢ"), "氣天"), std::log10(0.5 / kTotal));
  // A listed word the dictionary lacks gets its characters' readings.
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄊㄧㄢ,ㄑㄧˋ"), "天氣"), std::log10(50 / kTotal));
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄐㄧㄣ,ㄊㄧㄢ,ㄑㄧˋ"), "今天氣"), std::log10(3 / kTotal));
  // 一 is a polyphone of the group F0#: its words are also under the alias.
  EXPECT_DOUBLE_EQ(unigram("F0#" + key_of("ㄍㄜˋ"), "一個"), std::log10(400 / kTotal));
  EXPECT_TRUE(std::isnan(unigram("F0#" + key_of("ㄍㄜˋ"), "個")));
  const auto fallback = table::query_unigrams(*model, "*");
  ASSERT_TRUE(fallback && fallback->size() == 1);
  EXPECT_LT(fallback->front().probability, std::log10(0.5 / kTotal));
  ASSERT_TRUE(table::query_bigrams(*model, "").has_value());

  // Cangjie by frequency; Simplex from the first and last letters, without
  // the auxiliary z code.
  EXPECT_EQ(values(DictionaryTable::Cangjie, "hqi"), (Values{"我", "牫"}));
  EXPECT_EQ(values(DictionaryTable::Cangjie, "z"), (Values{"我"}));
  EXPECT_EQ(values(DictionaryTable::Simplex, "hi"), (Values{"的", "我", "牫"}));
  EXPECT_EQ(values(DictionaryTable::Simplex, "z"), Values{});
  for (const auto table : {DictionaryTable::Cangjie, DictionaryTable::Simplex}) {
    EXPECT_EQ(values(table, "__property_keyname-a"), (Values{"日"}));
    EXPECT_EQ(values(table, "__property_keyname-z"), (Values{"重"}));
    EXPECT_EQ(values(table, "__property_selkey"), (Values{"1234567890"}));
    EXPECT_EQ(values(table, "__property_endkey"), (Values{""}));
  }

  // Every key the data files define has its values in the model.
  for (const char* name : {"punctuation.txt", "control_lists.txt"}) {
    const auto keys = data_keys(name);
    EXPECT_GT(keys.size(), 10u) << name;
    for (const auto& key : keys) EXPECT_FALSE(values(DictionaryTable::Bopomofo, key).empty()) << key;
  }
  for (const auto& [name, style] : {std::pair{"punctuation_halfwidth.txt", PunctuationStyle::Half},
                                    std::pair{"punctuation_mixedwidth.txt", PunctuationStyle::Mixed}}) {
    for (const auto& key : data_keys(name)) {
      EXPECT_FALSE(table::query_punctuation(*model, style, key).value_or(Values{}).empty()) << key;
    }
  }
  EXPECT_EQ(values(DictionaryTable::Bopomofo, "_punctuation_Standard_<"), (Values{"，"}));
  EXPECT_EQ(table::query_punctuation(*model, PunctuationStyle::Half, "zxab").value_or(Values{}), (Values{","}));

  // Associated phrases: continuations by frequency.
  EXPECT_EQ(table::query_associated_phrases(*model, "今", {"essay"}, false).value_or(Values{}),
            (Values{"天", "天氣"}));
}

// Dictionaries that write 爲 where Taiwan writes 為: the text of every word
// is mapped to the Taiwan forms and merged, and the Taiwan form comes first.
TEST_F(ModelCompilerTest, CharactersAndWordsTakeTaiwanForms) {
  write_file(dir_.file("pinyin.yaml"),
             "---\n...\n爲\twei2\t60%\n爲\twei4\t40%\n為\twei2\n以\tyi3\n裏\tli3\n裡\tli3\n以爲\tyi3 wei2\n");
  write_file(dir_.file("essay.txt"), "爲\t100\n為\t10\n以\t50\n以爲\t30\n以為\t5\n裏\t20\n");
  write_file(dir_.file("cangjie.yaml"), "---\n...\n爲\tbhnf\n為\tikkf\n");
  const auto model_path = dir_.file("taiwan.db");
  const auto run = compile(model_path);
  ASSERT_EQ(run.status, 0) << run.output;
  auto model = model::open_model_database(model_path.string());
  ASSERT_TRUE(model) << model.error().message();
  const double total = 100 + 10 + 50 + 30 + 5 + 20;
  const auto rows = [&](const std::string& key) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& row : table::query_unigrams(*model, key).value_or(std::vector<model::Unigram>{})) {
      out.emplace_back(row.current, row.probability);
    }
    return out;
  };
  using Values = std::vector<std::string>;
  // 為 takes 爲's count and readings; 爲 stays as a later candidate.
  EXPECT_EQ(table::query_values(*model, DictionaryTable::Bopomofo, key_of("ㄨㄟˊ")).value_or(Values{}),
            (Values{"為", "爲"}));
  EXPECT_EQ(table::query_values(*model, DictionaryTable::Bopomofo, key_of("ㄨㄟˋ")).value_or(Values{}),
            (Values{"為", "爲"}));
  EXPECT_EQ(table::query_values(*model, DictionaryTable::Bopomofo, key_of("ㄌㄧˇ")).value_or(Values{}),
            (Values{"裡", "裏"}));
  const auto wei = rows(key_of("ㄨㄟˊ"));
  ASSERT_EQ(wei.size(), 2u);
  EXPECT_EQ(wei[0].first, "為");
  // 為 has 爲's shares (its own reading adds none) and both counts.
  EXPECT_DOUBLE_EQ(wei[0].second, std::log10(110 * 0.6 / total));
  EXPECT_EQ(wei[1].first, "爲");
  // The words merge: 以爲 and 以為 are one word with both counts.
  const auto word = rows(key_of("ㄧˇ,ㄨㄟˊ"));
  ASSERT_EQ(word.size(), 1u);
  EXPECT_EQ(word[0].first, "以為");
  EXPECT_DOUBLE_EQ(word[0].second, std::log10(35 / total));
  // The shape tables keep the variant's own code, behind the Taiwan form.
  EXPECT_EQ(table::query_values(*model, DictionaryTable::Cangjie, "bhnf").value_or(Values{}), Values{"爲"});
}

// A listed word the dictionary lacks is read with every usual reading of
// its characters, its count split by the product of their shares; a rare
// reading (below 5%) gives no row.
TEST_F(ModelCompilerTest, ListedWordsTakeEveryUsualReadingOfTheirCharacters) {
  write_file(dir_.file("pinyin.yaml"), "---\n...\n長\tchang2\t70%\n長\tzhang3\t27%\n長\tzhang4\t3%\n大\tda4\n");
  write_file(dir_.file("essay.txt"), "長\t50\n大\t40\n長大\t10\n");
  const auto model_path = dir_.file("derived.db");
  ASSERT_EQ(compile(model_path).status, 0);
  auto model = model::open_model_database(model_path.string());
  ASSERT_TRUE(model) << model.error().message();
  const auto probability = [&](const char* reading) {
    const auto rows = table::query_unigrams(*model, key_of(reading)).value_or(std::vector<model::Unigram>{});
    return rows.size() == 1 && rows.front().current == "長大" ? rows.front().probability : NAN;
  };
  EXPECT_DOUBLE_EQ(probability("ㄔㄤˊ,ㄉㄚˋ"), std::log10(10 * 0.70 / 0.97 / 100));
  EXPECT_DOUBLE_EQ(probability("ㄓㄤˇ,ㄉㄚˋ"), std::log10(10 * 0.27 / 0.97 / 100));
  EXPECT_TRUE(table::query_unigrams(*model, key_of("ㄓㄤˋ,ㄉㄚˋ")).value_or(std::vector<model::Unigram>{{}}).empty());
}

// Neutral tones both ways. A neutral tone that only the dictionary's words
// give a character becomes a reading of the character with a 1 % share on
// top of its own readings, which keep theirs (without it the syllable ㄅㄨ˙
// of 對不起 could not be typed); one the character has already is not added
// twice. A word read with a neutral tone also gets the reading with its
// character's full tone of the same syllable, the word's count split evenly
// between the two; 了 has no full tone of ㄌㄜ, so 對了 keeps its one reading.
TEST_F(ModelCompilerTest, NeutralTonesOfWordsReachCharactersAndFullTonesReachWords) {
  write_file(dir_.file("pinyin.yaml"),
             "---\n...\n不\tbu4\t99%\n不\tbu2\t1%\n對\tdui4\n起\tqi3\n了\tle5\t95%\n了\tliao3\t5%\n"
             "對不起\tdui4 bu5 qi3\n對了\tdui4 le5\n");
  write_file(dir_.file("essay.txt"), "不\t100\n對\t50\n起\t30\n了\t20\n對不起\t20\n");
  const auto model_path = dir_.file("neutral.db");
  ASSERT_EQ(compile(model_path).status, 0);
  auto model = model::open_model_database(model_path.string());
  ASSERT_TRUE(model) << model.error().message();
  using Rows = std::vector<std::pair<std::string, double>>;
  const auto rows = [&](const char* reading) {
    Rows out;
    for (const auto& row : table::query_unigrams(*model, key_of(reading)).value_or(std::vector<model::Unigram>{})) {
      out.emplace_back(row.current, row.probability);
    }
    return out;
  };
  EXPECT_EQ(rows("ㄅㄨ˙"), (Rows{{"不", std::log10(100 * 0.01 / 220)}}));
  EXPECT_EQ(rows("ㄅㄨˋ"), (Rows{{"不", std::log10(100 * 0.99 / 220)}}));
  EXPECT_EQ(rows("ㄌㄜ˙"), (Rows{{"了", std::log10(20 * 0.95 / 220)}}));
  EXPECT_TRUE(rows("ㄑㄧ˙").empty());
  EXPECT_EQ(rows("ㄉㄨㄟˋ,ㄅㄨ˙,ㄑㄧˇ"), (Rows{{"對不起", std::log10(20 * 0.5 / 220)}}));
  EXPECT_EQ(rows("ㄉㄨㄟˋ,ㄅㄨˋ,ㄑㄧˇ"), (Rows{{"對不起", std::log10(20 * 0.5 / 220)}}));
  EXPECT_EQ(rows("ㄉㄨㄟˋ,ㄌㄜ˙").size(), 1u);
  EXPECT_TRUE(rows("ㄉㄨㄟˋ,ㄌㄧㄠˇ").empty());
  using Values = std::vector<std::string>;
  EXPECT_EQ(table::query_values(*model, DictionaryTable::Bopomofo, key_of("ㄅㄨ˙")).value_or(Values{}),
            (Values{"不"}));
}

// A small corpus whose estimate is worked out by hand. With the fixture
// lexicon "今天天氣" is cut 今天|天氣, "今天我" 今天|我, "我的" 我|的:
// words 今天 3, 天氣 2, 我 2, 的 1 (N = 8); pairs 今天→天氣 2, 今天→我 1,
// 我→的 1; sentence starts 今天 3, 我 1.
TEST_F(ModelCompilerTest, BigramsAndBackoffsFollowTheCorpusCounts) {
  write_file(dir_.file("corpus.txt"), "今天天氣\n今天天氣\n今天我\n我的\n");
  const auto model_path = dir_.file("pairs.db");
  const auto run = test::compile_sources(dir_.path(), model_path, FERROLUNE_DATA_DIR,
                                         {"--corpus", dir_.file("corpus.txt").string()});
  ASSERT_EQ(run.status, 0) << run.output;
  auto model = model::open_model_database(model_path.string());
  ASSERT_TRUE(model) << model.error().message();
  const auto unigram = [&](const std::string& key, const std::string& text) {
    for (const auto& row : table::query_unigrams(*model, key).value_or(std::vector<model::Unigram>{})) {
      if (row.current == text) return row;
    }
    return model::Unigram{key, "missing", NAN, NAN};
  };
  const auto blended = [](double corpus, double list) { return 0.8 * corpus / 8 + 0.2 * list / kTotal; };
  const std::string today = key_of("ㄐㄧㄣ,ㄊㄧㄢ");
  const std::string weather = key_of("ㄊㄧㄢ,ㄑㄧˋ");

  // Unigrams blend the corpus with the frequency list.
  EXPECT_DOUBLE_EQ(unigram(today, "今天").probability, std::log10(blended(3, 200)));
  EXPECT_DOUBLE_EQ(unigram(weather, "天氣").probability, std::log10(blended(2, 50)));
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄉㄜ˙"), "的").probability, std::log10(blended(1, 5000) * 0.9));

  // 今天→天氣 is kept: (2 - 0.75) / 3; 今天→我 is below the cut-off, so
  // 今天's backoff gives the rest to every other word.
  const auto pairs = table::query_bigrams(*model, today + " " + weather);
  ASSERT_TRUE(pairs.has_value());
  ASSERT_EQ(pairs->size(), 1u);
  EXPECT_EQ(pairs->front().previous, "今天");
  EXPECT_EQ(pairs->front().current, "天氣");
  const double p = (2 - 0.75) / 3;
  EXPECT_DOUBLE_EQ(pairs->front().probability, std::log10(p));
  EXPECT_DOUBLE_EQ(unigram(today, "今天").backoff, std::log10((1 - p) / (1 - blended(2, 50))));
  EXPECT_TRUE(table::query_bigrams(*model, today + " " + key_of("ㄨㄛˇ")).value_or(std::vector<model::Bigram>{1}).empty());
  // 我 has no kept pair: backoff 0, the unigram stands.
  EXPECT_DOUBLE_EQ(unigram(key_of("ㄨㄛˇ"), "我").backoff, 0.0);
  // A composition's first word, after the start marker.
  const auto start = table::query_bigrams(*model, "! " + today);
  ASSERT_TRUE(start.has_value());
  ASSERT_EQ(start->size(), 1u);
  EXPECT_EQ(start->front().previous, "");
  EXPECT_DOUBLE_EQ(start->front().probability, std::log10((3 - 0.75) / 4));

  // Without word pairs the unigrams stay blended; without the corpus they
  // are the frequency list's.
  const auto plain_path = dir_.file("plain.db");
  ASSERT_EQ(test::compile_sources(dir_.path(), plain_path, FERROLUNE_DATA_DIR,
                                  {"--corpus", dir_.file("corpus.txt").string(), "--no-bigrams"})
                .status,
            0);
  auto plain = model::open_model_database(plain_path.string());
  ASSERT_TRUE(plain);
  EXPECT_TRUE(table::query_bigrams(*plain, today + " " + weather).value_or(std::vector<model::Bigram>{1}).empty());
  const auto plain_rows = table::query_unigrams(*plain, today).value_or(std::vector<model::Unigram>{});
  ASSERT_EQ(plain_rows.size(), 1u);
  EXPECT_DOUBLE_EQ(plain_rows.front().probability, std::log10(blended(3, 200)));
  EXPECT_DOUBLE_EQ(plain_rows.front().backoff, 0.0);
}

// Two characters that the corpus shows side by side, each standing alone in
// the cut, become a word read like a listed one: 我的 after ten sentences
// (Dice 1), not after nine, and not when 我 also stands alone apart from 的
// so often that the pair holds less than half of their single occurrences
// (2·10 / (35 + 10) < 0.5).
TEST_F(ModelCompilerTest, PairsOfCharactersThatTheCorpusJoinsBecomeWords) {
  const auto repeat = [](const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line + "\n";
    return out;
  };
  const struct {
    std::string corpus;
    bool found;
  } cases[] = {{repeat("我的", 10), true},
               {repeat("我的", 9), false},
               {repeat("我的", 10) + repeat("今天我", 25), false}};
  for (const auto& [corpus, found] : cases) {
    write_file(dir_.file("corpus.txt"), corpus);
    const auto model_path = dir_.file("found.db");
    std::filesystem::remove(model_path);
    const auto run = test::compile_sources(dir_.path(), model_path, FERROLUNE_DATA_DIR,
                                           {"--corpus", dir_.file("corpus.txt").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    auto model = model::open_model_database(model_path.string());
    ASSERT_TRUE(model) << model.error().message();
    std::vector<std::string> words;
    for (const auto& reading : {"ㄨㄛˇ,ㄉㄜ˙", "ㄨㄛˇ,ㄉㄧˋ"}) {
      for (const auto& row : table::query_unigrams(*model, key_of(reading)).value_or(std::vector<model::Unigram>{})) {
        words.push_back(row.current);
      }
    }
    const std::vector<std::string> expected = found ? std::vector<std::string>{"我的", "我的"}
                                                    : std::vector<std::string>{};
    EXPECT_EQ(words, expected) << corpus.size() << " bytes of corpus";
  }
}

TEST_F(ModelCompilerTest, SameInputsGiveIdenticalFiles) {
  write_file(dir_.file("corpus.txt"), "今天天氣\n我的天氣\n今天天氣\n一個我的\n一個我的\n今天我\n");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--no-corpus"}, std::vector<std::string>{"--corpus", dir_.file("corpus.txt").string()}}) {
    ASSERT_EQ(test::compile_sources(dir_.path(), dir_.file("first.db"), FERROLUNE_DATA_DIR, options).status, 0);
    ASSERT_EQ(test::compile_sources(dir_.path(), dir_.file("second.db"), FERROLUNE_DATA_DIR, options).status, 0);
    const std::string first = read_bytes(dir_.file("first.db"));
    EXPECT_GT(first.size(), 0u);
    EXPECT_TRUE(first == read_bytes(dir_.file("second.db"))) << options.back();
  }
}

TEST_F(ModelCompilerTest, BrokenInputsAreRefusedWithoutAModel) {
  struct Case {
    const char* file;
    std::string content;
    const char* message;
  };
  const Case cases[] = {
      {"essay.txt", "我\t1000\n的\tmany\n", "essay.txt:2"},
      {"pinyin.yaml", "---\nname: x\n我\two3\n", "does not end"},
      {"pinyin.yaml", "---\n...\n我\two3\tninety%\n", "pinyin.yaml:3"},
      {"cangjie.yaml", "---\n...\n我\n", "cangjie.yaml:3"},
      {"essay.txt", "我\t0\n", "counts no occurrence"},
  };
  for (const auto& broken : cases) {
    reset_sources();
    write_file(dir_.file(broken.file), broken.content);
    const auto output = dir_.file("broken.db");
    const auto run = compile(output);
    EXPECT_EQ(run.status, 1) << broken.content;
    EXPECT_NE(run.output.find(broken.message), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(output)) << broken.content;
  }

  // A data directory without its files, and a data file with a typing slip.
  reset_sources();
  std::filesystem::create_directory(dir_.file("data"));
  auto run = compile(dir_.file("broken.db"), dir_.file("data"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("cangjie_radicals.txt"), std::string::npos) << run.output;
  for (const auto& entry : std::filesystem::directory_iterator(FERROLUNE_DATA_DIR)) {
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), dir_.file("data") / entry.path().filename());
  }
  write_file(dir_.file("data/control_lists.txt"), "_ctrl_ab\t，\n");
  run = compile(dir_.file("broken.db"), dir_.file("data"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("control_lists.txt:1: unknown key form"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("broken.db")));
}

}  // namespace
}  // namespace ferrolune
