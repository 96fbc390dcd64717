// Sessions used from several threads at once: requests on one session are
// serialised by its lock, requests on different sessions run side by side,
// each thread keeps its own last error, sessions on one user database
// lose nothing of what the others write, and sessions made at once on one
// model share the rows read ahead for it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capi_session.h"
#include "capi_support.h"
#include "capi_typing.h"
#include "ferrolune.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace ferrolune::capi {
namespace {

constexpr int kRounds = 200;

// Toggles English mode and sends a refused operation, over and over: every
// toggle must succeed, and every refusal must report its own message on
// the calling thread.
void hammer(ferrolune_session* session, std::atomic<int>& failures) {
  const std::string toggle = R"({"type":"toggle_english"})";
  const std::string bad = R"({"type":"select","index":99})";
  for (int i = 0; i < kRounds; ++i) {
    ferrolune_result* result = nullptr;
    if (ferrolune_session_input(session, toggle.data(), toggle.size(), &result) != FERROLUNE_OK) ++failures;
    ferrolune_result_free(&result);
    if (ferrolune_session_input(session, bad.data(), bad.size(), &result) != FERROLUNE_INVALID_ARGUMENT ||
        last_error_text() != "candidate index is not page-local") {
      ++failures;
    }
  }
}

TEST(SessionThreads, OneSessionFromTwoThreadsAndTwoSessionsAtOnce) {
  test::TempDir dir;
  const std::string model = dir.file("model.db").string();
  test::write_sqlite(model, test::kMinimalModelSchema);

  ferrolune_session* shared = nullptr;
  ferrolune_session* other = nullptr;
  ASSERT_EQ(ferrolune_session_new(model.data(), model.size(), nullptr, 0, &shared), FERROLUNE_OK);
  ASSERT_EQ(ferrolune_session_new(model.data(), model.size(), nullptr, 0, &other), FERROLUNE_OK);

  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  threads.emplace_back(hammer, shared, std::ref(failures));
  threads.emplace_back(hammer, shared, std::ref(failures));
  threads.emplace_back(hammer, other, std::ref(failures));
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  // Every toggle was applied exactly once: an even number leaves it off.
  ferrolune_result* result = nullptr;
  ASSERT_EQ(ferrolune_session_snapshot(shared, &result), FERROLUNE_OK);
  EXPECT_NE(result_text(result).find(R"("english":false)"), std::string::npos);
  ferrolune_result_free(&result);

  EXPECT_EQ(ferrolune_session_free(&shared), FERROLUNE_OK);
  EXPECT_EQ(ferrolune_session_free(&other), FERROLUNE_OK);
  EXPECT_EQ(shared, nullptr);
}

// Each thread has its own session on the same user database file and
// imports phrases one at a time. A writer that finds the database locked
// for longer than its wait gets a storage error and may simply try again;
// in the end every phrase is stored once and every import counted once.
TEST(SessionThreads, SessionsOnOneUserDatabaseKeepEveryWrite) {
  test::TempDir dir;
  const std::string model = dir.file("model.db").string();
  test::write_sqlite(model, test::kMinimalModelSchema);
  const std::string config = R"({"user_database":")" + dir.file("user.db").string() + R"("})";
  constexpr int kThreads = 3;
  constexpr int kPhrases = 20;

  // The sessions are made before the threads start: opening checks the
  // file through a read-only connection that does not wait for a writer.
  std::vector<std::unique_ptr<Session>> sessions;
  for (int t = 0; t < kThreads; ++t) {
    sessions.push_back(std::make_unique<Session>(model, config));
    ASSERT_EQ(sessions.back()->status(), FERROLUNE_OK) << last_error_text();
  }
  std::atomic<int> failures = 0;
  const auto writer = [&](int thread) {
    Session& session = *sessions[static_cast<std::size_t>(thread)];
    for (int i = 0; i < kPhrases; ++i) {
      const std::string import =
          R"({"type":"import_user_data","archive":{"format":"ferrolune_user_data","schema_version":1,)"
          R"("phrases":[{"qstring":"ab","current":"t)" + std::to_string(thread) + "p" + std::to_string(i) +
          R"(","probability":-1,"backoff":0}]}})";
      std::string answer;
      for (int attempt = 0; attempt < 50; ++attempt) {
        answer = session.input(import);
        if (!answer.starts_with("status 3:")) break;
      }
      if (answer.starts_with("status ")) {
        ADD_FAILURE() << answer;
        ++failures;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(writer, t);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  Session reader(model, config);
  ASSERT_EQ(reader.status(), FERROLUNE_OK) << last_error_text();
  EXPECT_EQ(member(reader.snapshot(), "user_data"),
            R"({"generation":0,"revision":)" + std::to_string(kThreads * kPhrases) +
                R"(,"phrases":)" + std::to_string(kThreads * kPhrases) +
                R"(,"overrides":0,"bigrams":0,"table_entries":0})");
}

// Sessions made at the same moment on one new model file: one of them
// reads the syllables ahead for all, and every session types with them.
TEST(SessionThreads, SessionsMadeAtOnceOnOneModelTypeAlike) {
  test::TempDir dir;
  const std::string model = dir.file("model.db").string();
  const std::string wo = qstring_of("ㄨㄛˇ");
  const std::string men = qstring_of("ㄇㄣ˙");
  test::write_sqlite(model, std::string(test::kMinimalModelSchema) +
                                "INSERT INTO unigrams VALUES ('*', '', -10, 0), ('" + wo + "', '我', -1, 0), ('" + men +
                                "', '們', -1.5, 0), ('" + wo + men + "', '我們', -1.8, 0);"
                                "INSERT INTO \"Mandarin-bpmf-cin\" VALUES ('" + wo + "', '我'), ('" + men +
                                "', '們'), ('" + men + "', '門');");
  constexpr int kThreads = 4;
  std::atomic<int> waiting = kThreads;
  std::vector<std::string> typed(kThreads);
  const auto typist = [&](int thread) {
    --waiting;
    while (waiting.load() > 0) std::this_thread::yield();
    Session session(model, R"({"method":"smart"})");
    if (session.status() != FERROLUNE_OK) return;
    for (const char* key : {"j", "i", "3", "a", "p", "7"}) {
      session.input(std::string(R"({"type":"character","text":")") + key + "\"}");
    }
    typed[static_cast<std::size_t>(thread)] = unquote(member(session.snapshot(), "visible_text"));
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(typist, t);
  for (auto& thread : threads) thread.join();
  for (const auto& text : typed) EXPECT_EQ(text, "我們");
}

}  // namespace
}  // namespace ferrolune::capi
