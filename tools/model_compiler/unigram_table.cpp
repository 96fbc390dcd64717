/*
 * Builds the rows of the unigrams table from the lexicon's characters and words, one row per
 * reading key and text. With a language estimate the probabilities are log10 values from the
 * corpus blend; without one they come from lexicon.probability over counts. The rows are then
 * copied under polyphone alias keys and joined by the default row from the data file. Finally they
 * are sorted so candidates of one key come in falling probability.
 */
#include "unigram_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/utf8.h"
#include "polyphone_groups.h"

namespace ferrolune::model_compiler {
namespace {

// The whole string must parse and be finite: "1.5x", "inf" and "nan" are rejected.
std::optional<double> parse_number(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Each record must be a name and a value, each name at most once. Only current, probability and
// backoff are allowed, with the last two required; current may be left out and stays empty.
std::expected<UnigramRow, std::string> default_row(const DataFile& file) {
  std::map<std::string, std::string> fields;
  for (const auto& record : file.records) {
    const std::string context = file.path.string() + ":" + std::to_string(record.line) + ": ";
    if (record.fields.size() != 2) return std::unexpected(context + "expected a field name, a tab and a value");
    if (!fields.emplace(record.fields[0], record.fields[1]).second) {
      return std::unexpected(context + "field listed twice");
    }
  }
  // The default row is stored under the key "*".
  UnigramRow row{"*", {}, 0, 0};
  for (const auto& [name, value] : fields) {
    if (name == "current") {
      row.current = value;
    } else if (name == "probability" || name == "backoff") {
      const auto number = parse_number(value);
      if (!number) return std::unexpected(file.path.string() + ": " + name + " must be a finite number");
      (name == "probability" ? row.probability : row.backoff) = *number;
    } else {
      return std::unexpected(file.path.string() + ": unknown field " + name);
    }
  }
  if (!fields.contains("probability") || !fields.contains("backoff")) {
    return std::unexpected(file.path.string() + ": needs probability and backoff");
  }
  return row;
}

}  // namespace

std::expected<std::vector<UnigramRow>, std::string> build_unigrams(const Lexicon& lexicon,
                                                                   const DataFile& default_unigram,
                                                                   CompileReport& report,
                                                                   const LanguageEstimate* estimate) {
  auto fallback = default_row(default_unigram);
  if (!fallback) return std::unexpected(fallback.error());

  // (qstring, current) -> best probability; insertion order does not
  // matter because the rows are sorted completely below.
  std::unordered_map<std::string, std::size_t> index;
  std::vector<UnigramRow> rows;
  // The first row of a key and text takes its backoff from the estimate, keyed by text; later
  // duplicates only raise the probability to the larger value.
  const auto add = [&](const std::string& qstring, const std::string& current, double probability) {
    auto [slot, fresh] = index.emplace(qstring + '\t' + current, rows.size());
    if (fresh) {
      double backoff = 0;
      if (estimate) {
        if (const auto found = estimate->backoff.find(current); found != estimate->backoff.end()) {
          backoff = found->second;
        }
      }
      rows.push_back({qstring, current, probability, backoff});
    } else {
      rows[slot->second].probability = std::max(rows[slot->second].probability, probability);
    }
  };

  const auto probability = [&](const std::string& text, double share) {
    // Without an estimate the lexicon turns the text's count, scaled by the reading's share, into
    // the probability.
    if (!estimate) return lexicon.probability(static_cast<double>(lexicon.count(text)) * share);
    const auto found = estimate->unigram.find(text);
    const double word = found == estimate->unigram.end() ? estimate->floor : found->second;
    // In log10 space a share scales the word's value: word -3.0 with share 0.5 gives -3.0 +
    // log10(0.5) ≈ -3.301. The result never falls below the floor, and a share of 0 gives the
    // floor itself.
    return share > 0 ? std::max(estimate->floor, word + std::log10(share)) : estimate->floor;
  };
  for (const auto& character : lexicon.characters) {
    for (const auto& reading : character.readings) {
      add(reading.qstring, character.text, probability(character.text, reading.share));
    }
  }
  for (const auto& word : lexicon.words) add(word.qstring, word.text, probability(word.text, word.share));

  const auto groups = polyphone_groups();
  const auto polyphones = polyphone_characters(lexicon, groups);
  const std::size_t plain_rows = rows.size();
  // Only the rows that existed before this loop are visited, so alias rows never spawn aliases of
  // their own.
  for (std::size_t i = 0; i < plain_rows; ++i) {
    // Copied because add may grow rows and move the row being read.
    const UnigramRow row = rows[i];
    const auto found = polyphones.find(first_character(row.current) + '\t' + row.qstring.substr(0, 2));
    if (found == polyphones.end()) continue;
    // The alias key is the group key followed by the rest of the qstring, so only the first
    // syllable is replaced.
    add(found->second->key + row.qstring.substr(2), row.current, row.probability);
  }
  report.counts["polyphone alias rows"] = rows.size() - plain_rows;

  // The default row is added after the counts and is sorted along with the others under its "*"
  // key.
  rows.push_back(*fallback);
  // Ascending qstring, then higher probability first, then text, so equal inputs always give the
  // same row order.
  std::ranges::sort(rows, [](const UnigramRow& a, const UnigramRow& b) {
    if (a.qstring != b.qstring) return a.qstring < b.qstring;
    if (a.probability != b.probability) return a.probability > b.probability;
    return a.current < b.current;
  });
  return rows;
}

}  // namespace ferrolune::model_compiler
