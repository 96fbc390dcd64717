// ModelRows: a memo of the model's raw rows by key (unigram rows, phonetic
// dictionary values, bigram rows). The model is opened read-only and never
// changes under a session, so a row set read once stays true; the memo is
// what keeps a re-walk after every key from going back to SQLite.
//
// The memo is shared (through std::shared_ptr) by a converter and all its
// copies, including the rollback copies a session takes: it holds nothing
// a rollback would have to undo. One memo belongs to one model; it must
// always be asked with the same ModelDatabase. Failures are not memoised.
//
// Most keys a lattice asks for do not exist (long spans, spans with the
// start or end marker). After each lookup of a reading key (unigrams and
// the phonetic dictionary) the memo also asks for the next key the column
// holds, and remembers the gap between the two (KeyGaps): a later key
// inside a known gap is answered with no rows and no query.
// That needs the column to compare as bytes (a TEXT column with the BINARY
// collation in a UTF-8 database); for any other column every key is
// queried. A failed gap lookup is ignored, since it only saves queries.
//
// Rows preloaded for the whole process (PreloadedRows) are asked first:
// the keys they hold and the gaps they know need neither a query nor a
// place in this memo.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "model/model_database.h"
#include "model/records.h"
#include "smart/key_cache.h"
#include "smart/key_columns.h"
#include "smart/key_gaps.h"

namespace ferrolune::smart {

class PreloadedRows;
class ReadAhead;

using UnigramRows = std::vector<model::Unigram>;
using BigramRows = std::vector<model::Bigram>;
using DictionaryValues = std::vector<std::string>;

class ModelRows {
 public:
  // Keys remembered per kind; beyond that the earliest key is forgotten.
  static constexpr std::size_t kCapacity = 8192;

  // `skip_gaps` false queries every key, as a reference for the memo.
  explicit ModelRows(bool skip_gaps = true) : skip_gaps_(skip_gaps) {}

  // The rows of `unigrams` for the reading key, in stored order.
  model::ModelResult<std::shared_ptr<const UnigramRows>> unigrams(const model::ModelDatabase& model,
                                                                  std::string_view key);
  // The phonetic dictionary's values for the reading key, in stored order.
  model::ModelResult<std::shared_ptr<const DictionaryValues>> dictionary_values(
      const model::ModelDatabase& model, std::string_view key);
  // The rows of `bigrams` for the pair key, in stored order.
  model::ModelResult<std::shared_ptr<const BigramRows>> bigrams(const model::ModelDatabase& model,
                                                                std::string_view pair_key);

  // Rows of the same model read ahead (used as far as they are read);
  // nullptr for none.
  void use_read_ahead(std::shared_ptr<const ReadAhead> read_ahead) {
    read_ahead_ = std::move(read_ahead);
    preloaded_ = nullptr;
  }
  bool has_read_ahead() const noexcept { return read_ahead_ != nullptr; }

  // The model's largest unigram probability (max_unigram_probability).
  model::ModelResult<double> max_probability(const model::ModelDatabase& model);

  // Number of SQL queries run so far (for tests and measurements): row
  // queries, and separately the next-key lookups that learn gaps.
  std::size_t queries() const noexcept { return queries_; }
  std::size_t gap_lookups() const noexcept { return gap_lookups_; }

  struct Gaps {
    KeyGaps keys{kCapacity};
    std::optional<bool> comparable;  // as bytes; checked on first use
  };

 private:
  template <class Rows, class Ask, class Query>
  // `ask_preloaded(rows read ahead)` answers what they know of the key
  // (nullptr: the column is not read ahead); `query()` asks the model.
  model::ModelResult<std::shared_ptr<const Rows>> memoised(const model::ModelDatabase& model,
                                                           KeyCache<std::shared_ptr<const Rows>>& cache,
                                                           KeyColumn column, std::string_view key,
                                                           Ask ask_preloaded, Query query);
  void learn_gap(const model::ModelDatabase& model, KeyColumn column, std::string_view key,
                 bool found);

  KeyCache<std::shared_ptr<const UnigramRows>> unigrams_{kCapacity};
  KeyCache<std::shared_ptr<const DictionaryValues>> values_{kCapacity};
  KeyCache<std::shared_ptr<const BigramRows>> bigrams_{kCapacity};
  Gaps gaps_[3];
  // The read-ahead's rows, or nullptr.
  const PreloadedRows* preloaded();
  std::shared_ptr<const ReadAhead> read_ahead_;
  const PreloadedRows* preloaded_ = nullptr;
  std::optional<double> max_probability_;
  std::size_t queries_ = 0;
  std::size_t gap_lookups_ = 0;
  bool skip_gaps_ = true;
};

}  // namespace ferrolune::smart
