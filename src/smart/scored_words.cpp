/*
 * Builds and searches the two sorted lookups behind word lists and pair tables. BackoffMap keeps
 * one row number per distinct word, the word's first row, ordered by word text, and find locates a
 * word by binary search over those row numbers. PairTable groups bigram rows by previous word in a
 * vector that stays sorted as groups are inserted, and find uses the same binary search.
 */
#include "smart/scored_words.h"

#include <algorithm>

#include "base/leading_bytes.h"

namespace ferrolune::smart {

namespace {

// Binary search over pairs sorted by their first member: returns the first entry whose key is not
// less than `key`, or end.
template <class Entries>
auto lower_bound_by_key(Entries& entries, std::string_view key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto& entry, std::string_view k) { return entry.first < k; });
}

}  // namespace

BackoffMap::BackoffMap(std::span<const model::Unigram> rows) {
  // Sorted by word, each word's rows in row order, so the first of equal
  // words is its best row. Most words are one or two characters, which the
  // leading eight bytes already tell apart without comparing the texts.
  struct Entry {
    std::uint64_t lead;
    std::uint32_t row;
  };
  std::vector<Entry> entries(rows.size());
  // Each entry pairs the word's leading bytes with its row number, so the sort compares full texts
  // only when two leads are equal.
  for (std::uint32_t i = 0; i < entries.size(); ++i) entries[i] = Entry{base::leading_bytes(rows[i].current), i};
  // Leads decide first while find searches by full text, so this order relies on leads ordering as
  // their texts do; equal words fall back to row order, putting the lowest row first.
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.lead != b.lead) return a.lead < b.lead;
    if (const int order = rows[a.row].current.compare(rows[b.row].current); order != 0) return order < 0;
    return a.row < b.row;
  });
  first_rows_.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Equal words are adjacent after the sort, so only the first and lowest row of each is kept:
    // rows "甲", "乙", "甲" keep rows 0 and 1 and drop row 2.
    if (i > 0 && entries[i].lead == entries[i - 1].lead &&
        rows[entries[i].row].current == rows[entries[i - 1].row].current) {
      continue;
    }
    first_rows_.push_back(entries[i].row);
  }
}

std::optional<double> BackoffMap::find(std::span<const model::Unigram> rows, std::string_view word) const {
  auto found = std::lower_bound(first_rows_.begin(), first_rows_.end(), word,
                                [&](std::uint32_t row, std::string_view w) { return rows[row].current < w; });
  // An absent word gives nullopt. `rows` must be the span the map was built from, or the stored
  // row numbers index the wrong words.
  if (found == first_rows_.end() || rows[*found].current != word) return std::nullopt;
  return rows[*found].backoff;
}

bool WordList::contains(std::string_view word) const {
  // A linear scan over the rows; the backoff map is not used here.
  return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.current == word; });
}

PairTable::PairTable(std::span<const model::Bigram> rows) {
  for (const auto& row : rows) {
    // A previous word not seen yet gets a new group inserted at its sorted place, which keeps
    // groups_ ordered for find.
    auto group = lower_bound_by_key(groups_, row.previous);
    if (group == groups_.end() || group->first != row.previous) {
      group = groups_.emplace(group, row.previous, std::vector<PairWord>{});
    }
    // Appending keeps each group in input order, so a group's front is its best pair when the
    // input is highest first.
    group->second.push_back(PairWord{row.current, row.probability});
  }
}

const std::vector<PairWord>* PairTable::find(std::string_view previous) const {
  auto found = lower_bound_by_key(groups_, previous);
  return found == groups_.end() || found->first != previous ? nullptr : &found->second;
}

// Same search as the const overload, returning nullptr when no group has this previous word; this
// overload lets a caller edit a group in place.
std::vector<PairWord>* PairTable::find(std::string_view previous) {
  auto found = lower_bound_by_key(groups_, previous);
  return found == groups_.end() || found->first != previous ? nullptr : &found->second;
}

}  // namespace ferrolune::smart
