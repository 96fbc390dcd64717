/*
 * Absence is answered from the entry with the greatest `from` not above the key. Entries sit in a
 * map, and a deque of first-learned order picks which one to evict.
 */
#include "smart/key_gaps.h"

namespace ferrolune::smart {

bool KeyGaps::absent(std::string_view key) const {
  auto after = gaps_.upper_bound(key);
  if (after == gaps_.begin()) return false;
  const auto& [from, gap] = *std::prev(after);
  if (from == key) return gap.from_absent;
  // Example: an entry from "a" with next "c" makes "b" absent but not "c", which is the column's
  // next key.
  return !gap.next || key < *gap.next;
}

void KeyGaps::learn(std::string_view from, bool from_absent, std::optional<std::string_view> next) {
  if (capacity_ == 0) return;
  Gap gap{next ? std::optional<std::string>(std::string(*next)) : std::nullopt, from_absent};
  if (auto found = gaps_.find(from); found != gaps_.end()) {
    found->second = std::move(gap);
    return;
  }
  if (gaps_.size() >= capacity_) {
    gaps_.erase(order_.front());
    order_.pop_front();
  }
  order_.emplace_back(from);
  gaps_.emplace(std::string(from), std::move(gap));
}

}  // namespace ferrolune::smart
