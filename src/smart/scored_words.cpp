#include "smart/scored_words.h"

#include <algorithm>

namespace ferrolune::smart {

namespace {

template <class Entries>
auto lower_bound_by_key(Entries& entries, std::string_view key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto& entry, std::string_view k) { return entry.first < k; });
}

}  // namespace

BackoffMap::BackoffMap(std::span<const model::Unigram> rows) {
  first_rows_.resize(rows.size());
  for (std::uint32_t i = 0; i < first_rows_.size(); ++i) first_rows_[i] = i;
  const auto by_word = [&](std::uint32_t a, std::uint32_t b) { return rows[a].current < rows[b].current; };
  std::stable_sort(first_rows_.begin(), first_rows_.end(), by_word);
  auto last = std::unique(first_rows_.begin(), first_rows_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return rows[a].current == rows[b].current;
  });
  first_rows_.erase(last, first_rows_.end());
}

std::optional<double> BackoffMap::find(std::span<const model::Unigram> rows, std::string_view word) const {
  auto found = std::lower_bound(first_rows_.begin(), first_rows_.end(), word,
                                [&](std::uint32_t row, std::string_view w) { return rows[row].current < w; });
  if (found == first_rows_.end() || rows[*found].current != word) return std::nullopt;
  return rows[*found].backoff;
}

bool WordList::contains(std::string_view word) const {
  return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.current == word; });
}

PairTable::PairTable(std::span<const model::Bigram> rows) {
  for (const auto& row : rows) {
    auto group = lower_bound_by_key(groups_, row.previous);
    if (group == groups_.end() || group->first != row.previous) {
      group = groups_.emplace(group, row.previous, std::vector<PairWord>{});
    }
    group->second.push_back(PairWord{row.current, row.probability});
  }
}

const std::vector<PairWord>* PairTable::find(std::string_view previous) const {
  auto found = lower_bound_by_key(groups_, previous);
  return found == groups_.end() || found->first != previous ? nullptr : &found->second;
}

std::vector<PairWord>* PairTable::find(std::string_view previous) {
  auto found = lower_bound_by_key(groups_, previous);
  return found == groups_.end() || found->first != previous ? nullptr : &found->second;
}

}  // namespace ferrolune::smart
