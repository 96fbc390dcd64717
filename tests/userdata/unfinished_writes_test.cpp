// Starting on a user database that another process left or is still
// making: a transaction left unfinished by a writer that stopped part-way,
// and several processes creating the same missing file at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"
#include "support/report.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"
#include "userdata/learning_store.h"
#include "userdata/user_database.h"
#include "userdata/user_fixture.h"
#include "userdata/user_schema.h"

namespace ferrolune::userdata {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_sqlite;

// In a child process: commits `committed`, then runs `unfinished` inside a
// transaction with a page cache so small that the changes reach the file
// (or its write-ahead log) before the commit, and exits without finishing.
void leave_unfinished_transaction(const fs::path& path, const std::string& committed,
                                  const std::string& unfinished) {
  // The lambda runs in one child process and returns 1 if the file cannot be opened, 2 if any
  // statement fails, and 0 once the whole script has run. It never issues COMMIT or closes the
  // connection, so the transaction begun inside is still open when the child ends.
  const std::vector<int> codes = test::run_together(1, [&](int) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    // `committed` comes before BEGIN, so its statements commit one by one. BEGIN IMMEDIATE takes
    // the write lock before `unfinished` runs. The two-page cache forces the pages of a large
    // `unfinished` script to be written out before any commit.
    const std::string script = committed + "PRAGMA cache_size=2; BEGIN IMMEDIATE;" + unfinished;
    return sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2;
  });
  // Exactly one code, and it is 0: the single child opened the file and ran every statement, so
  // the unfinished state really exists.
  ASSERT_EQ(codes, std::vector<int>{0});
}

// The files in `directory`, without the write-ahead log and its index,
// which the last of several connections closing at once may leave.
std::vector<std::string> files_in(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename();
    if (!name.ends_with("-wal") && !name.ends_with("-shm")) names.push_back(name);
  }
  // Directory iteration order is unspecified; sorting lets callers compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Thousands of long rows, far beyond a two-page cache. The metadata values 7 can only appear if
// this uncommitted work survives, so they tell a rollback apart from a commit.
constexpr const char* kBulkRows =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
    "INSERT INTO user_unigrams SELECT 'q'||i, printf('%.500c', 'x'), -1, 0 FROM n;"
    "UPDATE ferrolune_metadata SET generation=7, revision=7;";

