/*
 * Implements the SQLite wrapper. A Connection owns the sqlite3 handle and a shared StatementCache.
 * Each Statement it prepares holds only a weak reference to that cache, so a Statement that
 * outlives its connection finalizes its handle instead of returning it. When it lets go, a
 * Statement resets its handle, clears the bindings and gives the handle back under its SQL text,
 * and prepare takes from the cache before compiling anew. ReadScope and Transaction run BEGIN,
 * COMMIT and ROLLBACK on a connection.
 */
#include "model/sqlite.h"

#include <climits>
#include <new>
#include <unordered_map>

namespace ferrolune::model {

// Idle statements by SQL text. A text used by two Statements at once gets
// a second statement; only one of them is kept when both are let go.
class StatementCache {
 public:
  ~StatementCache() { clear(); }

  // The entry is removed, so two live Statements never share one handle; nullptr tells the caller
  // to prepare a fresh one.
  sqlite3_stmt* take(const std::string& sql) {
    auto found = idle_.find(sql);
    if (found == idle_.end()) return nullptr;
    sqlite3_stmt* statement = found->second;
    idle_.erase(found);
    return statement;
  }

  // Takes ownership of `statement`: every path either stores it or finalizes it.
  void keep(std::string sql, sqlite3_stmt* statement) noexcept {
    try {
      // A handful of texts is all a connection ever runs; a connection
      // that ran many one-off texts starts afresh rather than grow.
      if (idle_.size() >= kCapacity) clear();
      auto [place, inserted] = idle_.try_emplace(std::move(sql), statement);
      // A duplicate arises when two Statements of the same text were alive at once; the one
      // returned second is finalized.
      if (!inserted) sqlite3_finalize(statement);
    } catch (const std::bad_alloc&) {
      // The string or map node allocation failed, so the statement is finalized rather than
      // leaked.
      sqlite3_finalize(statement);
    }
  }

  void clear() noexcept {
    for (auto& [sql, statement] : idle_) sqlite3_finalize(statement);
    idle_.clear();
  }

 private:
  static constexpr std::size_t kCapacity = 256;
  std::unordered_map<std::string, sqlite3_stmt*> idle_;
};

// Resetting cache_ expires every lent Statement's weak_ptr, so those handles are finalized rather
// than kept. sqlite3_close_v2 defers the real close until they are.
void Connection::close() noexcept {
  // Statements still lent out finalize themselves; close_v2 waits for them.
  if (cache_) cache_->clear();
  cache_.reset();
  if (handle_) sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // Our own handle is closed first so it is not leaked when other's replaces it.
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() { close(); }

Connection Connection::open(const std::string& path, int flags, std::string& error) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 usually allocates a handle even on failure; its message is more specific,
    // and the handle must still be closed.
    error = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    if (handle) sqlite3_close_v2(handle);
    return Connection();
  }
  Connection connection(handle);
  // Only a successfully opened connection gets a cache; Statements prepared on an empty one are
  // never cached.
  connection.cache_ = std::make_shared<StatementCache>();
  return connection;
}

std::string Connection::error_text() const {
  return handle_ ? sqlite3_errmsg(handle_) : "no connection";
}

int Connection::exec(const char* sql) const noexcept {
  return sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr);
}

