#include "userdata/user_database.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include "userdata/learning_store.h"
#include "userdata/sql_steps.h"
#include "userdata/user_schema.h"

namespace ferrolune::userdata {

namespace {

using model::Connection;
using model::ModelErrorKind;
using model::ModelResult;
using model::model_failure;

namespace fs = std::filesystem;

constexpr std::string_view kSameFile = "user database must differ from shared model";

std::unexpected<model::ModelError> open_failed(std::string detail) {
  return model_failure(ModelErrorKind::OpenFailed, std::move(detail));
}

std::unexpected<model::ModelError> system_failure(int error) {
  return open_failed(std::strerror(error));
}

std::optional<fs::path> canonical_or_none(std::string_view path) {
  std::error_code error;
  fs::path resolved = fs::canonical(fs::path(path), error);
  if (error) return std::nullopt;
  return resolved;
}

ModelResult<std::string> canonical_path(std::string_view path) {
  std::error_code error;
  fs::path resolved = fs::canonical(fs::path(path), error);
  if (error) return open_failed(error.message());
  return resolved.string();
}

std::optional<struct stat> stat_or_none(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// A name beside `path` that no other creator picks: the process id and
// random bits.
std::string creation_name(const std::string& path) {
  std::random_device random;
  std::ostringstream name;
  name << path << ".creating-" << ::getpid() << '-' << std::hex << random() << random();
  return name.str();
}

// Removes the file at `path` on destruction unless released.
class RemovedUnlessKept {
 public:
  explicit RemovedUnlessKept(std::string path) : path_(std::move(path)) {}
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void keep() noexcept { path_.clear(); }

 private:
  std::string path_;
};

// Flushes the directory entry of a newly placed file; a failure here costs
// at most the file's name after a power loss, so it is not reported.
void sync_parent_directory(const std::string& path) {
  const std::string directory = fs::path(path).parent_path().string();
  const int descriptor =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

// Moves `from` to `to` unless `to` exists: false when it does.
ModelResult<bool> place_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return system_failure(errno);
  // File systems without the no-replace rename still refuse an existing
  // target for a hard link.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    return system_failure(errno);
  }
  ::unlink(from.c_str());
  return true;
}

// Creates a user database at `path` that nobody can see half-made: the
// schema is written into a new file under a private name (created
// exclusively, mode 0666 before the umask) and committed, and only the
// complete file is moved to `path`. False when another process placed its
// database there first; that one is then opened like any existing file.
ModelResult<bool> create_user_database_file(const std::string& path) {
  const std::string building = creation_name(path);
  const int descriptor = ::open(building.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return system_failure(errno);
  ::close(descriptor);
  RemovedUnlessKept removed(building);
  {
    std::string error;
    Connection connection =
        Connection::open(building, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, error);
    if (!connection) return open_failed(error);
    if (auto schema = create_user_schema(connection); !schema) return std::unexpected(schema.error());
    // With a write-ahead log, readers never wait for a writer's commit, so
    // sessions of other processes keep reading while one writes.
    if (auto logged = sql::execute(connection, "PRAGMA journal_mode=WAL"); !logged) {
      return std::unexpected(logged.error());
    }
  }
  auto placed = place_without_replacing(building, path);
  if (!placed) return std::unexpected(placed.error());
  if (*placed) {
    removed.keep();
    sync_parent_directory(path);
  }
  return *placed;
}

// The read-only connection of the pre-check. A transaction that a crashed
// writer left unfinished is rolled back first, so that the file is checked
// as it was last committed.
ModelResult<Connection> open_for_checking(const std::string& path) {
  auto source = open_source_database(path);
  if (!source) return source;
  if (!needs_recovery(*source)) return source;
  *source = Connection();
  if (auto recovered = recover_unfinished_transaction(path); !recovered) {
    return std::unexpected(recovered.error());
  }
  return open_source_database(path);
}

// Everything an existing file must pass before it is opened for writing.
ModelResult<void> precheck_existing(const std::string& path) {
  auto source = open_for_checking(path);
  if (!source) return std::unexpected(source.error());
  if (auto checked = reject_model_as_user_data(*source); !checked) return checked;
  if (auto checked = validate_user_database(*source); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto loaded = load_learning(*source); !loaded) return std::unexpected(loaded.error());
  return {};
}

// Opens a user database file that passed the pre-check or was just
// created, read-write, and proves once more that it is one.
ModelResult<UserDatabase> open_checked(const std::string& path, const std::string& model) {
  auto resolved = canonical_path(path);
  if (!resolved) return std::unexpected(resolved.error());
  if (auto distinct = ensure_distinct_from_model(*resolved, model, kSameFile); !distinct) {
    return std::unexpected(distinct.error());
  }
  std::string error;
  Connection connection =
      Connection::open(*resolved, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, error);
  if (!connection) return open_failed(error);
  if (sqlite3_busy_timeout(connection.get(), kStartupBusyTimeoutMilliseconds) != SQLITE_OK) {
    return open_failed(connection.error_text());
  }
  if (auto valid = validate_user_database(connection); !valid) return std::unexpected(valid.error());
  if (auto loaded = load_learning(connection); !loaded) return std::unexpected(loaded.error());
  if (sqlite3_busy_timeout(connection.get(), kUserBusyTimeoutMilliseconds) != SQLITE_OK) {
    return open_failed(connection.error_text());
  }
  return UserDatabase(std::move(connection), false);
}

}  // namespace

ModelResult<void> check_database_path_text(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) {
    return model_failure(ModelErrorKind::InvalidInput,
                         "database path must be nonempty and contain no NUL");
  }
  return {};
}

ModelResult<void> ensure_distinct_from_model(std::string_view path, std::string_view model_path,
                                             std::string_view message) {
  const auto refused = [&] {
    return model_failure(ModelErrorKind::InvalidInput, std::string(message));
  };
  const auto first = canonical_or_none(path);
  const auto second = canonical_or_none(model_path);
  if (first && second && *first == *second) return refused();
  const auto first_info = stat_or_none(std::string(path));
  const auto second_info = stat_or_none(std::string(model_path));
  if (first_info && second_info && first_info->st_dev == second_info->st_dev &&
      first_info->st_ino == second_info->st_ino) {
    return refused();
  }
  return {};
}

namespace {

// Opens the file at its canonical path, waits out another process's commit
// for as long as a start may, and refuses every statement that writes.
ModelResult<Connection> open_guarded(std::string_view path, int flags) {
  auto resolved = canonical_path(path);
  if (!resolved) return std::unexpected(resolved.error());
  std::string error;
  Connection connection = Connection::open(*resolved, flags | SQLITE_OPEN_NOMUTEX, error);
  if (!connection) return open_failed(error);
  if (sqlite3_busy_timeout(connection.get(), kStartupBusyTimeoutMilliseconds) != SQLITE_OK) {
    return open_failed(connection.error_text());
  }
  if (auto read_only = sql::execute(connection, "PRAGMA query_only=ON"); !read_only) {
    return std::unexpected(read_only.error());
  }
  return connection;
}

}  // namespace

ModelResult<Connection> open_source_database(std::string_view path) {
  const std::string text(path);
  struct stat info {};
  if (::stat(text.c_str(), &info) != 0) return system_failure(errno);
  if (!S_ISREG(info.st_mode)) {
    return model_failure(ModelErrorKind::InvalidInput, "source must be a regular file");
  }
  return open_guarded(path, SQLITE_OPEN_READONLY);
}

bool needs_recovery(const Connection& source) {
  if (source.exec("SELECT count(*) FROM sqlite_master") == SQLITE_OK) return false;
  switch (sqlite3_extended_errcode(source.get())) {
    case SQLITE_READONLY_ROLLBACK:
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
      return true;
    default:
      return false;
  }
}

ModelResult<void> recover_unfinished_transaction(std::string_view path) {
  // query_only refuses every statement that writes; the rollback of an
  // unfinished transaction is SQLite's own step of starting to read.
  auto connection = open_guarded(path, SQLITE_OPEN_READWRITE);
  if (!connection) return std::unexpected(connection.error());
  return sql::execute(*connection, "SELECT count(*) FROM sqlite_master");
}

ModelResult<UserDatabase> open_memory_user_database() {
  std::string error;
  Connection connection = Connection::open(
      ":memory:",
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, error);
  if (!connection) return open_failed(error);
  if (auto created = create_user_schema(connection); !created) {
    return std::unexpected(created.error());
  }
  return UserDatabase(std::move(connection), true);
}

ModelResult<UserDatabase> open_user_database(std::string_view path, std::string_view model_path) {
  if (auto checked = check_database_path_text(path); !checked) return std::unexpected(checked.error());
  if (auto checked = check_database_path_text(model_path); !checked) {
    return std::unexpected(checked.error());
  }
  auto model = canonical_path(model_path);
  if (!model) return std::unexpected(model.error());
  if (auto distinct = ensure_distinct_from_model(path, *model, kSameFile); !distinct) {
    return std::unexpected(distinct.error());
  }

  const std::string text(path);
  for (;;) {
    struct stat link_info {};
    if (::lstat(text.c_str(), &link_info) == 0) break;
    if (errno != ENOENT) return system_failure(errno);
    auto created = create_user_database_file(text);
    if (!created) return std::unexpected(created.error());
    if (*created) return open_checked(text, *model);
    // Another process placed its database first; check it like any other.
  }
  struct stat info {};
  if (::stat(text.c_str(), &info) != 0) return system_failure(errno);
  if (!S_ISREG(info.st_mode)) {
    return model_failure(ModelErrorKind::InvalidInput, "user database must be a regular file");
  }
  if (auto checked = precheck_existing(text); !checked) return std::unexpected(checked.error());
  return open_checked(text, *model);
}

ModelResult<LearningState> load_learning_at_start(const UserDatabase& database) {
  const Connection& connection = database.connection();
  if (sqlite3_busy_timeout(connection.get(), kStartupBusyTimeoutMilliseconds) != SQLITE_OK) {
    return sql::query_failed(connection);
  }
  auto state = refresh_learning(connection);
  if (sqlite3_busy_timeout(connection.get(), kUserBusyTimeoutMilliseconds) != SQLITE_OK) {
    return sql::query_failed(connection);
  }
  return state;
}

}  // namespace ferrolune::userdata
