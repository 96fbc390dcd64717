/*
 * Answers two questions for three key columns of the model database: whether values in a column
 * compare as plain bytes, and which stored key comes right after a given key. kColumns is indexed
 * by the KeyColumn value, so its entries must stay in the enum's order. compares_as_bytes checks
 * the declared type, the collation and the database encoding. next_key runs the column's query
 * through prepare_model_query.
 */
#include "smart/key_columns.h"

#include <strings.h>

namespace ferrolune::smart {

namespace {

struct ColumnSql {
  const char* table;
  const char* column;
  std::string_view next_key_sql;
};

constexpr ColumnSql kColumns[] = {
    {"unigrams", "qstring", "SELECT qstring FROM unigrams WHERE qstring > ?1 ORDER BY qstring LIMIT 1"},
    {"Mandarin-bpmf-cin", "key", "SELECT key FROM \"Mandarin-bpmf-cin\" WHERE key > ?1 ORDER BY key LIMIT 1"},
    {"bigrams", "qstring", "SELECT qstring FROM bigrams WHERE qstring > ?1 ORDER BY qstring LIMIT 1"},
};

const ColumnSql& sql_of(KeyColumn column) { return kColumns[static_cast<int>(column)]; }

}  // namespace

// Only a TEXT column with BINARY collation in a UTF-8 database makes SQL's `>` on the column agree
// with byte order of the stored UTF-8 keys.
bool compares_as_bytes(const model::ModelDatabase& model, KeyColumn column) {
  const model::Connection& connection = model.connection();
  const ColumnSql& sql = sql_of(column);
  const char* declared = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(connection.get(), "main", sql.table, sql.column, &declared, &collation,
                                    nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  // The type is compared case-insensitively, so "text" passes, while "VARCHAR" fails even though
  // SQLite gives it TEXT affinity.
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

NextKey next_key(const model::ModelDatabase& model, KeyColumn column, std::string_view key) {
  auto next = model::prepare_model_query(model.connection(), sql_of(column).next_key_sql, key);
  if (!next) return {};
  const int rc = next->step();
  // No greater key exists: a known answer, unlike the empty NextKey returned on errors.
  if (rc == SQLITE_DONE) return {true, std::nullopt};
  if (rc != SQLITE_ROW) return {};
  // A BLOB sorts after every text and never equals a text key; a value
  // of any other kind cannot follow a text key; nothing is learned then.
  if (next->column_type(0) == SQLITE_TEXT) return {true, std::string(next->column_text(0))};
  if (next->column_type(0) == SQLITE_BLOB) return {true, std::nullopt};
  return {};
}

}  // namespace ferrolune::smart
