// The scored lists a lattice node is built from: a word list (the words of
// one reading key, best first, with the backoff of each word), and a pair
// table (for each previous word, the words that may follow it, highest
// probability first). Both are immutable once built and shared between the
// nodes and caches that use them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/records.h"

namespace ferrolune::smart {

// Word -> backoff, looked up when the word is the previous word. A word
// listed twice keeps the backoff of its first (best) row. The map holds
// only row numbers; it is asked with the rows it was built from.
class BackoffMap {
 public:
  BackoffMap() = default;
  explicit BackoffMap(std::span<const model::Unigram> rows);

  std::optional<double> find(std::span<const model::Unigram> rows, std::string_view word) const;
  bool empty() const noexcept { return first_rows_.empty(); }

 private:
  std::vector<std::uint32_t> first_rows_;  // each word's first row, by word
};

// The rows either belong to the list or are shared with the model's row
// memo, when the stored rows are already the list (the common case for a
// syllable's characters): copies share them too.
struct WordList {
  std::span<const model::Unigram> rows;  // best first
  BackoffMap backoffs;                   // of `rows`

  WordList() = default;
  explicit WordList(std::vector<model::Unigram> sorted_rows)
      : WordList(std::make_shared<const std::vector<model::Unigram>>(std::move(sorted_rows))) {}
  explicit WordList(std::shared_ptr<const std::vector<model::Unigram>> sorted_rows)
      : rows(*sorted_rows), backoffs(rows), storage_(std::move(sorted_rows)) {}
  // `backoffs` must be the map of exactly these rows.
  WordList(std::shared_ptr<const std::vector<model::Unigram>> sorted_rows, BackoffMap backoffs_of_rows)
      : rows(*sorted_rows), backoffs(std::move(backoffs_of_rows)), storage_(std::move(sorted_rows)) {}

  bool contains(std::string_view word) const;
  std::optional<double> backoff(std::string_view word) const { return backoffs.find(rows, word); }

 private:
  std::shared_ptr<const std::vector<model::Unigram>> storage_;
};

struct PairWord {
  std::string word;
  double probability = 0;
  friend bool operator==(const PairWord&, const PairWord&) = default;
};

class PairTable {
 public:
  PairTable() = default;
  // Groups rows (already highest first) by `previous`; each group keeps
  // the rows' order.
  explicit PairTable(std::span<const model::Bigram> rows);

  const std::vector<PairWord>* find(std::string_view previous) const;
  std::vector<PairWord>* find(std::string_view previous);
  bool empty() const noexcept { return groups_.empty(); }

 private:
  std::vector<std::pair<std::string, std::vector<PairWord>>> groups_;  // sorted by previous
};

}  // namespace ferrolune::smart
