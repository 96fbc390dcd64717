// The user phrase and reset operations of a session: each message on its
// case, what is written (and what is not), and the scores of new phrases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/session_fixture.h"
#include "support/temp_dir.h"
#include "userdata/learning_store.h"
#include "userdata/user_database.h"
#include "userdata/user_fixture.h"

namespace ferrolune::engine {
namespace {

namespace fs = std::filesystem;
using model::Unigram;
using test::learned;
using test::outcome;

// Each test gets its own temporary directory with a model file and a user database path. The model
// is written before any session opens. The user file is either created by the session or seeded by
// the test.
class LearningOperationsTest : public ::testing::Test {
 protected:
  // The constructor body runs after all three members are initialised, so model_ already names a
  // path inside dir_ when the model rows are written to it.
  LearningOperationsTest() { test::write_learning_model(model_); }

  // What another connection reads from the file now.
  userdata::LearningState stored() {
    // A separate connection reads the file itself, so the checks see what a session committed
    // rather than what it holds in memory. Failures throw because gtest assertions cannot be used
    // in a function that returns a value.
    auto database = userdata::open_user_database(user_.string(), model_.string());
    if (!database) throw std::runtime_error(database.error().message());
    auto state = userdata::refresh_learning(database->connection());
    if (!state) throw std::runtime_error(state.error().message());
    return *state;
  }

