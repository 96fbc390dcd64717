/*
 * Cuts corpus sentences into lexicon words with a dynamic-programming search over scalar
 * boundaries, then counts words and adjacent pairs. find_corpus_words uses one cut to spot
 * two-character words the lexicon lacks. estimate_language_model cuts twice, rescoring words with
 * blended probabilities between cuts, then derives floored unigrams, absolutely discounted bigrams
 * and back-off weights, and writes bigram rows under reading keys. Each call builds its own
 * Vocabulary, which segment grows with unknown single characters, so arrays indexed by word id
 * must be resized after every cut.
 */
#include "word_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "polyphone_groups.h"

namespace ferrolune::model_compiler {
namespace {

// Transparent hashing lets segment look up a string_view slice without building a std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
using TextIds = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

struct Reading {
  std::string qstring;
  double share;
};

// Word ids, their texts, readings and segmentation scores.
struct Vocabulary {
  TextIds ids;
  std::vector<std::string> texts;
  std::vector<std::vector<Reading>> readings;
  std::vector<double> score;  // log10 frequency-list probability

  // A repeated text keeps its first id and first score; callers still append its readings, so a
  // character that is also a word gets both sets.
  std::uint32_t add(std::string_view text, double score_if_new) {
    const auto [slot, fresh] = ids.emplace(std::string(text), static_cast<std::uint32_t>(texts.size()));
    if (fresh) {
      texts.emplace_back(text);
      readings.emplace_back();
      score.push_back(score_if_new);
    }
    return slot->second;
  }
};

// The start of a sentence is word 0: the empty text under the engine's
// start marker key, the previous word of a composition's first word.
constexpr std::uint32_t kStart = 0;
constexpr const char* kStartKey = "!";

Vocabulary vocabulary_of(const Lexicon& lexicon) {
  Vocabulary vocabulary;
  // The first add gets id 0, which is what kStart relies on.
  vocabulary.add("", 0);
  vocabulary.readings[kStart].push_back({kStartKey, 1.0});
  const auto score = [&](const std::string& text) {
    return lexicon.probability(static_cast<double>(lexicon.count(text)));
  };
  for (const auto& character : lexicon.characters) {
    const auto id = vocabulary.add(character.text, score(character.text));
    for (const auto& reading : character.readings) {
      vocabulary.readings[id].push_back({reading.qstring, reading.share});
    }
  }
  for (const auto& word : lexicon.words) {
    const auto id = vocabulary.add(word.text, score(word.text));
    vocabulary.readings[id].push_back({word.qstring, word.share});
  }
  return vocabulary;
}

// The most probable cut of a sentence into vocabulary words.
std::vector<std::uint32_t> segment(std::string_view sentence, Vocabulary& vocabulary, double unknown_score) {
  // Byte offsets of each scalar boundary: for a two-scalar sentence of one-byte scalars they are
  // {0, 1, 2} and n is 2.
  std::vector<std::size_t> offsets{0};
  for (std::size_t pos = 0; base::next_scalar(sentence, pos);) offsets.push_back(pos);
  const std::size_t n = offsets.size() - 1;
  // best[i] is the best summed score of cutting the first i scalars; minus infinity marks a
  // position not yet reached.
  std::vector<double> best(n + 1, -std::numeric_limits<double>::infinity());
  std::vector<std::uint32_t> word(n + 1, 0);
  std::vector<std::size_t> from(n + 1, 0);
  best[0] = 0;
  for (std::size_t end = 1; end <= n; ++end) {
    // Candidate words are at most kMaximumWordLength scalars long.
    for (std::size_t length = 1; length <= std::min(end, kMaximumWordLength); ++length) {
      const std::size_t start = end - length;
      const auto text = sentence.substr(offsets[start], offsets[end] - offsets[start]);
      const auto found = vocabulary.ids.find(text);
      double score = 0;
      std::uint32_t id = 0;
      if (found != vocabulary.ids.end()) {
        id = found->second;
        score = vocabulary.score[id];
      } else if (length == 1) {
        id = vocabulary.add(text, unknown_score);
        score = unknown_score;
      } else {
        continue;
      }
      // Strict comparison keeps the earlier candidate, the shorter word ending here, on a tie.
      if (best[start] + score > best[end]) {
        best[end] = best[start] + score;
        word[end] = id;
        from[end] = start;
      }
    }
  }
  std::vector<std::uint32_t> words;
  for (std::size_t end = n; end > 0; end = from[end]) words.push_back(word[end]);
  std::ranges::reverse(words);
  return words;
}

}  // namespace

std::vector<std::string> find_corpus_words(const Lexicon& lexicon, const CorpusText& corpus,
                                           const TaiwanForms& forms) {
  Vocabulary vocabulary = vocabulary_of(lexicon);
  // Unknown characters score one log10 unit, a factor of ten, below a zero-count lexicon word.
  const double unknown_score = lexicon.probability(0) - 1;
  std::unordered_map<std::uint32_t, std::uint64_t> alone;
  std::unordered_map<std::uint64_t, std::uint64_t> together;
  // True when the word's text is exactly one scalar.
  const auto single = [&](std::uint32_t id) {
    std::size_t pos = 0;
    const std::string_view text = vocabulary.texts[id];
    return base::next_scalar(text, pos) && pos == text.size();
  };
  for (const auto& sentence : corpus.sentences) {
    const auto words = segment(forms.convert(sentence), vocabulary, unknown_score);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (!single(words[i])) continue;
      ++alone[words[i]];
      if (i + 1 < words.size() && single(words[i + 1])) {
        // The key packs the left id into the high 32 bits and the right id into the low 32.
        ++together[(static_cast<std::uint64_t>(words[i]) << 32) | words[i + 1]];
      }
    }
  }
  std::vector<std::string> found;
  for (const auto& [key, count] : together) {
    if (count < kFoundWordCount) continue;
    const auto first = static_cast<std::uint32_t>(key >> 32);
    const auto second = static_cast<std::uint32_t>(key & 0xffffffffu);
    // With 12 pairs, 15 lone a and 13 lone b, Dice is 24 / 28 ≈ 0.86, so ab is kept; the lone
    // counts include the occurrences inside the pairs.
    const double dice = 2.0 * static_cast<double>(count) / static_cast<double>(alone[first] + alone[second]);
    if (dice >= kFoundWordShare) found.push_back(vocabulary.texts[first] + vocabulary.texts[second]);
  }
  // Sorting removes the unordered_map's iteration order from the output.
  std::ranges::sort(found);
  return found;
}

