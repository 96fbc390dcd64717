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
//
// ReadAhead: the rows of one model file as a thread of their own reads
// them (some tens of milliseconds on the compiled model), so that making
// a session never waits. Keys are published as they are read; for keys
// not read yet, sessions ask the model as before. A thread still reading
// when the process ends or the library is unloaded stops at its next key
// and is waited for.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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

  PreloadedRows();

  // Reads through `model` at once (the caller does not use it meanwhile).
  static std::shared_ptr<const PreloadedRows> read(const model::ModelDatabase& model);
  // Reads through `model`, publishing each key as soon as it is read, so
  // that lookups from other threads see a growing prefix of the keys;
  // stops early (keeping what it read) once `stop` is set. Called once.
  void read_into(const model::ModelDatabase& model, const std::atomic<bool>* stop);

  // What is known of a key in one column: its stored rows, or that the
  // column holds no such key, or (neither) nothing yet.
  template <class Rows>
  struct Answer {
    const std::shared_ptr<const Rows>* rows = nullptr;
    bool absent = false;
  };
  Answer<UnigramRows> unigrams(std::string_view key) const;
  Answer<DictionaryValues> dictionary_values(std::string_view key) const;

  // The number of dictionary keys read so far.
  std::size_t keys() const;

 private:
  struct Entry {
    std::shared_ptr<const UnigramRows> unigrams;
    std::shared_ptr<const DictionaryValues> values;
    std::optional<std::string> next_unigram;  // the unigrams' next key after it
  };
  // The index of the last published key not after `key`, and the number
  // published (keys begin with the empty key, so there is one whenever
  // anything was read).
  std::optional<std::size_t> floor(std::string_view key, std::size_t published) const;

  // Every key read, in order, from the empty key on; asked on most lookups
  // of a lattice's spans, so kept apart and contiguous. Both arrays are
  // made at full size at once and never move: an entry is written before
  // `published_` counts it and never changes afterwards.
  std::unique_ptr<std::string[]> keys_;
  std::unique_ptr<std::uint64_t[]> leads_;  // base::leading_bytes of keys_[i]
  std::unique_ptr<Entry[]> entries_;
  std::atomic<std::size_t> published_ = 0;
  // Set (release) when reading ended at the dictionary's last key.
  std::atomic<bool> read_to_end_ = false;
};

class ReadAhead {
 public:
  // Rows that are already read.
  static std::shared_ptr<const ReadAhead> done(std::shared_ptr<const PreloadedRows> rows);

  // The rows, as far as they are read.
  const PreloadedRows& rows() const noexcept { return *rows_; }

 private:
  friend std::shared_ptr<const ReadAhead> read_ahead(const model::ModelDatabase& model);
  std::shared_ptr<const PreloadedRows> rows_;
};

// The read-ahead of the model file that `model` has open: started on the
// first call for that file in this process, and the same object for every
// later call while the file is unchanged (same device, inode, size and
// modification time). The thread opens the file itself and publishes
// nothing if the file changed while it read. nullptr when the file cannot
// be identified. Safe to call from any thread.
std::shared_ptr<const ReadAhead> read_ahead(const model::ModelDatabase& model);

}  // namespace ferrolune::smart
