// The back-off bigram model estimated from running text.
//
// The corpus sentences are written in Taiwan forms and cut into words of
// the lexicon: the cut with the highest product of the words' frequency-
// list probabilities (characters the lexicon lacks stand alone), then cut
// again with the blended probabilities below, estimated from the first
// cut. From the words and adjacent pairs of the second cut:
//
//   - unigram P(w) = λ c(w)/N + (1 - λ) f(w)/F, the corpus count c blended
//     with the frequency-list count f (N and F the totals), so that the
//     vocabulary of the corpus does not crowd out everyday words; at least
//     the floor (1 - λ) 0.5/F;
//   - for a pair seen at least `cutoff` times, P(w | h) = (c(h w) - D) / c(h),
//     absolute discounting with c(h) the count of h before any word;
//   - the back-off weight of h, α(h) = (1 - Σ P(w | h)) / (1 - Σ P(w)) over
//     the kept pairs of h, so that P(· | h) sums to one over all words when
//     every other word is scored α(h) P(w); 1 when h has no kept pair.
//
// A bigram row is written for every reading key of h (and its polyphone
// alias key, polyphone_groups.h) and of w: pair key
// "key(h) key(w)", probability log10(P(w | h) share(w's key)), matching the
// unigram rows, which are log10(P(w) share(key)); the backoff column of
// every row of h holds log10 α(h). The start of a sentence counts as a
// history too: the empty word under the engine's start marker key "!",
// so that the first word of a composition is scored after it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "compile_report.h"
#include "corpus_text.h"
#include "lexicon.h"
#include "model_content.h"
#include "taiwan_forms.h"

namespace ferrolune::model_compiler {

struct WordPairOptions {
  double discount = 0.75;
  std::size_t cutoff = 2;
  double corpus_weight = 0.8;  // λ
  // Readings with a smaller share of their word get no bigram rows.
  double minimum_share = 0.02;
};

struct LanguageEstimate {
  WordPairOptions options;
  // log10 P(w) before reading shares, for every text of the lexicon.
  std::unordered_map<std::string, double> unigram;
  double floor = 0;  // log10 of the floor probability
  std::unordered_map<std::string, double> backoff;  // log10 α(h), for h with kept pairs
  std::vector<BigramRow> bigrams;  // sorted by qstring, previous, best first
  std::size_t tokens = 0;          // words counted in the corpus
};

// Words the lexicon lacks but the corpus shows: two characters that the
// first cut leaves standing alone side by side at least kFoundWordCount
// times, and together so much more often than apart that the pair holds at
// least kFoundWordShare of their occurrences as single characters (Dice
// coefficient 2 c(ab) / (c(a) + c(b))): 串流, 縮排, 漸層 of the interface texts.
// Sorted by text.
inline constexpr std::size_t kFoundWordCount = 10;
inline constexpr double kFoundWordShare = 0.5;
std::vector<std::string> find_corpus_words(const Lexicon& lexicon, const CorpusText& corpus,
                                           const TaiwanForms& forms);

LanguageEstimate estimate_language_model(const Lexicon& lexicon, const CorpusText& corpus,
                                         const TaiwanForms& forms, const WordPairOptions& options,
                                         CompileReport& report);

}  // namespace ferrolune::model_compiler
