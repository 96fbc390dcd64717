// PreloadedRows: the model's rows for every key of the phonetic dictionary
// (the single syllables), read once per process for a model file and then
// shared, read-only, by every session on that file. A session meeting a
// syllable for the first time would otherwise read its characters from
// SQLite in the middle of a key press (a hundred rows and more for common
// syllables); with the preloaded rows only longer words and word pairs
// are read while typing.
//
// Having read the dictionary's keys in order, it also knows every key the
// dictionary holds, and the next unigram key after each of them (the gap,
// as KeyGaps learns it), so absent keys near a syllable need no query
// either. Reading stops at the first key that cannot be read: that key and
// the ones after it are asked of the model as before and meet the same
// errors. Reading needs key columns that compare as bytes (see
// key_columns.h); for any other model nothing is preloaded.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_database.h"
#include "smart/key_columns.h"
#include "smart/model_rows.h"

namespace ferrolune::smart {

class PreloadedRows {
 public:
  // Most keys and rows read; a larger dictionary is read only so far.
  static constexpr std::size_t kMaxKeys = 8192;
  static constexpr std::size_t kMaxRows = 400000;

  // Reads through `model`, which the caller does not use meanwhile.
  static std::shared_ptr<const PreloadedRows> read(const model::ModelDatabase& model);

  // What is known of a key in one column: its stored rows, or that the
  // column holds no such key, or (neither) nothing.
  template <class Rows>
  struct Answer {
    const std::shared_ptr<const Rows>* rows = nullptr;
    bool absent = false;
  };
  Answer<UnigramRows> unigrams(std::string_view key) const;
  Answer<DictionaryValues> dictionary_values(std::string_view key) const;

  // The number of dictionary keys read.
  std::size_t keys() const noexcept { return dictionary_keys_; }

 private:
  struct Entry {
    std::shared_ptr<const UnigramRows> unigrams;
    std::shared_ptr<const DictionaryValues> values;
    std::optional<std::string> next_unigram;  // the unigrams' next key after it
  };
  // The index of the last key not after `key` (keys_ begins with the empty
  // key, so there is one whenever anything was read).
  std::optional<std::size_t> floor(std::string_view key) const;

  // Every key read, in order, from the empty key on; asked on most lookups
  // of a lattice's spans, so kept apart and contiguous.
  std::vector<std::string> keys_;
  std::vector<Entry> entries_;  // of keys_[i]
  bool read_to_end_ = false;    // past the last key the dictionary has none
  std::size_t dictionary_keys_ = 0;
};

// The preloaded rows of the model file at `path`, which `model` has open:
// read on the first call for that file in this process, and the same
// object for every later call while the file is unchanged (same device,
// inode, size and modification time). nullptr when the file cannot be
// identified or changed while it was read. Safe to call from any thread.
std::shared_ptr<const PreloadedRows> shared_preloaded_rows(const model::ModelDatabase& model,
                                                           const std::string& path);

}  // namespace ferrolune::smart
