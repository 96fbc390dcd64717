// A thin RAII layer over SQLite's C API: a connection, a prepared
// statement and a transaction guard. It adds ownership and one economy:
// a connection keeps the statements it prepared, so the same SQL text is
// parsed once per connection, not once per query. Failures come back as
// SQLite result codes plus the connection's error text, and each storage
// layer turns them into its own ModelError kinds.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace ferrolune::model {

// The prepared statements of one connection that no Statement holds right
// now, by SQL text. A connection and the statements it lent share it.
class StatementCache;

// An owned sqlite3 connection; closed (with sqlite3_close_v2) on
// destruction. Move-only.
class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* handle) noexcept : handle_(handle) {}
  Connection(Connection&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), cache_(std::move(other.cache_)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // sqlite3_open_v2 with `flags` and no VFS name. On failure the returned
  // connection is empty and `error` holds SQLite's text.
  static Connection open(const std::string& path, int flags, std::string& error);

  sqlite3* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  // The connection's current error text (sqlite3_errmsg).
  std::string error_text() const;
  // Runs one or more statements without results; SQLITE_OK or an error code.
  int exec(const char* sql) const noexcept;

 private:
  friend class Statement;
  void close() noexcept;

  sqlite3* handle_ = nullptr;
  std::shared_ptr<StatementCache> cache_;
};

// An owned prepared statement; finalized on destruction. Move-only.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), sql_(std::move(other.sql_)), cache_(std::move(other.cache_)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // The statement of `sql` on `connection`, ready to bind and step: the
  // one the connection kept from an earlier use, or sqlite3_prepare_v2 of
  // it. Returns the result code. When the Statement lets go of it, the
  // statement is reset, its bindings cleared, and the connection keeps it.
  int prepare(const Connection& connection, std::string_view sql) noexcept;

  sqlite3_stmt* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

  // Binding, 1-based like SQLite. Text is copied (SQLITE_TRANSIENT); an
  // empty text is bound as the empty text, never as NULL.
  int bind_text(int index, std::string_view text) noexcept;
  int bind_int64(int index, std::int64_t value) noexcept;
  int bind_double(int index, double value) noexcept;
  int bind_null(int index) noexcept;
  int parameter_count() const noexcept;

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() noexcept;
  int reset() noexcept;
  int column_count() const noexcept;
  int column_type(int column) const noexcept;
  std::int64_t column_int64(int column) const noexcept;
  double column_double(int column) const noexcept;
  // The column's bytes as SQLite stores them (no conversion for TEXT).
  std::string_view column_text(int column) const noexcept;

 private:
  void release() noexcept;

  sqlite3_stmt* handle_ = nullptr;
  std::string sql_;
  std::weak_ptr<StatementCache> cache_;
};

// BEGIN on construction by `begin`, ROLLBACK on destruction unless
// committed. `begin_sql` is the statement that opens the transaction,
// e.g. "BEGIN IMMEDIATE" or "BEGIN DEFERRED".
class Transaction {
 public:
  Transaction() = default;
  Transaction(Transaction&& other) noexcept
      : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Returns SQLITE_OK and an active transaction, or an error code.
  int begin(const Connection& connection, const char* begin_sql) noexcept;
  // COMMIT; after a failure the destructor still rolls back.
  int commit() noexcept;
  bool active() const noexcept { return connection_ != nullptr; }

 private:
  sqlite3* connection_ = nullptr;
};

// A read transaction held for a scope, so that SQLite takes and checks the
// file's shared lock once for many queries instead of around each one. It
// takes no lock until the first read. If it cannot begin (a transaction is
// already open, say), the queries run as they would without it.
class ReadScope {
 public:
  explicit ReadScope(const Connection& connection) noexcept;
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
  ~ReadScope();

 private:
  const Connection* connection_ = nullptr;
};

}  // namespace ferrolune::model