TEST(UnfinishedWrites, AStartRollsBackWhatACrashedWriterLeftAndKeepsEveryCommit) {
  struct Case {
    const char* name;
    const char* journal_mode;
    const char* companion;
  };
  // Each journal mode names the file where it keeps uncommitted changes. That file must exist
  // after the crash for the test to mean anything.
  for (const Case& c : {Case{"rollback journal", "DELETE", "-journal"}, Case{"write-ahead log", "WAL", "-wal"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path model = dir.file("ZezAri.db");
    const fs::path user = dir.file("user.db");
    write_sqlite(model, test::kMinimalModelSchema);
    write_sqlite(user, test::user_script(std::string("PRAGMA journal_mode=") + c.journal_mode + ";"));
    leave_unfinished_transaction(user,
                                 "INSERT INTO user_unigrams VALUES('ab','x',-1,0);"
                                 "UPDATE ferrolune_metadata SET revision=1;",
                                 kBulkRows);
    // The companion file proves the child left work that a start has to undo.
    ASSERT_TRUE(fs::exists(user.string() + c.companion));

    // A second start checks that the first start's recovery persisted and that opening a recovered
    // file changes nothing more.
    for (int start = 0; start < 2; ++start) {
      auto database = open_user_database(user.string(), model.string());
      ASSERT_TRUE(database.has_value()) << database.error().message();
      auto state = refresh_learning(database->connection());
      ASSERT_TRUE(state.has_value()) << state.error().message();
      // Only the committed row and revision 1 remain. None of the bulk rows and neither value 7 is
      // present, so the unfinished transaction was rolled back.
      EXPECT_EQ(state->phrases, (std::vector<model::Unigram>{{"ab", "x", -1, 0}}));
      EXPECT_EQ(state->generation, 0);
      EXPECT_EQ(state->revision, 1);
    }
    // Holds in both modes, since the rollback journal is removed once recovery is done.
    EXPECT_FALSE(fs::exists(user.string() + "-journal"));
  }
}

TEST(UnfinishedWrites, AReadOnlySourceReportsThatItNeedsRecoveryAndStaysAsItIs) {
  TempDir dir;
  const fs::path user = dir.file("user.db");
  write_sqlite(user, test::user_script());
  leave_unfinished_transaction(user, "", kBulkRows);
  // The bytes are captured so the test can show that merely opening and inspecting the file writes
  // nothing.
  const std::string bytes = test::file_bytes(user);
  const std::string journal = test::file_bytes(user.string() + "-journal");
  {
    auto source = open_source_database(user.string());
    ASSERT_TRUE(source.has_value()) << source.error().message();
    EXPECT_TRUE(needs_recovery(*source));
  }
  EXPECT_EQ(test::file_bytes(user), bytes);
  EXPECT_EQ(test::file_bytes(user.string() + "-journal"), journal);

  // Recovery runs only when asked for explicitly; the read-only open above left the journal in
  // place.
  ASSERT_TRUE(recover_unfinished_transaction(user.string()).has_value());
  auto source = open_source_database(user.string());
  ASSERT_TRUE(source.has_value());
  EXPECT_FALSE(needs_recovery(*source));
  auto metadata = validate_user_database(*source);
  ASSERT_TRUE(metadata.has_value()) << metadata.error().message();
  // The committed script was empty and the bulk update was undone, so the metadata is back to its
  // initial zeros.
  EXPECT_EQ(*metadata, (UserMetadata{0, 0}));
}

TEST(UnfinishedWrites, ProcessesCreatingTheSameMissingFileAllStartOnOneSchema) {
  constexpr int kRounds = 20;
  constexpr int kProcesses = 8;
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const fs::path model = dir.file("ZezAri.db");
    const fs::path user = dir.file("user.db");
    write_sqlite(model, test::kMinimalModelSchema);
    // Every child opens the same missing file at the same time. Exit code 1 means the start
    // failed, with the error printed; code 2 means the learning state was not empty.
    const std::vector<int> codes = test::run_together(kProcesses, [&](int) {
      auto database = open_user_database(user.string(), model.string());
      if (!database) {
        std::fprintf(stderr, "start failed: %s\n", database.error().message().c_str());
        return 1;
      }
      auto state = refresh_learning(database->connection());
      return state && *state == LearningState{} ? 0 : 2;
    });
    // Failures are totalled over all rounds for the report instead of stopping at the first round
    // that fails.
    for (const int code : codes) failures += code == 0 ? 0 : 1;
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0)) << "round " << round;

    // Besides the write-ahead files that files_in skips, no journal or temporary file may be left
    // behind by the racing creators.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"ZezAri.db", "user.db"})) << "round " << round;
    auto source = open_source_database(user.string());
    ASSERT_TRUE(source.has_value());
    auto metadata = validate_user_database(*source);
    EXPECT_TRUE(metadata.has_value()) << metadata.error().message();
    model::Statement mode;
    ASSERT_EQ(mode.prepare(*source, "PRAGMA journal_mode"), SQLITE_OK);
    ASSERT_EQ(mode.step(), SQLITE_ROW);
    EXPECT_EQ(mode.column_text(0), "wal") << "readers do not wait for writers";
  }
  ferrolune::test::report_counts(
      "first-start", "first start: " + std::to_string(kRounds * kProcesses - failures) + " of " +
                         std::to_string(kRounds * kProcesses) + " starts succeeded (" + std::to_string(kProcesses) +
                         " processes at once on a missing file, " + std::to_string(kRounds) + " rounds)");
}

TEST(UnfinishedWrites, ThreadsCreatingTheSameMissingFileAllStartOnOneSchema) {
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    const fs::path model = dir.file("ZezAri.db");
    const fs::path user = dir.file("user.db");
    write_sqlite(model, test::kMinimalModelSchema);
    std::vector<std::string> errors(8);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < errors.size(); ++index) {
      // Each thread writes only its own slot, so `errors` needs no lock. An empty string means
      // that thread's start succeeded.
      threads.emplace_back([&, index] {
        auto database = open_user_database(user.string(), model.string());
        if (!database) errors[index] = database.error().message();
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(errors, std::vector<std::string>(8)) << "round " << round;
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"ZezAri.db", "user.db"})) << "round " << round;
  }
}

}  // namespace
}  // namespace ferrolune::userdata
