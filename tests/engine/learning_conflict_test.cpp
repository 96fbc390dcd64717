// Two processes on one user database: a reset committed by one between the
// other's freshness check and its write. The write of a phrase edit meets
// the new generation, is applied again to the reset state and written; a
// second conflict fails the operation and leaves the session as it was.
//
// The reset is placed exactly in that gap: every connection this process
// opens is traced, and just before the session's "BEGIN IMMEDIATE" the test
// asks the other process to reset and waits until it has committed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "engine/session_fixture.h"
#include "support/temp_dir.h"
#include "userdata/learning_store.h"
#include "userdata/user_database.h"

namespace ferrolune::engine {
namespace {

namespace fs = std::filesystem;
using test::learned;
using test::outcome;

// The gap between check and write, seen from SQLite.
struct BeforeWrite {
  std::string path;
  int remaining = 0;
  std::function<void()> action;
  pid_t owner = 0;
};
BeforeWrite before_write;

int on_statement(unsigned, void*, void* statement, void* text) {
  if (before_write.remaining == 0 || ::getpid() != before_write.owner) return 0;
  sqlite3* db = sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement));
  const char* file = sqlite3_db_filename(db, "main");
  if (file && before_write.path == file && std::strcmp(static_cast<const char*>(text), "BEGIN IMMEDIATE") == 0) {
    --before_write.remaining;
    before_write.action();
  }
  return 0;
}

int trace_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_statement, nullptr);
  return SQLITE_OK;
}

// Another process with its own session on the file, which resets all
// learning whenever asked.
class ResettingProcess {
 public:
  ResettingProcess(const fs::path& model, const fs::path& user) {
    if (::pipe(ask_) != 0 || ::pipe(answer_) != 0) throw std::runtime_error("pipe");
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ask_[1]);
      ::close(answer_[0]);
      auto session = test::try_open_session(model, user);
      char command = 0;
      while (::read(ask_[0], &command, 1) == 1) {
        const char reply = session && (*session)->apply_operation(op::ResetLearning{}) ? 'k' : 'f';
        if (::write(answer_[1], &reply, 1) != 1) break;
      }
      ::_exit(0);
    }
    ::close(std::exchange(ask_[0], -1));
    ::close(std::exchange(answer_[1], -1));
  }
  ~ResettingProcess() {
    ::close(ask_[1]);
    ::close(answer_[0]);
    int status = 0;
    if (child_ > 0) ::waitpid(child_, &status, 0);
  }
  ResettingProcess(const ResettingProcess&) = delete;
  ResettingProcess& operator=(const ResettingProcess&) = delete;

  void reset() {
    char reply = 0;
    ASSERT_EQ(::write(ask_[1], "r", 1), 1);
    ASSERT_EQ(::read(answer_[0], &reply, 1), 1);
    ASSERT_EQ(reply, 'k') << "the other process could not reset";
  }

 private:
  int ask_[2] = {-1, -1};
  int answer_[2] = {-1, -1};
  pid_t child_ = -1;
};

class LearningConflictTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_connection));
  }
  static void TearDownTestSuite() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(trace_connection));
  }

  LearningConflictTest() { test::write_learning_model(model_); }
  ~LearningConflictTest() override { before_write.remaining = 0; }

  userdata::LearningState stored() {
    auto database = userdata::open_user_database(user_.string(), model_.string());
    if (!database) throw std::runtime_error(database.error().message());
    auto state = userdata::refresh_learning(database->connection());
    if (!state) throw std::runtime_error(state.error().message());
    return *state;
  }

  // Resets through the other process just before the next `times` writes.
  void reset_before_writes(ResettingProcess& other, int times) {
    before_write = {fs::canonical(user_).string(), times, [&other] { other.reset(); }, ::getpid()};
  }

  ferrolune::test::TempDir dir_;
  fs::path model_ = dir_.file("ZezAri.db");
  fs::path user_ = dir_.file("user.db");
};

