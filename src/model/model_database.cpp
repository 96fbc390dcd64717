#include "model/model_database.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/utf8.h"

namespace ferrolune::model {
namespace {

// A negative cache_size is a size in KiB rather than in pages, so this asks for about 256 KiB
// whatever the page size.
constexpr const char* kModelCacheSize = "PRAGMA cache_size = -256;";
// sqlite_master also lists views, indexes and triggers under their names, so the type column is
// what tells a real table apart.
constexpr std::string_view kTableTypeLookup = "SELECT type FROM sqlite_master WHERE name = ?1";
constexpr std::string_view kColumnNamesLookup = "SELECT name FROM pragma_table_info(?1)";

// SQLite's text for `rc`: the connection's message when it describes this
// failure, the generic text of the code otherwise (some failures, such as
// an oversized statement refused by our wrapper, never reach the
// connection).
std::string sqlite_error_text(const Connection& connection, int rc) {
  // The connection's last code equals `rc` only if the connection itself recorded this failure; an
  // empty connection always takes the generic text.
  if (connection && sqlite3_errcode(connection.get()) == rc) return connection.error_text();
  return sqlite3_errstr(rc);
}

std::string os_error_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

// ASCII-only folding matches SQLite's case-insensitive identifiers: "RowID" folds to "rowid" and
// is caught. A column with one of these names makes the name refer to the column instead of the
// real rowid.
bool shadows_rowid(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded == "rowid" || folded == "_rowid_" || folded == "oid";
}

std::unexpected<ModelError> schema_failure(std::string detail) {
  return model_failure(ModelErrorKind::InvalidSchema, std::move(detail));
}

// Prepares a one-parameter lookup of the schema with `table` bound.
ModelResult<Statement> prepare_schema_lookup(const Connection& connection, std::string_view sql,
                                             std::string_view table) {
  Statement statement;
  if (const int rc = statement.prepare(connection, sql); rc != SQLITE_OK) {
    return schema_failure(sqlite_error_text(connection, rc));
  }
  if (const int rc = statement.bind_text(1, table); rc != SQLITE_OK) {
    return schema_failure(sqlite_error_text(connection, rc));
  }
  return statement;
}

ModelResult<void> check_column_index(const Statement& statement, int column) {
  if (column < 0 || column >= statement.column_count()) {
    return model_failure(ModelErrorKind::QueryFailed,
                         "column index " + std::to_string(column) + " out of range");
  }
  return {};
}

}  // namespace

ModelResult<ModelDatabase> open_model_database(std::string_view path) {
  // c_str() would cut the path at the first NUL, so stat and open would look at a shorter path
  // than the one given.
  if (path.find('\0') != std::string_view::npos) {
    return model_failure(ModelErrorKind::InvalidInput, "database path must not contain NUL");
  }
  const std::string given(path);
  struct stat metadata {};
  // stat follows symbolic links, so a link to a regular file passes this check and the one below.
  if (::stat(given.c_str(), &metadata) != 0) {
    return model_failure(ModelErrorKind::OpenFailed, os_error_text(errno));
  }
  // Directories, devices and FIFOs are refused here, before SQLite ever tries to open them.
  if (!S_ISREG(metadata.st_mode)) {
    return model_failure(ModelErrorKind::InvalidInput,
                         "database path must name an existing regular file");
  }
  std::error_code canonical_error;
  // The non-throwing overload resolves links and dot segments and reports any failure through
  // canonical_error instead of throwing.
  const std::filesystem::path canonical = std::filesystem::canonical(given, canonical_error);
  if (canonical_error) return model_failure(ModelErrorKind::OpenFailed, canonical_error.message());

  std::string open_error;
  Connection connection =
      Connection::open(canonical.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, open_error);
  if (!connection) return model_failure(ModelErrorKind::OpenFailed, std::move(open_error));

  // From here on every early return drops `connection`, which closes it.
  const int read_only = sqlite3_db_readonly(connection.get(), "main");
  // sqlite3_db_readonly returns -1 when "main" names no database, 1 when it is read-only and 0
  // when it is writable.
  if (read_only < 0) return model_failure(ModelErrorKind::OpenFailed, connection.error_text());
  if (read_only == 0) {
    return model_failure(ModelErrorKind::OpenFailed,
                         "SQLite did not open the main database read-only");
  }
  // A small page cache: lookups touch few pages, the operating system
  // keeps the file's pages anyway, and every session has a connection.
  // A refusal only leaves SQLite's default in place.
  connection.exec(kModelCacheSize);
  // Unlike the cache size, a refused query_only aborts the open, because the connection must
  // refuse every write.
  if (const int rc = connection.exec("PRAGMA query_only = ON;"); rc != SQLITE_OK) {
    return model_failure(ModelErrorKind::OpenFailed, sqlite_error_text(connection, rc));
  }
  // The schema is checked before any ModelDatabase exists, so callers only ever receive a verified
  // connection.
  if (auto verified = verify_model_schema(connection); !verified) {
    return std::unexpected(std::move(verified.error()));
  }
  return ModelDatabase(std::move(connection));
}

// The tables are checked in array order and the first failure is returned, so tables after it go
// unchecked.
ModelResult<void> verify_model_schema(const Connection& connection) {
  struct RequiredTable {
    std::string_view name;
    std::string_view probe;
  };
  static constexpr RequiredTable kRequired[] = {
      {"unigrams", kUnigramsProbe},         {"bigrams", kBigramsProbe},
      {"Mandarin-bpmf-cin", kBopomofoProbe}, {"Generic-cj-cin", kCangjieProbe},
      {"Generic-simplex-cin", kSimplexProbe},
  };
  for (const RequiredTable& table : kRequired) {
    if (auto checked = check_model_table(connection, table.name, table.probe); !checked) {
      return checked;
    }
  }
  return {};
}

ModelResult<void> check_model_table(const Connection& connection, std::string_view table,
                                    std::string_view probe_sql) {
  // One message covers both a name with no sqlite_master row and a name that belongs to something
  // other than a table.
  const std::string missing =
      "required table " + std::string(table) + " is missing or is not a table";
  {
    auto lookup = prepare_schema_lookup(connection, kTableTypeLookup, table);
    if (!lookup) return std::unexpected(std::move(lookup.error()));
    const int rc = lookup->step();
    if (rc == SQLITE_DONE) return schema_failure(missing);
    if (rc != SQLITE_ROW) return schema_failure(sqlite_error_text(connection, rc));
    // A view named "bigrams" would yield the type "view" here and fail as missing.
    if (lookup->column_type(0) != SQLITE_TEXT || lookup->column_text(0) != "table") {
      return schema_failure(missing);
    }
  }
  {
    // The probe is only compiled, never stepped, so it fails when it names a table or column the
    // database lacks. At the end of this scope it goes back to the connection's cache.
    Statement probe;
    if (const int rc = probe.prepare(connection, probe_sql); rc != SQLITE_OK) {
      return schema_failure(std::string(table) + ": " + sqlite_error_text(connection, rc));
    }
  }
  auto columns = prepare_schema_lookup(connection, kColumnNamesLookup, table);
  if (!columns) return std::unexpected(std::move(columns.error()));
  // Each row is one column name; reaching SQLITE_DONE without a rowid-like name means the table
  // passes.
  for (;;) {
    const int rc = columns->step();
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return schema_failure(sqlite_error_text(connection, rc));
    if (shadows_rowid(columns->column_text(0))) {
      return schema_failure(std::string(table) + " must not shadow SQLite rowid");
    }
  }
}

ModelResult<Statement> prepare_model_query(const Connection& connection, std::string_view sql,
                                           std::string_view key) {
  Statement statement;
  if (const int rc = statement.prepare(connection, sql); rc != SQLITE_OK) {
    return model_failure(ModelErrorKind::QueryFailed, sqlite_error_text(connection, rc));
  }
  // Exactly one parameter is required, so the key can never be silently ignored. A statement with
  // ?1 and ?2 reports 2 here and is refused instead of running with ?2 as NULL.
  if (const int count = statement.parameter_count(); count != 1) {
    return model_failure(ModelErrorKind::QueryFailed,
                         "wrong number of parameters: the statement takes " +
                             std::to_string(count) + ", 1 was given");
  }
  if (const int rc = statement.bind_text(1, key); rc != SQLITE_OK) {
    return model_failure(ModelErrorKind::QueryFailed, sqlite_error_text(connection, rc));
  }
  return statement;
}

// Reads the connection's current error, so it belongs right after a failed step on that
// connection.
std::unexpected<ModelError> model_query_failure(const Connection& connection) {
  return model_failure(ModelErrorKind::QueryFailed, connection.error_text());
}

ModelResult<std::string> read_model_text(const Statement& statement, int column,
                                         std::string_view label) {
  if (auto in_range = check_column_index(statement, column); !in_range) {
    return std::unexpected(std::move(in_range.error()));
  }
  // No type conversion happens: an INTEGER 5 is refused rather than read as "5".
  if (statement.column_type(column) != SQLITE_TEXT) {
    return model_failure(ModelErrorKind::InvalidData,
                         std::string(label) + " must contain SQLite TEXT");
  }
  const std::string_view bytes = statement.column_text(column);
  if (!base::is_valid_utf8(bytes)) {
    return model_failure(ModelErrorKind::InvalidData, std::string(label) + " is not valid UTF-8");
  }
  // The bytes are copied because column_text's view is only valid until the statement steps again
  // or is reset.
  return std::string(bytes);
}

ModelResult<double> read_model_number(const Statement& statement, int column,
                                      std::string_view label) {
  if (auto in_range = check_column_index(statement, column); !in_range) {
    return std::unexpected(std::move(in_range.error()));
  }
  double value = 0.0;
  switch (statement.column_type(column)) {
    case SQLITE_INTEGER:
      // Integers beyond 2^53 lose precision here; for example 2^53 + 1 becomes 2^53.
      value = static_cast<double>(statement.column_int64(column));
      break;
    case SQLITE_FLOAT:
      value = statement.column_double(column);
      break;
    default:
      return model_failure(ModelErrorKind::InvalidData,
                           std::string(label) + " must contain a SQLite number");
  }
  // An infinite REAL stored in the column is refused here, as are NaN results.
  if (!std::isfinite(value)) {
    return model_failure(ModelErrorKind::InvalidData,
                         std::string(label) + " must contain a finite number");
  }
  return value;
}

}  // namespace ferrolune::model
