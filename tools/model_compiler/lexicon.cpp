/*
 * Builds the lexicon in passes whose order matters. First the frequency counts are summed. Next
 * the dictionary entries are split into character readings and word readings, and full-tone
 * variants are added for neutral-tone words. Then word shares are set, and character shares are
 * weighted by how the words use each character. Last, frequency-list words the dictionary lacks
 * get derived readings. derived_readings looks characters up through Lexicon::character, so it
 * needs the finished character table; add_derived_word on a lexicon without characters returns
 * false. Every row dropped along the way is counted in the report with its reason.
 */
#include "lexicon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>

#include "base/utf8.h"

namespace ferrolune::model_compiler {
namespace {

// The characters of valid UTF-8 text, each as its own bytes.
std::vector<std::string_view> characters_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // Stops at the first byte that does not start a scalar, so invalid input yields a shortened
    // list.
    if (!base::next_scalar(text, pos)) break;
    out.push_back(text.substr(start, pos - start));
  }
  return out;
}

struct RawReading {
  std::string qstring;
  // Empty when the dictionary gives no percentage for this reading.
  std::optional<double> percent;
};

struct RawCharacter {
  std::string text;
  std::vector<RawReading> readings;
};

// Shares of one character's readings; `usage` is how often the dictionary's
// words read the character with each key.
std::vector<double> shares_of(const RawCharacter& raw, const std::map<std::string, double>* usage) {
  const std::size_t n = raw.readings.size();
  std::vector<double> shares(n, 0.0);
  // A single reading takes the whole share, whatever its percentage says.
  if (n == 1) {
    shares[0] = 1;
    return shares;
  }
  double given = 0;
  std::size_t without = 0;
  for (const auto& reading : raw.readings) {
    if (reading.percent) given += *reading.percent;
    else ++without;
  }
  // With no percentages at all, each reading gets its usage plus one. Usage 3 and 0 gives 4 and 1
  // out of 5, so shares of 0.8 and 0.2; with no usage the split is even.
  if (without == n) {
    double used = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double times = 0;
      if (usage) {
        if (const auto found = usage->find(raw.readings[i].qstring); found != usage->end()) times = found->second;
      }
      shares[i] = times + 1;
      used += times + 1;
    }
    for (double& share : shares) share /= used;
    return shares;
  }
  // Readings without a percentage split what the given ones leave. A at 60 with B and C blank
  // gives 20 each, so 0.6, 0.2 and 0.2. A at 80 and B at 40 leaves nothing, so C gets 0 and A and
  // B become 2/3 and 1/3.
  const double rest = without == 0 ? 0 : std::max(0.0, 100.0 - given) / static_cast<double>(without);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    shares[i] = raw.readings[i].percent ? *raw.readings[i].percent : rest;
    sum += shares[i];
  }
  // When every given percentage is 0, the sum is 0 and the readings are split evenly.
  for (double& share : shares) share = sum > 0 ? share / sum : 1.0 / static_cast<double>(n);
  return shares;
}

}  // namespace

std::uint64_t Lexicon::count(std::string_view text) const {
  const auto found = counts_.find(std::string(text));
  return found == counts_.end() ? 0 : found->second;
}

double Lexicon::probability(double weighted_count) const {
  // A zero count is raised to kFloorCount, so a count of 0 with a total of 1000 gives
  // log10(0.0005), about -3.30.
  return std::log10(std::max(weighted_count, kFloorCount) / static_cast<double>(total_));
}

const Character* Lexicon::character(std::string_view text) const {
  const auto found = character_index_.find(std::string(text));
  // The pointer points into the characters vector and stays valid only while that vector is not
  // grown.
  return found == character_index_.end() ? nullptr : &characters[found->second];
}

