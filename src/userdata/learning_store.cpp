/*
 * Loads and writes the learned user data kept in SQLite: phrases, candidate overrides, bigrams and
 * per-method table counts, plus the generation and revision counters in ferrolune_metadata.
 * load_learning reads the metadata, then each table in turn through load_rows, which passes every
 * row through a reader and a check, and finally validates the whole state. write_learning_changes
 * checks every change, takes the write lock with BEGIN IMMEDIATE and compares the caller's
 * generation with the stored one; only on a match does it apply each change through write_change,
 * raise the revision and prune the caches. In both cases it reloads the state inside the same
 * transaction, so the caller receives exactly what is committed.
 */
#include "userdata/learning_store.h"

#include <limits>
#include <string>

#include "base/overloaded.h"
#include "userdata/sql_steps.h"
#include "userdata/user_columns.h"
#include "userdata/user_schema.h"
#include "userdata/user_tables.h"

namespace ferrolune::userdata {

namespace {

using model::Connection;
using model::ModelErrorKind;
using model::ModelResult;
using model::model_failure;
using model::Statement;

using base::Overloaded;

// Upper bound for the table counts and the generation and revision counters; every overflow check
// compares against it before adding.
constexpr auto kMaximum = std::numeric_limits<std::int64_t>::max();

// Rowid order keeps the loaded count list in the same order on every load.
constexpr std::string_view kLoadTableCountsSql =
    "SELECT method,code,current,count FROM table_learning ORDER BY rowid";

// The ON CONFLICT target needs a unique index or constraint on (qstring,current); an existing pair
// keeps its row and only has its probability and backoff replaced.
constexpr std::string_view kPhraseUpsertSql =
    "INSERT INTO user_unigrams(qstring,current,probability,backoff) VALUES(?1,?2,?3,?4) "
    "ON CONFLICT(qstring,current) DO UPDATE SET "
    "probability=excluded.probability,backoff=excluded.backoff";
// Unlike the upsert, an existing (qstring,current) row keeps its stored probability and backoff.
constexpr std::string_view kPhraseInsertIfAbsentSql =
    "INSERT OR IGNORE INTO user_unigrams(qstring,current,probability,backoff) VALUES(?1,?2,?3,?4)";
constexpr std::string_view kPhraseDeleteSql =
    "DELETE FROM user_unigrams WHERE qstring=?1 AND current=?2";
// Removes every override for the qstring, so the insert that follows leaves at most one row for
// it.
constexpr std::string_view kOverrideDeleteSql =
    "DELETE FROM user_candidate_override_cache WHERE qstring=?1";
constexpr std::string_view kOverrideInsertSql =
    "INSERT INTO user_candidate_override_cache(qstring,current) VALUES(?1,?2)";
// Deletes by qstring alone, so every bigram with that qstring goes, whatever its previous.
constexpr std::string_view kBigramDeleteSql = "DELETE FROM user_bigram_cache WHERE qstring=?1";
constexpr std::string_view kBigramInsertSql =
    "INSERT INTO user_bigram_cache(qstring,previous,current,probability) VALUES(?1,?2,?3,?4)";
constexpr std::string_view kTableCountSql =
    "SELECT count FROM table_learning WHERE method=?1 AND code=?2 AND current=?3";
constexpr std::string_view kTableCountWriteSql =
    "INSERT INTO table_learning(method,code,current,count) VALUES(?1,?2,?3,?4) "
    "ON CONFLICT(method,code,current) DO UPDATE SET count=excluded.count";
// Holds several statements and is run through sql::execute; it empties overrides, bigrams and
// table counts but keeps user_unigrams, and raises the generation once.
constexpr const char* kResetAllSql =
    "DELETE FROM user_candidate_override_cache; DELETE FROM user_bigram_cache; "
    "DELETE FROM table_learning; UPDATE ferrolune_metadata SET generation=generation+1 WHERE id=1;";
// Like the full reset but keeps table_learning as well as the phrases.
constexpr const char* kResetSmartSql =
    "DELETE FROM user_candidate_override_cache; DELETE FROM user_bigram_cache; "
    "UPDATE ferrolune_metadata SET generation=generation+1 WHERE id=1;";
// Only the named method's counts; the generation is raised by a separate statement in
// write_change.
constexpr std::string_view kResetMethodSql = "DELETE FROM table_learning WHERE method=?1";
constexpr std::string_view kRaiseGenerationSql =
    "UPDATE ferrolune_metadata SET generation=generation+1 WHERE id=1";
constexpr std::string_view kRaiseRevisionSql =
    "UPDATE ferrolune_metadata SET revision=revision+1 WHERE id=1";
// Keeps the ?1 rows with the highest rowids, which a new insert normally receives. With capacity 3
// and rowids 1 to 5, rows 1 and 2 are deleted. Because an override is deleted and inserted again
// on each set, a re-set entry moves to the newest end.
constexpr std::string_view kPruneOverridesSql =
    "DELETE FROM user_candidate_override_cache WHERE rowid NOT IN "
    "(SELECT rowid FROM user_candidate_override_cache ORDER BY rowid DESC LIMIT ?1)";
constexpr std::string_view kPruneBigramsSql =
    "DELETE FROM user_bigram_cache WHERE rowid NOT IN "
    "(SELECT rowid FROM user_bigram_cache ORDER BY rowid DESC LIMIT ?1)";

std::unexpected<model::ModelError> invalid_data(std::string detail) {
  return model_failure(ModelErrorKind::InvalidData, std::move(detail));
}

// Runs `query` and appends one record per row, read by `read_row` and
// passed through `check`.
template <class Record, class ReadRow, class Check>
ModelResult<void> load_rows(const Connection& connection, std::string_view query,
                            std::vector<Record>& records, ReadRow read_row, Check check) {
  // Stops at the first failure; records appended before it stay in `records`.
  auto statement = sql::prepare(connection, query);
  if (!statement) return std::unexpected(statement.error());
  for (;;) {
    auto row = sql::step(*statement, connection);
    if (!row) return std::unexpected(row.error());
    // A false step means no more rows; an empty table leaves `records` unchanged.
    if (!*row) return {};
    auto record = read_row(*statement);
    if (!record) return std::unexpected(record.error());
    // A record that fails its check is not appended.
    if (auto checked = check(*record); !checked) return checked;
    records.push_back(std::move(*record));
  }
}

// Columns are read in the order of the SELECT, and the first failing column ends the read with its
// error.
ModelResult<model::Unigram> read_phrase(const Statement& row) {
  auto qstring = read_user_text(row, 0);
  if (!qstring) return std::unexpected(qstring.error());
  auto current = read_user_text(row, 1);
  if (!current) return std::unexpected(current.error());
  auto probability = read_user_double(row, 2);
  if (!probability) return std::unexpected(probability.error());
  auto backoff = read_user_double(row, 3);
  if (!backoff) return std::unexpected(backoff.error());
  return model::Unigram{std::move(*qstring), std::move(*current), *probability, *backoff};
}

ModelResult<CandidateOverride> read_override(const Statement& row) {
  auto qstring = read_user_text(row, 0);
  if (!qstring) return std::unexpected(qstring.error());
  auto current = read_user_text(row, 1);
  if (!current) return std::unexpected(current.error());
  return CandidateOverride{std::move(*qstring), std::move(*current)};
}

ModelResult<model::Bigram> read_bigram(const Statement& row) {
  auto qstring = read_user_text(row, 0);
  if (!qstring) return std::unexpected(qstring.error());
  auto previous = read_user_text(row, 1);
  if (!previous) return std::unexpected(previous.error());
  auto current = read_user_text(row, 2);
  if (!current) return std::unexpected(current.error());
  auto probability = read_user_double(row, 3);
  if (!probability) return std::unexpected(probability.error());
  return model::Bigram{std::move(*qstring), std::move(*previous), std::move(*current),
                       *probability};
}

ModelResult<TableLearning> read_table_count(const Statement& row) {
  auto method = read_user_text(row, 0);
  if (!method) return std::unexpected(method.error());
  auto code = read_user_text(row, 1);
  if (!code) return std::unexpected(code.error());
  auto current = read_user_text(row, 2);
  if (!current) return std::unexpected(current.error());
  auto count = read_user_count(row, 3);
  if (!count) return std::unexpected(count.error());
  return TableLearning{std::move(*method), std::move(*code), std::move(*current), *count};
}

ModelResult<void> write_table_count(const Connection& connection, std::string_view method,
                                    std::string_view code, std::string_view current,
                                    std::int64_t count) {
  return sql::run(connection, kTableCountWriteSql, method, code, current, count);
}

// Read and write run inside the caller's IMMEDIATE transaction, so no other writer can change the
// count between them.
ModelResult<void> increment_table_count(const Connection& connection,
                                        const change::TableCountIncrement& c) {
  auto statement = sql::prepare(connection, kTableCountSql, c.method, c.code, c.current);
  if (!statement) return std::unexpected(statement.error());
  auto row = sql::step(*statement, connection);
  if (!row) return std::unexpected(row.error());
  // A missing row counts as 0, so the first increment of a (method,code,current) stores 1.
  std::int64_t count = 0;
  if (*row) {
    auto stored = read_user_count(*statement, 0);
    if (!stored) return std::unexpected(stored.error());
    count = *stored;
  }
  // Checked before adding, so the signed sum never overflows; a count already at the maximum is an
  // error, not a wrap.
  if (count == kMaximum) return invalid_data("table frequency overflow");
  return write_table_count(connection, c.method, c.code, c.current, count + 1);
}

// Applies one change with the SQL of its alternative and returns the first failure of that
// alternative's statements.
ModelResult<void> write_change(const Connection& connection, const LearningChange& change) {
  return std::visit(
      Overloaded{
          [&](const change::PhraseUpsert& c) {
            return sql::run(connection, kPhraseUpsertSql, c.phrase.qstring, c.phrase.current,
                            c.phrase.probability, c.phrase.backoff);
          },
          [&](const change::PhraseInsertIfAbsent& c) {
            return sql::run(connection, kPhraseInsertIfAbsentSql, c.phrase.qstring,
                            c.phrase.current, c.phrase.probability, c.phrase.backoff);
          },
          [&](const change::PhraseDelete& c) {
            return sql::run(connection, kPhraseDeleteSql, c.qstring, c.current);
          },
          [&](const change::OverrideSet& c) -> ModelResult<void> {
            if (auto removed = sql::run(connection, kOverrideDeleteSql, c.qstring); !removed) {
              return removed;
            }
            // An override without a current only clears the qstring's override.
            if (!c.current) return {};
            return sql::run(connection, kOverrideInsertSql, c.qstring, *c.current);
          },
          [&](const change::BigramSet& c) -> ModelResult<void> {
            if (auto removed = sql::run(connection, kBigramDeleteSql, c.bigram.qstring); !removed) {
              return removed;
            }
            // Setting (q,c,z) where rows (q,a,x) and (q,b,y) exist leaves only (q,c,z).
            return sql::run(connection, kBigramInsertSql, c.bigram.qstring, c.bigram.previous,
                            c.bigram.current, c.bigram.probability);
          },
          [&](const change::TableCountIncrement& c) { return increment_table_count(connection, c); },
          [&](const change::TableCountSet& c) {
            return write_table_count(connection, c.method, c.code, c.current, c.count);
          },
          [&](const change::ResetAllLearning&) { return sql::execute(connection, kResetAllSql); },
          [&](const change::ResetSmartLearning&) {
            return sql::execute(connection, kResetSmartSql);
          },
          [&](const change::ResetTableMethod& c) -> ModelResult<void> {
            if (auto removed = sql::run(connection, kResetMethodSql, c.method); !removed) {
              return removed;
            }
            // A method reset raises the generation, as the other two resets do inside their SQL.
            return sql::run(connection, kRaiseGenerationSql);
          },
      },
      change);
}

// The counters must not leave the 64-bit range: SQLite would turn an
// overflowing sum into a REAL that no later load could read.
ModelResult<void> check_counter_room(const UserMetadata& stored,
                                     std::span<const LearningChange> changes) {
  // Each reset raises the generation by one, so the room needed is the number of resets. With
  // generation at the maximum minus 1 and two resets, the check fails.
  std::int64_t resets = 0;
  for (const auto& change : changes) resets += is_reset_change(change) ? 1 : 0;
  // Written as a subtraction from the maximum so the comparison itself cannot overflow.
  if (stored.generation > kMaximum - resets) return invalid_data("learning generation overflow");
  // The revision is raised once per applied batch, so only an equal value leaves no room.
  if (stored.revision == kMaximum) return invalid_data("user revision overflow");
  return {};
}

}  // namespace

// Opens no transaction of its own: refresh_learning wraps it in a DEFERRED one and
// write_learning_changes calls it inside its IMMEDIATE one, so all four tables come from one
// snapshot.
ModelResult<LearningState> load_learning(const Connection& connection) {
  auto metadata = read_user_metadata(connection);
  if (!metadata) return std::unexpected(metadata.error());
  LearningState state;
  state.generation = metadata->generation;
  state.revision = metadata->revision;
  if (auto loaded = load_rows(connection, kReadPhrasesSql, state.phrases, read_phrase, check_phrase);
      !loaded) {
    return std::unexpected(loaded.error());
  }
  if (auto loaded =
          load_rows(connection, kReadOverridesSql, state.overrides, read_override, check_override);
      !loaded) {
    return std::unexpected(loaded.error());
  }
  if (auto loaded = load_rows(connection, kReadBigramsSql, state.bigrams, read_bigram, check_bigram);
      !loaded) {
    return std::unexpected(loaded.error());
  }
  if (auto loaded = load_rows(connection, kLoadTableCountsSql, state.table_counts, read_table_count,
                              check_table_learning);
      !loaded) {
    return std::unexpected(loaded.error());
  }
  // Rows have already passed their own checks; this validates the state as a whole before
  // returning it.
  if (auto valid = validate_learning_state(state); !valid) return std::unexpected(valid.error());
  return state;
}

// The deferred transaction makes the metadata and the four tables one consistent read.
ModelResult<LearningState> refresh_learning(const Connection& connection) {
  model::Transaction transaction;
  if (transaction.begin(connection, "BEGIN DEFERRED") != SQLITE_OK) {
    return sql::query_failed(connection);
  }
  auto state = load_learning(connection);
  if (!state) return state;
  if (transaction.commit() != SQLITE_OK) return sql::query_failed(connection);
  return state;
}

ModelResult<void> prune_learning_caches(const Connection& connection) {
  // kCacheCapacity is the number of newest rows kept in each of the two caches.
  const auto capacity = static_cast<std::int64_t>(kCacheCapacity);
  if (auto pruned = sql::run(connection, kPruneOverridesSql, capacity); !pruned) return pruned;
  return sql::run(connection, kPruneBigramsSql, capacity);
}

ModelResult<WriteOutcome> write_learning_changes(const Connection& connection,
                                                 std::int64_t generation,
                                                 std::span<const LearningChange> changes) {
  // Rejected before any transaction is opened.
  if (generation < 0) {
    return model_failure(ModelErrorKind::InvalidInput, "negative learning generation");
  }
  // Every change is checked before the first write, so an invalid change never opens a
  // transaction.
  for (const auto& change : changes) {
    if (auto checked = check_learning_change(change); !checked) {
      return std::unexpected(checked.error());
    }
  }

  // Rolled back by the guard on every early return.
  model::Transaction transaction;
  // IMMEDIATE takes the write lock at the start, so no other writer can run between reading the
  // generation and writing.
  if (transaction.begin(connection, "BEGIN IMMEDIATE") != SQLITE_OK) {
    return sql::query_failed(connection);
  }
  auto stored = read_user_metadata(connection);
  if (!stored) return std::unexpected(stored.error());
  WriteStatus status = WriteStatus::Applied;
  // A stale generation writes nothing and leaves the revision alone; the current state is still
  // reloaded and returned with GenerationChanged.
  if (stored->generation != generation) {
    status = WriteStatus::GenerationChanged;
  } else {
    // Checked before the first write, so an overflowing batch changes nothing.
    if (auto room = check_counter_room(*stored, changes); !room) return std::unexpected(room.error());
    for (const auto& change : changes) {
      if (auto written = write_change(connection, change); !written) {
        return std::unexpected(written.error());
      }
    }
    // Raised once per applied batch, even when `changes` is empty.
    if (auto raised = sql::run(connection, kRaiseRevisionSql); !raised) {
      return std::unexpected(raised.error());
    }
    // Pruning after the writes makes the entries just written count as the newest.
    if (auto pruned = prune_learning_caches(connection); !pruned) {
      return std::unexpected(pruned.error());
    }
  }
  auto state = load_learning(connection);
  if (!state) return std::unexpected(state.error());
  if (transaction.commit() != SQLITE_OK) return sql::query_failed(connection);
  return WriteOutcome{status, std::move(*state)};
}

}  // namespace ferrolune::userdata
