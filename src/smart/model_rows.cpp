/*
 * Answers each row request from the process-wide preloaded rows, then this memo's key cache, then
 * the column's known gaps, and only after those runs the SQL query, counting it in queries_. A
 * successful query is cached, and for reading-key columns a next-key lookup then records a gap.
 * Errors return before anything is cached or learned.
 */
#include "smart/model_rows.h"

#include <type_traits>
#include <utility>

#include "smart/preloaded_rows.h"
#include "table/dictionary_queries.h"

namespace ferrolune::smart {

namespace {

// Pair keys rarely fall into a gap another pair key left, so there the
// lookups cost more than they save.
constexpr bool uses_gaps(KeyColumn column) { return column != KeyColumn::Bigrams; }

// One shared empty row set per type for keys known to have no rows; such answers take no cache
// slot.
template <class Rows>
const std::shared_ptr<const Rows>& no_rows() {
  static const auto kNone = std::make_shared<const Rows>();
  return kNone;
}

}  // namespace

template <class Rows, class Ask, class Query>
model::ModelResult<std::shared_ptr<const Rows>> ModelRows::memoised(
    const model::ModelDatabase& model, KeyCache<std::shared_ptr<const Rows>>& cache, KeyColumn column,
    std::string_view key, Ask ask_preloaded, Query query) {
  // A key the query would refuse is answered neither from the rows read
  // ahead nor from a gap.
  const bool usable_key = key.find('\0') == std::string_view::npos;
  // bigrams passes nullptr here, so this branch is not compiled for it. With skip_gaps_ false the
  // preloaded rows are bypassed too, and every key reaches the cache or the query.
  if constexpr (!std::is_null_pointer_v<Ask>) {
    if (const PreloadedRows* preloaded = this->preloaded(); preloaded != nullptr && skip_gaps_ && usable_key) {
      const auto known = ask_preloaded(*preloaded);
      if (known.rows) return *known.rows;
      if (known.absent) return no_rows<Rows>();
    }
  }
  if (const auto* hit = cache.find(key)) return *hit;
  Gaps& gaps = gaps_[static_cast<int>(column)];
  const bool gapped = skip_gaps_ && usable_key && uses_gaps(column);
  if (gapped && gaps.keys.absent(key)) return no_rows<Rows>();
  ++queries_;
  auto rows = query();
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto shared = std::make_shared<const Rows>(std::move(*rows));
  cache.insert(key, shared);
  // found says whether the key had rows; an empty result records the key itself as absent.
  if (gapped) learn_gap(model, column, key, !shared->empty());
  return shared;
}

void ModelRows::learn_gap(const model::ModelDatabase& model, KeyColumn column, std::string_view key,
                          bool found) {
  Gaps& gaps = gaps_[static_cast<int>(column)];
  // Whether the column compares as bytes is asked once per column and remembered, false included,
  // after which the column learns no gaps.
  if (!gaps.comparable) gaps.comparable = compares_as_bytes(model, column);
  if (!*gaps.comparable) return;
  ++gap_lookups_;
  const NextKey next = next_key(model, column, key);
  // A failed next-key lookup learns nothing; the row result already returned still stands.
  if (next.known) gaps.keys.learn(key, !found, next.key);
}

const PreloadedRows* ModelRows::preloaded() {
  // The pointer is taken on first use; use_read_ahead resets it.
  if (preloaded_ == nullptr && read_ahead_ != nullptr) preloaded_ = &read_ahead_->rows();
  return preloaded_;
}

model::ModelResult<std::shared_ptr<const UnigramRows>> ModelRows::unigrams(
    const model::ModelDatabase& model, std::string_view key) {
  return memoised(
      model, unigrams_, KeyColumn::Unigrams, key,
      [&](const PreloadedRows& preloaded) { return preloaded.unigrams(key); },
      [&] { return table::query_unigrams(model, key); });
}

model::ModelResult<std::shared_ptr<const DictionaryValues>> ModelRows::dictionary_values(
    const model::ModelDatabase& model, std::string_view key) {
  return memoised(
      model, values_, KeyColumn::Dictionary, key,
      [&](const PreloadedRows& preloaded) { return preloaded.dictionary_values(key); },
      [&] { return table::query_values(model, table::DictionaryTable::Bopomofo, key); });
}

model::ModelResult<std::shared_ptr<const BigramRows>> ModelRows::bigrams(
    const model::ModelDatabase& model, std::string_view pair_key) {
  return memoised(model, bigrams_, KeyColumn::Bigrams, pair_key, nullptr,
                  [&] { return table::query_bigrams(model, pair_key); });
}

model::ModelResult<double> ModelRows::max_probability(const model::ModelDatabase& model) {
  if (max_probability_) return *max_probability_;
  ++queries_;
  auto maximum = table::max_unigram_probability(model);
  // Only a successful maximum is memoised; after a failure the next call queries again.
  if (maximum) max_probability_ = *maximum;
  return maximum;
}

}  // namespace ferrolune::smart