void Statement::release() noexcept {
  if (!handle_) return;
  sqlite3_stmt* statement = std::exchange(handle_, nullptr);
  // The cache can be locked only while its connection is still open.
  std::shared_ptr<StatementCache> cache = cache_.lock();
  cache_.reset();
  if (!cache) {
    sqlite3_finalize(statement);
    return;
  }
  // The next taker then starts before the first row with no values left from this use.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  cache->keep(std::move(sql_), statement);
  // A moved-from string has an unspecified value, so it is cleared explicitly.
  sql_.clear();
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
    sql_ = std::move(other.sql_);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Statement::~Statement() { release(); }

int Statement::prepare(const Connection& connection, std::string_view sql) noexcept {
  release();
  // prepare_v2 takes an int length; SQLITE_TOOBIG is returned without touching the connection,
  // which is why sqlite_error_text falls back to the generic text.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  try {
    std::string text(sql);
    if (connection.cache_) {
      if (sqlite3_stmt* kept = connection.cache_->take(text)) {
        handle_ = kept;
        sql_ = std::move(text);
        cache_ = connection.cache_;
        return SQLITE_OK;
      }
    }
    const int rc = sqlite3_prepare_v2(connection.get(), text.data(), static_cast<int>(text.size()), &handle_,
                                      nullptr);
    // SQL that is empty or only comments prepares with SQLITE_OK and a null handle, and such a
    // Statement is not tied to the cache.
    if (rc == SQLITE_OK && handle_ && connection.cache_) {
      sql_ = std::move(text);
      cache_ = connection.cache_;
    }
    return rc;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
}

int Statement::bind_text(int index, std::string_view text) noexcept {
  // SQLite binds NULL for a null data pointer whatever the length, and an
  // empty view (a zero-length argument from a caller) often has one; an
  // empty text must stay an empty text.
  const char* bytes = text.data() != nullptr ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive the binding.
  return sqlite3_bind_text64(handle_, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int Statement::bind_int64(int index, std::int64_t value) noexcept {
  return sqlite3_bind_int64(handle_, index, value);
}

int Statement::bind_double(int index, double value) noexcept {
  return sqlite3_bind_double(handle_, index, value);
}

int Statement::bind_null(int index) noexcept { return sqlite3_bind_null(handle_, index); }

int Statement::parameter_count() const noexcept { return sqlite3_bind_parameter_count(handle_); }

int Statement::step() noexcept { return sqlite3_step(handle_); }

int Statement::reset() noexcept { return sqlite3_reset(handle_); }

int Statement::column_count() const noexcept { return sqlite3_column_count(handle_); }

int Statement::column_type(int column) const noexcept {
  return sqlite3_column_type(handle_, column);
}

std::int64_t Statement::column_int64(int column) const noexcept {
  return sqlite3_column_int64(handle_, column);
}

double Statement::column_double(int column) const noexcept {
  return sqlite3_column_double(handle_, column);
}

std::string_view Statement::column_text(int column) const noexcept {
  // The text is fetched before its byte count, the order SQLite requires; a NULL or empty value
  // gives an empty view.
  const auto* bytes = sqlite3_column_text(handle_, column);
  const int length = sqlite3_column_bytes(handle_, column);
  if (!bytes || length <= 0) return {};
  return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

namespace {

// Runs a statement without results through the connection's kept statements.
bool run_kept(const Connection& connection, std::string_view sql) noexcept {
  // The statement returns to the cache at the end of scope, so BEGIN and COMMIT are compiled once
  // per connection.
  Statement statement;
  return statement.prepare(connection, sql) == SQLITE_OK && statement.step() == SQLITE_DONE;
}

}  // namespace

ReadScope::ReadScope(const Connection& connection) noexcept {
  // A zero autocommit flag means a transaction is already open, so connection_ stays null and the
  // destructor does nothing.
  if (connection && sqlite3_get_autocommit(connection.get()) != 0 && run_kept(connection, "BEGIN")) {
    connection_ = &connection;
  }
}

ReadScope::~ReadScope() {
  // If COMMIT fails, ROLLBACK is tried so that the read transaction does not stay open.
  if (connection_ && !run_kept(*connection_, "COMMIT")) run_kept(*connection_, "ROLLBACK");
}

Transaction::~Transaction() {
  // connection_ is still set after a failed commit, so the transaction is rolled back here.
  if (connection_) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int Transaction::begin(const Connection& connection, const char* begin_sql) noexcept {
  const int rc = sqlite3_exec(connection.get(), begin_sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) connection_ = connection.get();
  return rc;
}

int Transaction::commit() noexcept {
  if (!connection_) return SQLITE_MISUSE;
  const int rc = sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) connection_ = nullptr;
  return rc;
}

}  // namespace ferrolune::model
