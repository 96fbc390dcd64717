#include "smart/model_rows.h"

#include <strings.h>

#include <utility>

#include "table/dictionary_queries.h"

namespace ferrolune::smart {

namespace {

struct KeyColumn {
  const char* table;
  const char* column;
  // Pair keys rarely fall into a gap another pair key left, so there the
  // lookups cost more than they save.
  bool gaps;
  // The smallest key after ?1, in the order the column's index keeps.
  std::string_view next_key_sql;
};

constexpr KeyColumn kKeyColumns[] = {
    {"unigrams", "qstring", true, "SELECT qstring FROM unigrams WHERE qstring > ?1 ORDER BY qstring LIMIT 1"},
    {"Mandarin-bpmf-cin", "key", true,
     "SELECT key FROM \"Mandarin-bpmf-cin\" WHERE key > ?1 ORDER BY key LIMIT 1"},
    {"bigrams", "qstring", false, "SELECT qstring FROM bigrams WHERE qstring > ?1 ORDER BY qstring LIMIT 1"},
};

// Whether SQLite compares the column's keys as our byte comparison does:
// text stored as UTF-8, TEXT affinity (a text key is never converted to
// a number), and the BINARY collation.
bool compares_as_bytes(const model::Connection& connection, const KeyColumn& column) {
  const char* declared = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(connection.get(), "main", column.table, column.column, &declared,
                                    &collation, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  if (declared == nullptr || collation == nullptr || strcasecmp(declared, "TEXT") != 0 ||
      strcasecmp(collation, "BINARY") != 0) {
    return false;
  }
  model::Statement encoding;
  if (encoding.prepare(connection, "PRAGMA encoding") != SQLITE_OK || encoding.step() != SQLITE_ROW) {
    return false;
  }
  return encoding.column_type(0) == SQLITE_TEXT && encoding.column_text(0) == "UTF-8";
}

}  // namespace

template <class Rows, class Query>
model::ModelResult<std::shared_ptr<const Rows>> ModelRows::memoised(
    const model::ModelDatabase& model, KeyCache<std::shared_ptr<const Rows>>& cache, Column column,
    std::string_view key, Query query) {
  if (const auto* hit = cache.find(key)) return *hit;
  // A key the query would refuse is never answered from a gap.
  const bool usable_key = key.find('\0') == std::string_view::npos;
  Gaps& gaps = gaps_[static_cast<int>(column)];
  const bool gapped = skip_gaps_ && usable_key && kKeyColumns[static_cast<int>(column)].gaps;
  if (gapped && gaps.keys.absent(key)) {
    static const auto kNone = std::make_shared<const Rows>();
    return kNone;
  }
  ++queries_;
  auto rows = query();
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto shared = std::make_shared<const Rows>(std::move(*rows));
  cache.insert(key, shared);
  if (gapped) learn_gap(model, column, key, !shared->empty());
  return shared;
}

void ModelRows::learn_gap(const model::ModelDatabase& model, Column column, std::string_view key,
                          bool found) {
  Gaps& gaps = gaps_[static_cast<int>(column)];
  const KeyColumn& key_column = kKeyColumns[static_cast<int>(column)];
  if (!gaps.comparable) gaps.comparable = compares_as_bytes(model.connection(), key_column);
  if (!*gaps.comparable) return;
  ++gap_lookups_;
  auto next = model::prepare_model_query(model.connection(), key_column.next_key_sql, key);
  if (!next) return;
  const int rc = next->step();
  if (rc == SQLITE_DONE) {
    gaps.keys.learn(key, !found, std::nullopt);
  } else if (rc == SQLITE_ROW) {
    // A BLOB sorts after every text and never equals a text key.
    if (next->column_type(0) == SQLITE_TEXT) gaps.keys.learn(key, !found, next->column_text(0));
    else if (next->column_type(0) == SQLITE_BLOB) gaps.keys.learn(key, !found, std::nullopt);
  }
}

model::ModelResult<std::shared_ptr<const UnigramRows>> ModelRows::unigrams(
    const model::ModelDatabase& model, std::string_view key) {
  return memoised(model, unigrams_, Column::Unigrams, key,
                  [&] { return table::query_unigrams(model, key); });
}

model::ModelResult<std::shared_ptr<const DictionaryValues>> ModelRows::dictionary_values(
    const model::ModelDatabase& model, std::string_view key) {
  return memoised(model, values_, Column::Dictionary, key, [&] {
    return table::query_values(model, table::DictionaryTable::Bopomofo, key);
  });
}

model::ModelResult<std::shared_ptr<const BigramRows>> ModelRows::bigrams(
    const model::ModelDatabase& model, std::string_view pair_key) {
  return memoised(model, bigrams_, Column::Bigrams, pair_key,
                  [&] { return table::query_bigrams(model, pair_key); });
}

model::ModelResult<double> ModelRows::max_probability(const model::ModelDatabase& model) {
  if (max_probability_) return *max_probability_;
  ++queries_;
  auto maximum = table::max_unigram_probability(model);
  if (maximum) max_probability_ = *maximum;
  return maximum;
}

}  // namespace ferrolune::smart
