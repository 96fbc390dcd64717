// The lexicon: every character and word the model knows, with reading keys,
// reading shares and corpus counts, merged from the Pinyin dictionary and
// the frequency list.
//
//   - Characters keep each distinct reading key with its share (0..1). Given
//     percentages are used as they are (normalised to a sum of 1); readings
//     without one share what the given ones leave; when a character with
//     several readings has no percentages at all, its readings are weighted
//     by how often the dictionary's words read it that way (each word
//     counted by its corpus frequency plus one, add-one smoothed).
//   - A character's dominant reading is its most common one (the largest
//     share; the first in dictionary order on a tie). The dictionary leaves
//     out the words whose reading follows from their characters, so such
//     readings are what derives the reading of a listed word.
//   - A character also gets the neutral-tone readings that the dictionary's
//     own words give it but its character entry lacks (不 of 對不起, 西 of
//     東西), each with the share kNeutralShare on top of the others, which
//     keep theirs (and so every use made of them). People type these
//     syllables, and a syllable that no character reads alone cannot be
//     typed at all, so the words holding it could never be reached.
//   - A dictionary word read with a neutral tone also gets the reading in
//     which each neutral syllable takes its character's most usual full
//     tone of the same syllable (意思 ㄧˋ ㄙ), unless the dictionary lists
//     it; it is a reading without a given share.
//   - Words are the dictionary's words (every reading of each, with its
//     share: given percentages as for characters, the rest split evenly
//     among the readings without one) followed by the frequency list's
//     further words of 2 to 8 characters, in frequency-list order. Such a
//     word is read with every combination of its characters' dominant
//     readings and readings of at least kDerivedShare, each with the
//     product of the characters' shares; the kDerivedReadings most likely
//     are kept and their shares renormalised, so the word is found however
//     a polyphonic character is typed, ranked by how usual that reading is.
//
// Rows that cannot be used are counted in the report with their reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compile_report.h"
#include "open_sources.h"
#include "pinyin_reading.h"

namespace ferrolune::model_compiler {

// The lattice of the engine never spans more syllables than this.
inline constexpr std::size_t kMaximumWordLength = 8;
// A character's less usual reading used to read a listed word.
inline constexpr double kDerivedShare = 0.05;
// The readings a listed word gets at most.
inline constexpr std::size_t kDerivedReadings = 4;
// The share of a neutral-tone reading taken from a character's words.
inline constexpr double kNeutralShare = 0.01;
// The count given to words the frequency list lacks (or counts as 0).
inline constexpr double kFloorCount = 0.5;

struct CharacterReading {
  std::string qstring;  // one syllable
  double share = 0;     // 0..1
};

struct Character {
  std::string text;
  std::vector<CharacterReading> readings;  // dictionary order, distinct keys
  // The most common reading's key.
  std::string dominant;
};

struct Word {
  std::string text;
  std::string qstring;
  bool derived = false;  // reading derived from its characters
  double share = 1;      // this reading's share of the word's count, 0..1
};

class Lexicon {
 public:
  std::vector<Character> characters;  // in dictionary order
  std::vector<Word> words;

  // The corpus count of a text (0 when the list lacks it) and the total.
  std::uint64_t count(std::string_view text) const;
  std::uint64_t total() const { return total_; }
  // log10 of a (weighted) count relative to the total, floored at kFloorCount.
  double probability(double weighted_count) const;
  // The character entry of a one-character text, or null.
  const Character* character(std::string_view text) const;

 private:
  friend std::expected<Lexicon, std::string> build_lexicon(const PinyinDictionary&, const FrequencyList&,
                                                           PinyinConverter&, CompileReport&);
  std::unordered_map<std::string, std::uint64_t> counts_;
  std::unordered_map<std::string, std::size_t> character_index_;
  std::uint64_t total_ = 1;
};

// Adds a word of 2 to 8 characters that neither source lists, read like a
// listed word the dictionary lacks; false (and nothing added) when one of
// its characters has no reading.
bool add_derived_word(Lexicon& lexicon, std::string_view text);

std::expected<Lexicon, std::string> build_lexicon(const PinyinDictionary& dictionary,
                                                  const FrequencyList& frequencies,
                                                  PinyinConverter& converter, CompileReport& report);

}  // namespace ferrolune::model_compiler
