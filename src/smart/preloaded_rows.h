// PreloadedRows: the model's rows for every key of the phonetic dictionary
// (the single syllables), read once per process for a model file and then
// shared, read-only, by every session on that file. A session meeting a
// syllable for the first time would otherwise read its characters from
// SQLite in the middle of a key press (a hundred rows and more for common
// syllables); with the preloaded rows only longer words and word pairs
// are read while typing.
//
// Besides the rows it knows the gaps around those keys in both key
// columns (as KeyGaps does), so that absent keys next to a syllable are
// answered without a query too: having read the dictionary's keys in
// order, it knows every key the dictionary holds. A key whose rows could not be read is
// simply not preloaded: the session asks the model for it as before and
// meets the same error. Reading needs columns that compare as bytes (see
// key_columns.h); for any other model nothing is preloaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/model_database.h"
#include "smart/key_cache.h"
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

  // The stored rows of a preloaded key, or nullptr.
  const std::shared_ptr<const UnigramRows>* unigrams(std::string_view key) const;
  const std::shared_ptr<const DictionaryValues>* dictionary_values(std::string_view key) const;
  // True when the column is known to hold no key equal to `key`.
  bool absent(KeyColumn column, std::string_view key) const;

  std::size_t keys() const noexcept { return keys_.size(); }

 private:
  struct Rows {
    std::shared_ptr<const UnigramRows> unigrams;
    std::shared_ptr<const DictionaryValues> values;
  };
  // After the key `from`, the unigrams' next key is `next` (none: nullopt).
  struct UnigramGap {
    std::string from;
    std::optional<std::string> next;
    bool from_absent = false;
  };
  std::unordered_map<std::string, Rows, TextHash, std::equal_to<>> keys_;
  // In key order, contiguous: asked on most lookups of a lattice's spans.
  std::vector<UnigramGap> unigram_gaps_;
  // Every dictionary key up to this one was read (nullopt: none, or the
  // column does not compare as bytes); past the last key, all of them.
  std::optional<std::string> dictionary_read_through_;
  bool dictionary_read_to_end_ = false;
};

// The preloaded rows of the model file at `path`, which `model` has open:
// read on the first call for that file in this process, and the same
// object for every later call while the file is unchanged (same device,
// inode, size and modification time). nullptr when the file cannot be
// identified or changed while it was read. Safe to call from any thread.
std::shared_ptr<const PreloadedRows> shared_preloaded_rows(const model::ModelDatabase& model,
                                                           const std::string& path);

}  // namespace ferrolune::smart
