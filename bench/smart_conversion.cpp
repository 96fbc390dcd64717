// Smart Mandarin conversion: the time of one key (a rollback copy of the
// converter and one reading appended, the lattice completed and walked
// again) on a generated model with 10- and 20-reading compositions; and,
// when a compiled model is present, typing quality over the development
// corpus (first choice, no learning): accuracy and per-key time with word
// pairs on and off, and the 30 most frequent wrong conversions.
//
// Run from the project root. FERROLUNE_MODEL names the compiled model
// (default build/release/model/ZezAri.db), FERROLUNE_CORPUS the corpus
// file (default ../shared/corpus/dev.citation.readings.tsv); with
// FERROLUNE_SHOW_DIFFERENCES set it also prints every clause converted
// wrong with word pairs on (expected, converted).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "bopomofo/reading_codec.h"
#include "bopomofo/syllable.h"
#include "model/model_database.h"
#include "walker/smart_candidates.h"
#include "walker/smart_converter.h"

namespace {

using namespace ferrolune;

// Schema of the generated model: unigrams are keyed by a concatenated reading key, bigrams by two
// keys joined with a space, and only the unigram, bigram and bopomofo key columns are indexed.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE unigrams (qstring TEXT, current TEXT, probability REAL, backoff REAL);
CREATE TABLE bigrams (qstring TEXT, previous TEXT, current TEXT, probability REAL);
CREATE TABLE "Mandarin-bpmf-cin" (key TEXT, value TEXT);
CREATE TABLE "Generic-cj-cin" (key TEXT, value TEXT);
CREATE TABLE "Generic-simplex-cin" (key TEXT, value TEXT);
CREATE INDEX unigrams_qstring ON unigrams (qstring);
CREATE INDEX bigrams_qstring ON bigrams (qstring);
CREATE INDEX bpmf_key ON "Mandarin-bpmf-cin" (key);
)sql";

// Encodes i in two characters, each '0' plus a base-60 digit, low digit first, so keys stay
// distinct for i below 3600; for example, i = 61 gives "11" and i = 300 gives "05".
std::string key_of(int i) {
  std::string key(2, '0');
  key[0] = static_cast<char>('0' + i % 60);
  key[1] = static_cast<char>('0' + i / 60 % 60);
  return key;
}

// 300 syllables with 40 words each, 3000 two-syllable and 1000
// three-syllable words, and a bigram for every two-syllable word.
std::string generated_script() {
  // Streamed, not concatenated: g++ 12 misreports string concatenation in
  // release builds.
  std::ostringstream sql;
  // The whole script runs as one transaction between BEGIN and COMMIT, so its thousands of inserts
  // are written to disk once.
  sql << kSchema << "BEGIN;";
  sql << "INSERT INTO unigrams VALUES ('*', 'x', -8.0, -1.0);";
  // Each syllable's 40 words fall in probability by 0.05 per rank, from -3.0 for word 0 to -4.95
  // for word 39.
  for (int s = 0; s < 300; ++s) {
    for (int w = 0; w < 40; ++w) {
      sql << "INSERT INTO unigrams VALUES ('" << key_of(s) << "','w" << (s * 40 + w) << "',"
          << (-3.0 - w * 0.05) << ",-0.5);";
    }
  }
  // Because i * 7 % 300 repeats every 300 values of i, only 300 distinct key pairs occur, each
  // shared by ten words. For example, i = 1 and i = 301 both give "10" followed by "70". Each
  // bigram links word 0 of the first syllable to word 0 of the second.
  for (int i = 0; i < 3000; ++i) {
    sql << "INSERT INTO unigrams VALUES ('" << key_of(i % 300) << key_of(i * 7 % 300) << "','p"
        << i << "',-4.0,-0.3);";
    sql << "INSERT INTO bigrams VALUES ('" << key_of(i % 300) << " " << key_of(i * 7 % 300)
        << "','w" << (i % 300 * 40) << "','w" << (i * 7 % 300 * 40) << "',-1.5);";
  }
  // i * 13 % 300 also repeats every 300, so the 300 distinct triples get four words each when i <
  // 100 and three otherwise.
  for (int i = 0; i < 1000; ++i) {
    sql << "INSERT INTO unigrams VALUES ('" << key_of(i % 300) << key_of(i * 7 % 300)
        << key_of(i * 13 % 300) << "','t" << i << "',-5.0,-0.2);";
  }
  sql << "COMMIT;";
  return sql.str();
}

