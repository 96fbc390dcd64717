// KeyGaps: where one key column of the model holds no key. Each entry is
// a fact learned from one lookup: after the key `from` the column's next
// key is `next` (or there is none), so no key lies strictly between them;
// an entry also says whether `from` itself is absent. Keys compare as
// bytes, as SQLite's BINARY collation compares UTF-8 text.
//
// A key found inside a gap needs no query: its rows are known to be none.
// The model never changes under a session, so a learned gap stays true.
// Memory is bounded: past the capacity the earliest entry is forgotten.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune::smart {

class KeyGaps {
 public:
  explicit KeyGaps(std::size_t capacity) : capacity_(capacity) {}

  // True when the column is known to hold no key equal to `key`.
  bool absent(std::string_view key) const;

  // Records that no key lies strictly between `from` and `next` (nullopt:
  // no key after `from`), and whether `from` itself is absent.
  void learn(std::string_view from, bool from_absent, std::optional<std::string_view> next);

  std::size_t size() const noexcept { return gaps_.size(); }

 private:
  struct Gap {
    std::optional<std::string> next;  // nullopt: nothing after
    bool from_absent = false;
  };
  std::size_t capacity_;
  std::map<std::string, Gap, std::less<>> gaps_;
  std::deque<std::string> order_;
};

}  // namespace ferrolune::smart
