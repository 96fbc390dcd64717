/*
 * Reads learned data from another SQLite database and turns it into LearningChange values for
 * write_learning_changes to apply. read_legacy_import checks the path, refuses the destination and
 * the model file, opens the source and refuses one left needing recovery; then, in one deferred
 * transaction, it records the application id and which optional tables exist and reads the data
 * through read_legacy_source. A source with this program's application id is validated and loaded
 * whole; one with id 0 is read from whichever supported tables it has; any other id is refused.
 * legacy_import_changes puts the resets first and the rows after, and every change is checked
 * before the list is returned.
 */
#include "userdata/legacy_import.h"

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "userdata/sql_steps.h"
#include "userdata/user_columns.h"
#include "userdata/user_database.h"
#include "userdata/learning_store.h"
#include "userdata/user_schema.h"
#include "userdata/user_tables.h"

namespace ferrolune::userdata {

namespace {

using model::Connection;
using model::ModelErrorKind;
using model::ModelResult;
using model::model_failure;
using model::Statement;

// user_frequency has no method column; the method given by the caller is attached to each row.
constexpr std::string_view kFrequencySql =
    "SELECT key,value,count FROM user_frequency ORDER BY rowid";

// Passed to check_user_table to verify the table's layout before reading.
constexpr std::string_view kFrequencyColumns[] = {"key", "value", "count"};

constexpr const char* kNeedsRecovery =
    "source database has a transaction left unfinished by a program that stopped while writing; "
    "open it once with that program so that it can recover, then import again";

// The value of every field of a row, or the first failure.
template <class T>
T value_or_none(ModelResult<T>& result, std::optional<model::ModelError>& failure) {
  // Only the first failure is kept; later fields still yield default values so the record can be
  // built, and read_table discards it when `failure` is set.
  if (result) return std::move(*result);
  if (!failure) failure = result.error();
  return T{};
}

// Checks `table`'s columns and rowid, then appends one record per row in
// rowid order, read by `read_row` and passed through `check`.
template <class Record, class ReadRow, class Check>
ModelResult<void> read_table(const Connection& source, std::string_view table,
                             std::span<const std::string_view> columns, std::string_view query,
                             std::vector<Record>& records, ReadRow read_row, Check check) {
  // The layout is verified before any row is read.
  if (auto checked = check_user_table(source, table, columns); !checked) return checked;
  auto statement = sql::prepare(source, query);
  if (!statement) return std::unexpected(statement.error());
  for (;;) {
    auto row = sql::step(*statement, source);
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    // A fresh slot per row, so one row's failure never spills into the next.
    std::optional<model::ModelError> failure;
    Record record = read_row(*statement, failure);
    if (failure) return std::unexpected(*failure);
    if (auto valid = check(record); !valid) return valid;
    records.push_back(std::move(record));
  }
}

// Unlike the reader in learning_store, all columns are read before any is checked; value_or_none
// keeps the error of the first failing column in column order.
model::Unigram read_phrase(const Statement& row, std::optional<model::ModelError>& failure) {
  auto qstring = read_user_text(row, 0);
  auto current = read_user_text(row, 1);
  auto probability = read_legacy_probability(row, 2);
  auto backoff = read_legacy_probability(row, 3);
  return {value_or_none(qstring, failure), value_or_none(current, failure),
          value_or_none(probability, failure), value_or_none(backoff, failure)};
}

CandidateOverride read_override(const Statement& row, std::optional<model::ModelError>& failure) {
  auto qstring = read_user_text(row, 0);
  auto current = read_user_text(row, 1);
  return {value_or_none(qstring, failure), value_or_none(current, failure)};
}

model::Bigram read_bigram(const Statement& row, std::optional<model::ModelError>& failure) {
  auto qstring = read_user_text(row, 0);
  auto previous = read_user_text(row, 1);
  auto current = read_user_text(row, 2);
  auto probability = read_legacy_probability(row, 3);
  return {value_or_none(qstring, failure), value_or_none(previous, failure),
          value_or_none(current, failure), value_or_none(probability, failure)};
}

ModelResult<std::int64_t> read_application_id(const Connection& source) {
  auto statement = sql::prepare(source, kApplicationIdSql);
  if (!statement) return std::unexpected(statement.error());
  auto row = sql::step(*statement, source);
  if (!row) return std::unexpected(row.error());
  // No row, or a non-integer value, is refused as a query failure.
  if (!*row || statement->column_type(0) != SQLITE_INTEGER) {
    return model_failure(ModelErrorKind::QueryFailed, "application id is not an integer");
  }
  return statement->column_int64(0);
}

// Reads each supported table only when it exists; `any` records whether at least one exists, even
// if empty.
ModelResult<LearningState> read_older_layout(const Connection& source,
                                             std::optional<std::string_view> method) {
  LearningState state;
  bool any = false;
  // A failed existence check passes its error through and does not mark `any`.
  const auto present = [&](std::string_view table) -> ModelResult<bool> {
    auto exists = table_exists(source, table);
    if (exists && *exists) any = true;
    return exists;
  };

  auto phrases = present("user_unigrams");
  if (!phrases) return std::unexpected(phrases.error());
  if (*phrases) {
    if (auto read = read_table(source, "user_unigrams", kPhraseColumns, kReadPhrasesSql, state.phrases,
                               read_phrase, check_phrase);
        !read) {
      return std::unexpected(read.error());
    }
  }
  auto overrides = present("user_candidate_override_cache");
  if (!overrides) return std::unexpected(overrides.error());
  if (*overrides) {
    if (auto read = read_table(source, "user_candidate_override_cache", kOverrideColumns,
                               kReadOverridesSql, state.overrides, read_override, check_override);
        !read) {
      return std::unexpected(read.error());
    }
  }
  auto bigrams = present("user_bigram_cache");
  if (!bigrams) return std::unexpected(bigrams.error());
  if (*bigrams) {
    if (auto read = read_table(source, "user_bigram_cache", kBigramColumns, kReadBigramsSql,
                               state.bigrams, read_bigram, check_bigram);
        !read) {
      return std::unexpected(read.error());
    }
  }
  auto frequency = present("user_frequency");
  if (!frequency) return std::unexpected(frequency.error());
  if (*frequency) {
    // The method is required only when user_frequency exists, and only after the other tables have
    // been read.
    if (!method) {
      return model_failure(ModelErrorKind::InvalidInput,
                           "legacy table frequency import requires method");
    }
    const auto read_count = [&](const Statement& row, std::optional<model::ModelError>& failure) {
      auto code = read_user_text(row, 0);
      auto current = read_user_text(row, 1);
      auto count = read_user_count(row, 2);
      return TableLearning{std::string(*method), value_or_none(code, failure),
                           value_or_none(current, failure), value_or_none(count, failure)};
    };
    if (auto read = read_table(source, "user_frequency", kFrequencyColumns, kFrequencySql,
                               state.table_counts, read_count, check_table_learning);
        !read) {
      return std::unexpected(read.error());
    }
  }
  // A source with none of the four tables is refused even though nothing failed.
  if (!any) return model_failure(ModelErrorKind::InvalidSchema, "no supported legacy user tables");
  return state;
}

}  // namespace

ModelResult<LearningState> read_legacy_source(const Connection& source,
                                              std::optional<std::string_view> method) {
  auto application_id = read_application_id(source);
  if (!application_id) return std::unexpected(application_id.error());
  // This program's own layout is validated and loaded as a whole, so `method` is ignored here.
  if (*application_id == kUserApplicationId) {
    if (auto valid = validate_user_database(source); !valid) return std::unexpected(valid.error());
    return load_learning(source);
  }
  // Zero is taken as the older layout; any other id is refused.
  if (*application_id != 0) {
    return model_failure(ModelErrorKind::InvalidSchema, "unsupported legacy application id");
  }
  return read_older_layout(source, method);
}

// Resets come first, then the rows. For this program's layout, ResetAll clears the destination's
// overrides, bigrams and table counts. For the older layout, only the kinds the source holds are
// reset: a source with user_frequency and method x yields ResetTableMethod{x}, then its phrases,
// then its TableCountSet entries. Phrases are never reset, and PhraseInsertIfAbsent keeps the
// destination's existing values.
std::vector<LearningChange> legacy_import_changes(std::int64_t application_id,
                                                  const LegacyTables& tables,
                                                  std::optional<std::string_view> method,
                                                  const LearningState& state) {
  std::vector<LearningChange> changes;
  if (application_id == kUserApplicationId) {
    changes.emplace_back(change::ResetAllLearning{});
  } else {
    if (tables.overrides || tables.bigrams) changes.emplace_back(change::ResetSmartLearning{});
    if (tables.frequency && method) changes.emplace_back(change::ResetTableMethod{std::string(*method)});
  }
  for (const model::Unigram& phrase : state.phrases) {
    changes.emplace_back(change::PhraseInsertIfAbsent{phrase});
  }
  for (const CandidateOverride& entry : state.overrides) {
    // Carries a current, so OverrideSet deletes and then inserts.
    changes.emplace_back(change::OverrideSet{entry.qstring, entry.current});
  }
  for (const model::Bigram& bigram : state.bigrams) changes.emplace_back(change::BigramSet{bigram});
  for (const TableLearning& entry : state.table_counts) {
    // Stores the count as read rather than incrementing it; after the reset above it replaces the
    // destination's value.
    changes.emplace_back(change::TableCountSet{entry.method, entry.code, entry.current, entry.count});
  }
  return changes;
}

ModelResult<std::vector<LearningChange>> read_legacy_import(
    std::string_view path, std::optional<std::string_view> method,
    std::optional<std::string_view> destination, std::string_view model_path) {
  // The path text is checked before anything is opened.
  if (auto checked = check_database_path_text(path); !checked) return std::unexpected(checked.error());
  if (destination) {
    // The destination is compared only when one is given.
    if (auto distinct =
            ensure_distinct_from_model(path, *destination, "import source must differ from destination");
        !distinct) {
      return std::unexpected(distinct.error());
    }
  }
  if (auto distinct =
          ensure_distinct_from_model(path, model_path, "cannot import the shared model as user data");
      !distinct) {
    return std::unexpected(distinct.error());
  }
  auto source = open_source_database(path);
  if (!source) return std::unexpected(source.error());
  // A source left mid-transaction is refused before any read.
  if (needs_recovery(*source)) return model_failure(ModelErrorKind::OpenFailed, kNeedsRecovery);
  if (auto checked = reject_model_as_user_data(*source); !checked) return std::unexpected(checked.error());

  std::int64_t application_id = 0;
  LegacyTables tables;
  LearningState state;
  {
    // One deferred transaction, so the application id, the table flags and the rows all come from
    // one snapshot.
    model::Transaction transaction;
    if (transaction.begin(*source, "BEGIN DEFERRED") != SQLITE_OK) return sql::query_failed(*source);
    auto id = read_application_id(*source);
    if (!id) return std::unexpected(id.error());
    application_id = *id;
    // These flags are read for every source but used by legacy_import_changes only for the older
    // layout.
    for (auto [name, flag] : {std::pair{"user_candidate_override_cache", &tables.overrides},
                              std::pair{"user_bigram_cache", &tables.bigrams},
                              std::pair{"user_frequency", &tables.frequency}}) {
      auto exists = table_exists(*source, name);
      if (!exists) return std::unexpected(exists.error());
      *flag = *exists;
    }
    auto read = read_legacy_source(*source, method);
    if (!read) return std::unexpected(read.error());
    state = std::move(*read);
    if (transaction.commit() != SQLITE_OK) return sql::query_failed(*source);
  }
  *source = Connection();

  // Built after the source connection has been replaced by an empty one.
  std::vector<LearningChange> changes = legacy_import_changes(application_id, tables, method, state);
  // Each change is checked again here, as write_learning_changes also does before writing.
  for (const LearningChange& change : changes) {
    if (auto checked = check_learning_change(change); !checked) return std::unexpected(checked.error());
  }
  return changes;
}

}  // namespace ferrolune::userdata