  // Declared before model_ and user_ because their initialisers call dir_.file, and members are
  // initialised in declaration order.
  ferrolune::test::TempDir dir_;
  fs::path model_ = dir_.file("ZezAri.db");
  fs::path user_ = dir_.file("user.db");
};

TEST_F(LearningOperationsTest, EachOperationAnswersItsCaseAndWritesOnlyWhatChanges) {
  auto session = test::open_session(model_, user_);
  // The first add on a fresh user file is the only write before the case table, which is why the
  // revision reads 1 afterwards.
  ASSERT_EQ(outcome(*session, op::AddUserPhrase{"fG", "俵"}), "ok");
  // New phrases take the model's highest unigram probability and the
  // backoff of its first best "*" row.
  const Unigram added{"fG", "俵", -2.0, -1.5};
  // Worked from the model rows: 表 at -2.0 is the highest unigram probability. The two "*" rows tie
  // at -5.0, so the first one's backoff, -1.5, is taken; the -7.0 row plays no part.
  ASSERT_EQ(learned(*session).phrases, std::vector<Unigram>{added});
  ASSERT_EQ(learned(*session).revision, 1);

  const std::string bad_key = "user phrase needs 1..8 characters and matching canonical phonetic query keys";
  struct Case {
    const char* name;
    InputOperation operation;
    std::string answer;
    std::int64_t revisions;  // how many writes it makes
  };
  // The cases run in order on one session, so every case must leave the learned list as {added}.
  // All but the last write nothing. Removing an absent phrase still answers "ok" and counts one
  // write.
  const Case cases[] = {
      {"nine characters", op::AddUserPhrase{"fGfGfGfGfGfGfGfGfG", "一二三四五六七八九"}, bad_key, 0},
      {"key of another length", op::AddUserPhrase{"fGfG", "俵"}, bad_key, 0},
      {"a model word", op::AddUserPhrase{"fG", "表"}, "ok", 0},
      {"a user phrase again", op::AddUserPhrase{"fG", "俵"}, "ok", 0},
      {"update of a model word", op::UpdateUserPhrase{"fG", "表", "fG", "彪"}, "user phrase does not exist", 0},
      {"update to itself", op::UpdateUserPhrase{"fG", "俵", "fG", "俵"}, "ok", 0},
      {"update to a model word", op::UpdateUserPhrase{"fG", "俵", "fG", "標"}, "replacement phrase already exists", 0},
      {"update to a bad key", op::UpdateUserPhrase{"fG", "俵", "fGfG", "彪"}, bad_key, 0},
      {"remove without text", op::RemoveUserPhrase{"fG", ""}, "phrase query and text must be nonempty without NUL", 0},
      {"remove without key", op::RemoveUserPhrase{"", "俵"}, "phrase query and text must be nonempty without NUL", 0},
      {"remove with NUL", op::RemoveUserPhrase{"fG", std::string("a\0b", 3)},
       "phrase query and text must be nonempty without NUL", 0},
      {"replace with the same list", op::ReplaceUserPhrases{{added}}, "ok", 0},
      {"replace with duplicates", op::ReplaceUserPhrases{{added, added}}, "invalid model data: duplicate custom phrase", 0},
      {"replace with a bad score", op::ReplaceUserPhrases{{{"fG", "彪", NAN, 0}}}, "invalid input: phrase scores must be finite", 0},
      {"replace with an empty key", op::ReplaceUserPhrases{{{"", "彪", 0, 0}}},
       "invalid input: phrase query must be nonempty and contain no NUL", 0},
      {"reset of Traditional", op::ResetMethodLearning{InputMethod::Traditional}, "Traditional Bopomofo has no learned data", 0},
      {"legacy import for Traditional", op::ImportLegacyUserData{"nowhere.db", InputMethod::Traditional},
       "legacy table import requires Cangjie or Simplex", 0},
      {"legacy import for Smart", op::ImportLegacyUserData{"nowhere.db", InputMethod::Smart},
       "legacy table import requires Cangjie or Simplex", 0},
      {"legacy import without a path", op::ImportLegacyUserData{"", std::nullopt},
       "invalid input: database path must be nonempty and contain no NUL", 0},
      {"save", op::SaveLearning{}, "ok", 0},
      {"remove an absent phrase", op::RemoveUserPhrase{"fG", "彪"}, "ok", 1},
  };
  // The revision is read from disk before and after each operation, so a case that wrote without
  // changing the list would still show up here.
  for (const Case& c : cases) {
    const std::int64_t before = stored().revision;
    EXPECT_EQ(outcome(*session, c.operation), c.answer) << c.name;
    EXPECT_EQ(stored().revision, before + c.revisions) << c.name;
    EXPECT_EQ(learned(*session).phrases, std::vector<Unigram>{added}) << c.name;
  }

  // Changing the text keeps the scores the phrase already had, -2.0 and -1.5.
  ASSERT_EQ(outcome(*session, op::UpdateUserPhrase{"fG", "俵", "fG", "彪"}), "ok");
  EXPECT_EQ(stored().phrases, (std::vector<Unigram>{{"fG", "彪", -2.0, -1.5}}));
  // Replacement stores the given scores as they are and keeps the given order.
  ASSERT_EQ(outcome(*session, op::ReplaceUserPhrases{{{"fG", "俵", -1, -1}, {"fG", "彪", -4, 0}}}), "ok");
  EXPECT_EQ(stored().phrases, (std::vector<Unigram>{{"fG", "俵", -1, -1}, {"fG", "彪", -4, 0}}));
  ASSERT_EQ(outcome(*session, op::RemoveUserPhrase{"fG", "俵"}), "ok");
  EXPECT_EQ(stored().phrases, (std::vector<Unigram>{{"fG", "彪", -4, 0}}));
  // An empty list is a valid replacement and clears every user phrase.
  ASSERT_EQ(outcome(*session, op::ReplaceUserPhrases{{}}), "ok");
  EXPECT_TRUE(stored().phrases.empty());
}

TEST_F(LearningOperationsTest, ResetsKeepUserPhrasesAndRaiseTheGeneration) {
  // Seeds one row in each learned table so each reset can be seen removing only its own part.
  ferrolune::test::write_sqlite(user_, ferrolune::test::user_script(
                          "INSERT INTO user_unigrams VALUES('fG','俵',-1,0);"
                          "INSERT INTO user_candidate_override_cache VALUES('fG','標');"
                          "INSERT INTO user_bigram_cache VALUES('fG','','標',-1);"
                          "INSERT INTO table_learning VALUES('cangjie','a','日',2);"
                          "INSERT INTO table_learning VALUES('simplex','a','日',3);"));
  auto session = test::open_session(model_, user_);
  // Only the simplex row of table_learning goes; the override and the cangjie row stay.
  ASSERT_EQ(outcome(*session, op::ResetMethodLearning{InputMethod::Simplex}), "ok");
  userdata::LearningState state = stored();
  EXPECT_EQ(state.table_counts, (std::vector<userdata::TableLearning>{{"cangjie", "a", "日", 2}}));
  EXPECT_EQ(state.overrides.size(), 1u);
  // The Smart reset clears overrides and bigrams but leaves the cangjie table count.
  ASSERT_EQ(outcome(*session, op::ResetMethodLearning{InputMethod::Smart}), "ok");
  state = stored();
  EXPECT_TRUE(state.overrides.empty());
  EXPECT_TRUE(state.bigrams.empty());
  EXPECT_EQ(state.table_counts.size(), 1u);
  // The full reset removes the remaining table counts yet keeps the seeded user phrase with its
  // scores.
  ASSERT_EQ(outcome(*session, op::ResetLearning{}), "ok");
  state = stored();
  EXPECT_TRUE(state.table_counts.empty());
  EXPECT_EQ(state.phrases, (std::vector<Unigram>{{"fG", "俵", -1, 0}}));
  // After the three resets, generation and revision both read 3.
  EXPECT_EQ(state.generation, 3);
  EXPECT_EQ(state.revision, 3);
  // The session's own learned state compares equal to what the other connection reads from the
  // file.
  EXPECT_EQ(learned(*session), state);
}

}  // namespace
}  // namespace ferrolune::engine