namespace {

std::optional<std::vector<std::pair<std::string, double>>> derived_readings(
    const Lexicon& lexicon, const std::vector<std::string_view>& chars) {
  // Every combination of the characters' usual readings, each with the
  // product of their shares; the most likely few, shares renormalised.
  std::vector<std::pair<std::string, double>> readings{{"", 1.0}};
  for (const auto piece : chars) {
    const Character* character = lexicon.character(piece);
    if (!character) return std::nullopt;
    std::vector<std::pair<std::string, double>> longer;
    for (const auto& [key, share] : readings) {
      for (const auto& reading : character->readings) {
        // The dominant reading is always kept, other readings only from kDerivedShare up. A
        // neutral reading added at kNeutralShare therefore takes part only if it is dominant.
        if (reading.qstring != character->dominant && reading.share < kDerivedShare) continue;
        longer.emplace_back(key + reading.qstring, share * reading.share);
      }
    }
    // Trimming after each character keeps at most kDerivedReadings partial keys. The stable sort
    // keeps earlier combinations ahead of later ones on a tie.
    std::ranges::stable_sort(longer, [](const auto& a, const auto& b) { return a.second > b.second; });
    if (longer.size() > kDerivedReadings) longer.resize(kDerivedReadings);
    readings = std::move(longer);
  }
  double sum = 0;
  for (const auto& reading : readings) sum += reading.second;
  for (auto& reading : readings) {
    // For example, X read a 0.7 (dominant) or b 0.3, and Y read c 0.96 or d 0.04. d is below the
    // cut, which leaves ac 0.672 and bc 0.288; renormalised they become 0.7 and 0.3.
    reading.second = sum > 0 ? reading.second / sum : 1.0 / static_cast<double>(readings.size());
  }
  return readings;
}

}  // namespace

bool add_derived_word(Lexicon& lexicon, std::string_view text) {
  const auto chars = characters_of(text);
  if (chars.size() < 2 || chars.size() > kMaximumWordLength) return false;
  const auto readings = derived_readings(lexicon, chars);
  if (!readings) return false;
  for (const auto& [key, share] : *readings) lexicon.words.push_back({std::string(text), key, true, share});
  return true;
}