LanguageEstimate estimate_language_model(const Lexicon& lexicon, const CorpusText& corpus,
                                         const TaiwanForms& forms, const WordPairOptions& options,
                                         CompileReport& report) {
  Vocabulary vocabulary = vocabulary_of(lexicon);
  const double unknown_score = lexicon.probability(0) - 1;

  std::vector<std::string> converted;
  converted.reserve(corpus.sentences.size());
  // Sentences are converted once and reused by both cuts.
  for (const auto& sentence : corpus.sentences) converted.push_back(forms.convert(sentence));
  std::vector<std::uint64_t> counts;
  std::vector<std::uint64_t> history;
  std::unordered_map<std::uint64_t, std::uint32_t> pairs;
  std::uint64_t tokens = 0;
  // Resets every count, so the second pass replaces the first rather than adding to it.
  const auto count_corpus = [&] {
    counts.assign(vocabulary.texts.size(), 0);
    history.assign(vocabulary.texts.size(), 0);
    pairs.clear();
    tokens = 0;
    for (const auto& sentence : converted) {
      const auto words = segment(sentence, vocabulary, unknown_score);
      // segment may have added unknown characters, so the id-indexed arrays grow to match.
      if (counts.size() < vocabulary.texts.size()) {
        counts.resize(vocabulary.texts.size(), 0);
        history.resize(vocabulary.texts.size(), 0);
      }
      // Each non-empty sentence counts once as a history of the start word, paired with its first
      // word.
      if (!words.empty()) {
        ++history[kStart];
        ++pairs[(static_cast<std::uint64_t>(kStart) << 32) | words.front()];
      }
      for (std::size_t i = 0; i < words.size(); ++i) {
        ++counts[words[i]];
        ++tokens;
        // A sentence's last word is not counted as a history, so c(h) counts only occurrences of h
        // followed by a word.
        if (i + 1 < words.size()) {
          ++history[words[i]];
          ++pairs[(static_cast<std::uint64_t>(words[i]) << 32) | words[i + 1]];
        }
      }
    }
  };
  count_corpus();
  // Cut the corpus a second time with the blended probabilities, so that
  // the corpus's own vocabulary shapes its segmentation.
  if (tokens > 0) {
    const double list_total = static_cast<double>(lexicon.total());
    const double lambda = options.corpus_weight;
    // Starts at 1 so the start word keeps its score of 0.
    for (std::size_t id = 1; id < vocabulary.texts.size(); ++id) {
      const double p = lambda * static_cast<double>(counts[id]) / static_cast<double>(tokens) +
                       (1 - lambda) * static_cast<double>(lexicon.count(vocabulary.texts[id])) / list_total;
      vocabulary.score[id] = std::log10(std::max(p, (1 - lambda) * kFloorCount / list_total));
    }
    count_corpus();
  }

  LanguageEstimate estimate;
  estimate.options = options;
  estimate.tokens = tokens;
  // With no tokens λ is 0, and every probability comes from the frequency list alone.
  const double lambda = tokens == 0 ? 0 : options.corpus_weight;
  const double list_total = static_cast<double>(lexicon.total());
  const double floor = (1 - lambda) * kFloorCount / list_total;
  estimate.floor = std::log10(floor);
  std::vector<double> unigram(vocabulary.texts.size(), 0);
  for (std::size_t id = 0; id < vocabulary.texts.size(); ++id) {
    const double corpus_part = tokens == 0 ? 0 : static_cast<double>(counts[id]) / static_cast<double>(tokens);
    const double list_part = static_cast<double>(lexicon.count(vocabulary.texts[id])) / list_total;
    // With λ 0.8, c 50 of N 10000 and f 200 of F 1000000: 0.8 × 0.005 + 0.2 × 0.0002 = 0.00404.
    unigram[id] = std::max(floor, lambda * corpus_part + (1 - lambda) * list_part);
    // Only lexicon texts get a unigram, not the start word or characters found only in the corpus.
    if (id != kStart && !vocabulary.readings[id].empty()) estimate.unigram.emplace(vocabulary.texts[id], std::log10(unigram[id]));
  }

  // Kept pairs grouped by history, in id order for a deterministic sum.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> kept;
  for (const auto& [key, count] : pairs) {
    const auto h = static_cast<std::uint32_t>(key >> 32);
    const auto w = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
    // Pairs below the cutoff or touching a word without readings are dropped.
    if (count < options.cutoff || vocabulary.readings[h].empty() || vocabulary.readings[w].empty()) continue;
    kept.emplace_back(key, count);
  }
  // Sorting by the packed key groups each history's pairs, ordered by the following word's id.
  std::ranges::sort(kept);
  // The engine may take a polyphone's alias node as the previous word's
  // node, so a history whose first character is a polyphone also gets its
  // pairs under the alias key.
  const auto groups = polyphone_groups();
  const auto polyphones = polyphone_characters(lexicon, groups);
  // Lists h's reading keys at or above the minimum share, plus, when its first character and the
  // key's first two bytes name a polyphone, that group's alias key followed by the rest of the
  // reading; duplicates are removed.
  const auto previous_keys = [&](std::uint32_t h) {
    std::vector<std::string> keys;
    const std::string first = first_character(vocabulary.texts[h]);
    for (const auto& reading : vocabulary.readings[h]) {
      if (reading.share < options.minimum_share) continue;
      keys.push_back(reading.qstring);
      const auto found = polyphones.find(first + '\t' + reading.qstring.substr(0, 2));
      if (found != polyphones.end()) keys.push_back(found->second->key + reading.qstring.substr(2));
    }
    std::ranges::sort(keys);
    keys.erase(std::ranges::unique(keys).begin(), keys.end());
    return keys;
  };
  // Both counts are taken before rows are expanded under reading keys and deduplicated.
  report.counts["corpus word pairs counted"] = pairs.size();
  report.counts["corpus word pairs kept"] = kept.size();

  // Each pass handles one history's run of kept pairs, [begin, end).
  for (std::size_t begin = 0; begin < kept.size();) {
    const auto h = static_cast<std::uint32_t>(kept[begin].first >> 32);
    std::size_t end = begin;
    double pair_mass = 0;
    double unigram_mass = 0;
    // A kept pair implies its history was counted, so c_h is never zero here.
    const double c_h = static_cast<double>(history[h]);
    for (; end < kept.size() && (kept[end].first >> 32) == h; ++end) {
      const auto w = static_cast<std::uint32_t>(kept[end].first & 0xFFFFFFFFu);
      pair_mass += (static_cast<double>(kept[end].second) - options.discount) / c_h;
      unigram_mass += unigram[w];
    }
    // Counts 4 and 3 after a history seen 10 times give a pair mass of (3.25 + 2.25) / 10 = 0.55;
    // with a unigram mass of 0.01, α = 0.45 / 0.99 ≈ 0.455. The max guards against dividing by
    // zero when the unigram mass reaches 1.
    const double alpha = (1 - pair_mass) / std::max(1e-12, 1 - unigram_mass);
    // The start word gets no backoff entry, since the entries are keyed by text.
    if (h != kStart) estimate.backoff.emplace(vocabulary.texts[h], std::log10(alpha));
    const auto keys = previous_keys(h);
    for (std::size_t i = begin; i < end; ++i) {
      const auto w = static_cast<std::uint32_t>(kept[i].first & 0xFFFFFFFFu);
      const double probability = (static_cast<double>(kept[i].second) - options.discount) / c_h;
      for (const auto& previous : keys) {
        for (const auto& current : vocabulary.readings[w]) {
          if (current.share < options.minimum_share) continue;
          // One row for every previous key crossed with every current reading at or above the
          // minimum share, with the probability scaled by that reading's share.
          estimate.bigrams.push_back({previous + ' ' + current.qstring, vocabulary.texts[h], vocabulary.texts[w],
                                      std::log10(probability * current.share)});
        }
      }
    }
    begin = end;
  }
  // Sorting puts a row's repeats next to each other, the best first, so unique keeps the best.
  std::ranges::sort(estimate.bigrams, [](const BigramRow& a, const BigramRow& b) {
    if (a.qstring != b.qstring) return a.qstring < b.qstring;
    if (a.previous != b.previous) return a.previous < b.previous;
    if (a.probability != b.probability) return a.probability > b.probability;
    return a.current < b.current;
  });
  // A word read the same way twice (a dictionary word also derived) would
  // repeat its row; keep the first.
  const auto repeated = std::ranges::unique(estimate.bigrams, [](const BigramRow& a, const BigramRow& b) {
    return a.qstring == b.qstring && a.previous == b.previous && a.current == b.current;
  });
  // unique returns the tail of repeats to erase.
  estimate.bigrams.erase(repeated.begin(), repeated.end());

  report.counts["corpus sentences"] = corpus.sentences.size();
  report.counts["corpus characters"] = corpus.characters;
  report.counts["corpus words after segmentation"] = tokens;
  report.counts["histories with a back-off weight"] = estimate.backoff.size();
  return estimate;
}

}  // namespace ferrolune::model_compiler