// The database is generated once per process, in a fresh temporary directory. Both arguments reuse
// it, but each run opens its own model connection.
void per_key(benchmark::State& state) {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "ferrolune-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    std::filesystem::path file = std::filesystem::path(pattern) / "generated.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // sqlite3_exec runs every statement of the script in turn and stops at the first error.
    if (sqlite3_exec(db, generated_script().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return file;
  }();
  auto model = model::open_model_database(path.string());
  if (!model) {
    state.SkipWithError(model.error().message().c_str());
    return;
  }
  // The converter is first given one reading fewer than the argument, so the timed key brings the
  // composition to exactly 10 or 20 readings.
  const auto readings = static_cast<int>(state.range(0));
  walker::SmartConverter converter;
  for (int i = 0; i + 1 < readings; ++i) {
    (void)converter.insert_reading(*model, converter.readings().size(), key_of(i * 7 % 300));
  }
  int next = 0;
  for (auto _ : state) {
    // The copy is taken inside the timed loop, so its cost counts. The original converter is never
    // changed, so every iteration starts from the same composition.
    walker::SmartConverter copy = converter;  // the session's rollback copy
    // next cycles through all 300 syllables, so successive iterations append different readings.
    auto inserted = copy.insert_reading(*model, copy.readings().size(), key_of(next++ % 300));
    benchmark::DoNotOptimize(inserted);
    // Reading the segments keeps the completed walk from being optimised away.
    benchmark::DoNotOptimize(copy.segments());
  }
}
BENCHMARK(per_key)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);


// Decodes UTF-8 into code points until next_scalar returns no value, so accuracy is counted per
// character, not per byte.
std::u32string scalars(const std::string& text) {
  std::u32string out;
  std::size_t pos = 0;
  while (auto c = base::next_scalar(text, pos)) out += *c;
  return out;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) base::append_utf8(out, c);
  return out;
}

// characters counts the expected characters, and correct counts those matched at the same
// position. exact counts whole clauses converted without a difference. key_ms holds one entry per
// syllable inserted.
struct Typing {
  std::size_t characters = 0, correct = 0, clauses = 0, exact = 0;
  std::vector<double> key_ms;
  // Each run of wrong characters, widened to the whole words of the
  // conversion it falls in: "expected\tconverted" -> times.
  std::map<std::string, std::size_t> errors;
};