TEST_F(LearningConflictTest, APhraseEditIsWrittenOnTheSecondAttempt) {
  auto session = test::open_session(model_, user_);
  ResettingProcess other(model_, user_);
  reset_before_writes(other, 1);
  ASSERT_EQ(outcome(*session, op::AddUserPhrase{"fG", "彪"}), "ok");
  EXPECT_EQ(before_write.remaining, 0);
  const userdata::LearningState state = stored();
  EXPECT_EQ(state.phrases, (std::vector<model::Unigram>{{"fG", "彪", -2, -1.5}}));
  EXPECT_EQ(state.generation, 1);
  EXPECT_EQ(state.revision, 2);
  EXPECT_EQ(learned(*session), state);
}

TEST_F(LearningConflictTest, ASecondConflictFailsTheOperationAndChangesNothingOfTheSession) {
  auto session = test::open_session(model_, user_);
  ASSERT_EQ(outcome(*session, op::AddUserPhrase{"fG", "俵"}), "ok");
  const userdata::LearningState before = learned(*session);
  ResettingProcess other(model_, user_);
  reset_before_writes(other, 2);
  EXPECT_EQ(outcome(*session, op::UpdateUserPhrase{"fG", "俵", "fG", "彪"}),
            "model query failed: user data changed during dictionary edit; retry the operation");
  EXPECT_EQ(learned(*session), before);
  const userdata::LearningState state = stored();
  EXPECT_EQ(state.phrases, before.phrases);
  EXPECT_EQ(state.generation, 2);

  // The next operation sees the other writer's resets and works.
  ASSERT_EQ(outcome(*session, op::UpdateUserPhrase{"fG", "俵", "fG", "彪"}), "ok");
  EXPECT_EQ(stored().phrases, (std::vector<model::Unigram>{{"fG", "彪", -2, -1.5}}));
  EXPECT_EQ(learned(*session).generation, 2);
}

TEST_F(LearningConflictTest, ASelectionOnlyChangeIsDroppedWithoutError) {
  ferrolune::test::write_sqlite(model_, "INSERT INTO \"Generic-cj-cin\" VALUES('a','日');"
                                        "INSERT INTO \"Generic-cj-cin\" VALUES('a','曰');"
                                        "INSERT INTO \"Generic-cj-cin\" VALUES('__property_keyname-a','日');");
  SessionConfig config;
  config.method = InputMethod::Cangjie;
  config.learning.table_learning = true;
  auto session = test::open_session(model_, user_, config);
  ASSERT_EQ(outcome(*session, op::Character{"a", {}}), "ok");
  ASSERT_EQ(outcome(*session, op::KeyPress{Key::Space, {}}), "ok");
  ASSERT_EQ(session->state().candidates, (std::vector<std::string>{"日", "曰"}));

  ResettingProcess other(model_, user_);
  reset_before_writes(other, 1);
  // Choosing the second candidate is what teaches a count.
  auto chosen = session->apply_operation(op::Select{1});
  ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
  EXPECT_EQ(chosen->commit, "曰");
  EXPECT_EQ(before_write.remaining, 0);
  EXPECT_TRUE(stored().table_counts.empty()) << "the count learned before the reset is not written over it";
  EXPECT_EQ(stored().generation, 1);
  EXPECT_EQ(learned(*session), stored());

  // Without a reset in between, the same choice is learned.
  ASSERT_EQ(outcome(*session, op::Character{"a", {}}), "ok");
  ASSERT_EQ(outcome(*session, op::KeyPress{Key::Space, {}}), "ok");
  ASSERT_EQ(outcome(*session, op::Select{1}), "ok");
  EXPECT_EQ(stored().table_counts, (std::vector<userdata::TableLearning>{{"cangjie", "a", "曰", 1}}));
}

}  // namespace
}  // namespace ferrolune::engine