std::expected<Lexicon, std::string> build_lexicon(const PinyinDictionary& dictionary,
                                                  const FrequencyList& frequencies,
                                                  PinyinConverter& converter, CompileReport& report) {
  Lexicon lexicon;
  std::uint64_t total = 0;
  for (const auto& entry : frequencies.entries) {
    // Repeated frequency-list rows add their counts to the first one.
    auto [slot, fresh] = lexicon.counts_.emplace(entry.text, 0);
    if (!fresh) report.drop("frequency-list duplicates (counts added)", entry.text);
    slot->second += entry.count;
    total += entry.count;
  }
  // A non-zero total is what keeps probability from dividing by zero.
  if (total == 0) return std::unexpected("the frequency list counts no occurrence at all");
  lexicon.total_ = total;

  // Dictionary entries: characters collect their readings, words their keys.
  std::vector<RawCharacter> raw_characters;
  std::unordered_map<std::string, std::size_t> raw_index;
  std::unordered_set<std::string> word_keys;   // text + '\t' + key
  std::unordered_set<std::string> dictionary_words;
  std::vector<RawCharacter> raw_words;  // the same record serves for words
  std::unordered_map<std::string, std::size_t> raw_word_index;
  // The neutral-tone syllables the dictionary's words read each character
  // with, in the order first met.
  std::unordered_map<std::string, std::vector<std::string>> neutral_in_words;
  // The words read with a neutral tone (text, Pinyin), in dictionary order.
  std::vector<std::pair<std::string, std::string>> neutral_words;
  for (const auto& entry : dictionary.entries) {
    const auto key = converter.qstring(entry.pinyin);
    if (!key) {
      report.unconverted_readings.push_back("line " + std::to_string(entry.line) + ": " + entry.text + " " +
                                            entry.pinyin + ": syllable " + key.error());
      ++report.unconverted_syllables[key.error()];
      continue;
    }
    ++report.readings_converted;
    const auto chars = characters_of(entry.text);
    // The key holds two bytes per syllable, so the number of syllables must equal the number of
    // characters.
    if (key->size() != 2 * chars.size()) {
      report.drop("dictionary readings whose syllables do not match the characters",
                  entry.text + " " + entry.pinyin);
      continue;
    }
    if (chars.size() == 1) {
      auto [slot, fresh] = raw_index.emplace(entry.text, raw_characters.size());
      if (fresh) raw_characters.push_back({entry.text, {}});
      auto& readings = raw_characters[slot->second].readings;
      bool merged = false;
      for (auto& reading : readings) {
        if (reading.qstring != *key) continue;
        // A repeated character reading adds its percentage only when both rows have one; either
        // way it stays a single reading.
        if (reading.percent && entry.share) *reading.percent += *entry.share;
        merged = true;
        report.drop("dictionary character readings repeated (shares added)", entry.text + " " + entry.pinyin);
      }
      if (!merged) readings.push_back({*key, entry.share});
      continue;
    }
    if (chars.size() > kMaximumWordLength) {
      report.drop("dictionary words longer than 8 characters", entry.text);
      continue;
    }
    // The same set later stops a full-tone variant that the dictionary already lists.
    if (!word_keys.insert(entry.text + '\t' + *key).second) {
      report.drop("dictionary word readings repeated", entry.text + " " + entry.pinyin);
      continue;
    }
    dictionary_words.insert(entry.text);
    {
      std::size_t syllable = 0;
      // Each space or the end closes a syllable. A syllable ending in '5' is neutral. In "dong1
      // xi5" the end closes syllable 1, so 西 gets the key bytes at offset 2.
      for (std::size_t at = 0; at <= entry.pinyin.size(); ++at) {
        if (at < entry.pinyin.size() && entry.pinyin[at] != ' ') continue;
        if (at > 0 && entry.pinyin[at - 1] == '5' && syllable < chars.size()) {
          auto& keys = neutral_in_words[std::string(chars[syllable])];
          const std::string neutral = key->substr(2 * syllable, 2);
          if (std::ranges::find(keys, neutral) == keys.end()) keys.push_back(neutral);
          // A word with several neutral syllables is recorded once, since its rows follow one
          // another here.
          if (neutral_words.empty() || neutral_words.back().first != entry.text ||
              neutral_words.back().second != entry.pinyin) {
            neutral_words.emplace_back(entry.text, entry.pinyin);
          }
        }
        ++syllable;
      }
    }
    auto [slot, fresh] = raw_word_index.emplace(entry.text, raw_words.size());
    if (fresh) raw_words.push_back({entry.text, {}});
    raw_words[slot->second].readings.push_back({*key, entry.share});
    // The share 1.0 is a placeholder until the word shares are set.
    lexicon.words.push_back({entry.text, *key, false, 1.0});
  }
  // Taiwan reads many words with full tones where the dictionary has only a
  // neutral one (意思 ㄧˋ ㄙ, 衣服 ㄧ ㄈㄨˊ, 認識 ㄖㄣˋ ㄕˋ), and people type
  // them so. Such a word also gets the reading in which each neutral
  // syllable takes the full tone its character is most often read with
  // (the same syllable; the largest given share, else the first in
  // dictionary order), unless the dictionary lists that reading already.
  // It is a further reading without a share of its own.
  std::size_t full_tone_readings = 0;
  for (const auto& [text, pinyin] : neutral_words) {
    const auto chars = characters_of(text);
    std::string full;
    bool changed = false;
    std::size_t syllable = 0;
    // Splits the Pinyin on spaces; once start passes the end, the last syllable has been handled.
    for (std::size_t start = 0; start <= pinyin.size(); ++syllable) {
      std::size_t end = pinyin.find(' ', start);
      if (end == std::string::npos) end = pinyin.size();
      std::string piece = pinyin.substr(start, end - start);
      start = end + 1;
      const auto raw = raw_index.find(std::string(chars[syllable]));
      if (!piece.empty() && piece.back() == '5' && raw != raw_index.end()) {
        const RawReading* best = nullptr;
        std::string best_piece;
        for (const auto& reading : raw_characters[raw->second].readings) {
          for (char tone = '1'; tone <= '4'; ++tone) {
            const std::string toned = piece.substr(0, piece.size() - 1) + tone;
            const auto key = converter.qstring(toned);
            if (!key || *key != reading.qstring) continue;
            // A reading with a percentage beats one without, since value_or gives -1. The strict
            // comparison keeps the first reading in dictionary order on a tie.
            if (!best || reading.percent.value_or(-1) > best->percent.value_or(-1)) {
              best = &reading;
              best_piece = toned;
            }
          }
        }
        if (best) {
          piece = best_piece;
          changed = true;
        }
      }
      if (!full.empty()) full += ' ';
      full += piece;
    }
    if (!changed) continue;
    const auto key = converter.qstring(full);
    if (!key || !word_keys.insert(text + '\t' + *key).second) continue;
    // Every text in neutral_words was added to raw_words by the same dictionary entry, so at()
    // finds it.
    raw_words[raw_word_index.at(text)].readings.push_back({*key, std::nullopt});
    lexicon.words.push_back({text, *key, false, 1.0});
    ++full_tone_readings;
  }
  report.counts["full-tone readings of words read with a neutral tone"] = full_tone_readings;

  // Each word's count is split across its readings like a character's.
  {
    std::unordered_map<std::string, std::size_t> seen_words;
    std::vector<std::vector<double>> word_shares;
    word_shares.reserve(raw_words.size());
    for (const auto& raw : raw_words) word_shares.push_back(shares_of(raw, nullptr));
    for (auto& word : lexicon.words) {
      const std::size_t at = raw_word_index.at(word.text);
      auto [slot, fresh] = seen_words.emplace(word.text, 0);
      // A word's rows appear in lexicon.words in the same order as its readings in raw_words:
      // dictionary rows first, then full-tone ones. The running index per text therefore picks the
      // matching share.
      word.share = word_shares[at][slot->second++];
    }
  }
  if (raw_characters.empty()) return std::unexpected("the Pinyin dictionary has no usable character reading");

  // How the dictionary's words read each character, weighted by frequency.
  std::unordered_map<std::string, std::map<std::string, double>> usage;
  for (const auto& word : lexicon.words) {
    // Adding one lets a word that the list does not count still cast a vote for its readings.
    const double weight = static_cast<double>(lexicon.count(word.text)) * word.share + 1;
    const auto chars = characters_of(word.text);
    for (std::size_t i = 0; i < chars.size(); ++i) {
      usage[std::string(chars[i])][word.qstring.substr(2 * i, 2)] += weight;
    }
  }

  std::size_t neutral_readings = 0;
  for (const auto& raw : raw_characters) {
    const auto found = usage.find(raw.text);
    const auto shares = shares_of(raw, found == usage.end() ? nullptr : &found->second);
    // Neutral-tone readings that only the character's words use.
    std::vector<std::string> neutral;
    if (const auto in_words = neutral_in_words.find(raw.text); in_words != neutral_in_words.end()) {
      for (const auto& key : in_words->second) {
        if (std::ranges::none_of(raw.readings, [&](const RawReading& r) { return r.qstring == key; })) {
          neutral.push_back(key);
        }
      }
    }
    Character character{raw.text, {}, {}};
    double best = -1;
    for (std::size_t i = 0; i < shares.size(); ++i) {
      character.readings.push_back({raw.readings[i].qstring, shares[i]});
      if (shares[i] > best) {
        best = shares[i];
        character.dominant = raw.readings[i].qstring;
      }
    }
    // The extra neutral readings leave the other shares unscaled, so the character's shares then
    // sum to slightly more than 1.
    for (auto& key : neutral) character.readings.push_back({std::move(key), kNeutralShare});
    neutral_readings += neutral.size();
    lexicon.character_index_.emplace(raw.text, lexicon.characters.size());
    lexicon.characters.push_back(std::move(character));
  }

  // Frequency-list words the dictionary lacks, read from their characters.
  std::unordered_set<std::string> listed;
  std::size_t derived = 0;
  std::size_t other_readings = 0;
  for (const auto& entry : frequencies.entries) {
    // Skips repeated list rows, whose counts were already merged, and words the dictionary reads
    // itself.
    if (!listed.insert(entry.text).second || dictionary_words.contains(entry.text)) continue;
    const auto chars = characters_of(entry.text);
    if (chars.size() == 1) {
      if (!lexicon.character(entry.text)) {
        report.drop("frequency-list characters without a dictionary reading", entry.text);
      }
      continue;
    }
    if (chars.size() > kMaximumWordLength) {
      report.drop("frequency-list words longer than 8 characters", entry.text);
      continue;
    }
    auto readings = derived_readings(lexicon, chars);
    if (!readings) {
      report.drop("frequency-list words with a character the dictionary cannot read", entry.text);
      continue;
    }
    for (const auto& [key, share] : *readings) {
      lexicon.words.push_back({entry.text, key, true, share});
      // Counts every derived reading except the most likely one, which is counted in derived.
      if (key != readings->front().first) ++other_readings;
    }
    ++derived;
  }
  report.counts["frequency-list words given derived readings"] = derived;
  report.counts["dictionary characters"] = lexicon.characters.size();
  report.counts["neutral-tone readings taken from the dictionary's words"] = neutral_readings;
  report.counts["derived words' further readings"] = other_readings;
  // What is left are the dictionary's own word readings, including the full-tone variants.
  report.counts["dictionary word readings"] = lexicon.words.size() - derived - other_readings;
  return lexicon;
}

}  // namespace ferrolune::model_compiler