// Each corpus line is expected to hold the clause, a tab, then space-separated syllables; lines
// without a tab are skipped. Every clause starts from a fresh converter.
Typing type_corpus(const model::ModelDatabase& model, const std::string& corpus_path, bool use_bigrams) {
  Typing typing;
  std::ifstream corpus(corpus_path);
  std::string line;
  while (std::getline(corpus, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string clause = line.substr(0, tab);
    std::istringstream syllables(line.substr(tab + 1));
    walker::SmartConverter converter;
    converter.set_use_bigrams(use_bigrams);
    std::string syllable;
    while (syllables >> syllable) {
      const auto key = bopomofo::syllable_qstring(bopomofo::bopomofo_syllable(syllable));
      const auto begin = std::chrono::steady_clock::now();
      walker::SmartConverter copy = converter;
      // The insertion goes into a copy, which replaces the converter only when insert_reading
      // succeeds and returns true. A rejected syllable leaves the composition as it was, yet its
      // time is still recorded.
      auto inserted = copy.insert_reading(model, copy.readings().size(), key);
      if (inserted && *inserted) converter = std::move(copy);
      typing.key_ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    const auto want = scalars(clause);
    const auto got = scalars(walker::composed_text(converter));
    // Converted characters past the end of the expected clause are not counted as wrong, but they
    // still make the clause inexact.
    for (std::size_t i = 0; i < want.size(); ++i) typing.correct += i < got.size() && got[i] == want[i];
    typing.characters += want.size();
    ++typing.clauses;
    typing.exact += want == got;
    if (want == got) continue;
    if (use_bigrams && std::getenv("FERROLUNE_SHOW_DIFFERENCES") != nullptr) {
      std::fprintf(stderr, "wrong: %s\t%s\n", clause.c_str(), utf8(got).c_str());
    }
    // When the lengths differ, positions cannot be aligned, so the whole clause is recorded as one
    // error.
    if (want.size() != got.size()) {
      ++typing.errors[clause + "\t" + utf8(got)];
      continue;
    }
    // Word boundaries of the conversion, in characters.
    std::vector<bool> boundary(got.size() + 1, false);
    boundary[0] = true;
    std::size_t at = 0;
    // Cumulative segment lengths mark where each converted word ends. The bound check keeps a
    // segment total longer than the text from writing past the array.
    for (const auto& segment : converter.segments()) {
      at += scalars(segment.text).size();
      if (at <= got.size()) boundary[at] = true;
    }
    boundary[got.size()] = true;
    // Each run of wrong characters is widened to the nearest word boundaries. For example, with
    // boundaries at 0, 2 and 5 and only character 3 wrong, the run [3, 4) becomes [2, 5).
    for (std::size_t i = 0; i < got.size();) {
      if (got[i] == want[i]) {
        ++i;
        continue;
      }
      std::size_t first = i, last = i + 1;
      while (last < got.size() && got[last] != want[last]) ++last;
      while (!boundary[first]) --first;
      while (!boundary[last]) ++last;
      ++typing.errors[utf8(std::u32string_view(want).substr(first, last - first)) + "\t" +
                      utf8(std::u32string_view(got).substr(first, last - first))];
      // Resuming after the widened span keeps one word from being reported twice.
      i = last;
    }
  }
  return typing;
}

// Sorting in place lets at(q) take index floor(q × (n − 1)). For example, with 101 keys, the p99
// is element 99.
void report(const char* label, Typing& typing) {
  std::sort(typing.key_ms.begin(), typing.key_ms.end());
  const auto at = [&](double q) {
    return typing.key_ms[static_cast<std::size_t>(q * static_cast<double>(typing.key_ms.size() - 1))];
  };
  std::fprintf(stderr,
               "corpus (%s): %zu clauses, character accuracy %.1f %%, exact clauses %.1f %%, "
               "per key median %.3f ms, p99 %.3f ms, max %.3f ms\n",
               label, typing.clauses, 100.0 * static_cast<double>(typing.correct) / static_cast<double>(typing.characters),
               100.0 * static_cast<double>(typing.exact) / static_cast<double>(typing.clauses), at(0.5), at(0.99),
               typing.key_ms.back());
}

void corpus_typing(benchmark::State& state) {
  const char* model_env = std::getenv("FERROLUNE_MODEL");
  const char* corpus_env = std::getenv("FERROLUNE_CORPUS");
  const std::string model_path = model_env ? model_env : "build/release/model/ZezAri.db";
  const std::string corpus_path = corpus_env ? corpus_env : "../shared/corpus/dev.citation.readings.tsv";
  if (!std::filesystem::exists(model_path) || !std::filesystem::exists(corpus_path)) {
    state.SkipWithError("no compiled model or corpus");
    return;
  }
  auto model = model::open_model_database(model_path);
  if (!model) {
    state.SkipWithError(model.error().message().c_str());
    return;
  }
  // Iterations(1) makes both corpus passes run once. Both typings fall inside the timed iteration,
  // but only the word-pairs-on run supplies the error list.
  for (auto _ : state) {
    auto with = type_corpus(*model, corpus_path, true);
    auto without = type_corpus(*model, corpus_path, false);
    report("word pairs on", with);
    report("word pairs off", without);
    // The map holds its entries in key order, so the stable sort by descending count keeps equal
    // counts in lexicographic order.
    std::vector<std::pair<std::string, std::size_t>> errors(with.errors.begin(), with.errors.end());
    std::stable_sort(errors.begin(), errors.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::fprintf(stderr, "most frequent wrong conversions (word pairs on): expected, converted, times\n");
    for (std::size_t i = 0; i < errors.size() && i < 30; ++i) {
      std::fprintf(stderr, "  %s\t%zu\n", errors[i].first.c_str(), errors[i].second);
    }
  }
}
BENCHMARK(corpus_typing)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
