// Importing learned data into a session: older user databases, second
// user databases of the current format, and user archives. What is merged,
// what is replaced, and that a refused import changes nothing at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/session_fixture.h"
#include "support/processes.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"
#include "userdata/learning_store.h"
#include "userdata/user_database.h"
#include "userdata/user_fixture.h"

namespace ferrolune::engine {
namespace {

namespace fs = std::filesystem;
using ferrolune::test::write_sqlite;
using model::Bigram;
using model::Unigram;
using test::learned;
using test::outcome;
using userdata::CandidateOverride;
using userdata::TableLearning;

// The bytes and modification time of a file, to prove it untouched.
struct FileImage {
  // The whole content, so that any rewrite shows up, even one that keeps the file's size.
  std::string bytes;
  // Zero-initialised and left at zero when stat fails, so the image of a path that cannot be
  // stat'ed carries only its bytes.
  struct timespec modified {};

  // Reads the bytes first and then the stat data; the two together show that a file was neither
  // changed nor rewritten with the same bytes.
  static FileImage of(const fs::path& path) {
    FileImage image{ferrolune::test::file_bytes(path), {}};
    struct stat info {};
    // st_mtim keeps the nanosecond part where the file system records it, so two writes within one
    // second can still differ.
    if (::stat(path.c_str(), &info) == 0) image.modified = info.st_mtim;
    return image;
  }
  // timespec has no equality operator, so seconds and nanoseconds are compared one by one next to
  // the bytes.
  bool operator==(const FileImage& other) const {
    return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

// The destination's starting learning: one phrase, one override, one bigram and one table count
// for each of three methods. The tests below count against it: 1 override, 3 table counts, and 俵
// under fG with scores -1 and 0.
constexpr const char* kStoredLearning =
    "INSERT INTO user_unigrams VALUES('fG','俵',-1,0);"
    "INSERT INTO user_candidate_override_cache VALUES('old','舊');"
    "INSERT INTO user_bigram_cache VALUES('old','','舊',-1);"
    "INSERT INTO table_learning VALUES('traditional','a','日',1);"
    "INSERT INTO table_learning VALUES('cangjie','a','日',2);"
    "INSERT INTO table_learning VALUES('simplex','a','日',3);";

// Each test gets a fresh directory holding the model and a user database already filled with
// kStoredLearning. Only the path source_ is named here; each test creates that file itself, or
// leaves it missing.
class LearningImportTest : public ::testing::Test {
 protected:
  LearningImportTest() {
    test::write_learning_model(model_);
    // user_script gives the current-format schema with these inserts, the same format that the
    // current-format import cases use as a source.
    write_sqlite(user_, ferrolune::test::user_script(kStoredLearning));
  }

  ferrolune::test::TempDir dir_;
  fs::path model_ = dir_.file("ZezAri.db");
  fs::path user_ = dir_.file("user.db");
  fs::path source_ = dir_.file("old.db");
};

// The method is optional; the refusal cases show it is required once the source holds a
// user_frequency table, and it names the method whose counts those rows become.
op::ImportLegacyUserData legacy(const fs::path& path, std::optional<InputMethod> method = std::nullopt) {
  return {path.string(), method};
}

// Traced: 俵 already exists, so it keeps -1 and 0, not -9. 彪's text scores '-5.25' and '+1e-1'
// become -5.25 and 0.1. Of 500 overrides only 200 remain. The user_frequency row becomes a cangjie
// count.
TEST_F(LearningImportTest, AnOlderDatabaseMergesPhrasesAndReplacesWhatItCarries) {
  write_sqlite(source_,
               "CREATE TABLE user_unigrams(qstring, current, probability, backoff);"
               "INSERT INTO user_unigrams VALUES('fG','俵','-9','0');"  // stored phrase keeps its scores
               "INSERT INTO user_unigrams VALUES('fG','彪','-5.25','+1e-1');"
               "INSERT INTO user_unigrams VALUES('fGfG','彪彪',-3,0);"
               "CREATE TABLE USER_CANDIDATE_OVERRIDE_CACHE(qstring, current);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500) "
               "INSERT INTO user_candidate_override_cache SELECT 'k'||i, 'v'||i FROM n;"
               "CREATE TABLE user_frequency(key, value, count);"
               "INSERT INTO user_frequency VALUES('mm','林',4);");
  // Taken before the session opens, so the later comparison shows that importing only read the
  // source.
  const FileImage source_before = FileImage::of(source_);
  auto session = test::open_session(model_, user_);
  ASSERT_EQ(outcome(*session, legacy(source_, InputMethod::Cangjie)), "ok");
  EXPECT_EQ(FileImage::of(source_), source_before);

  const userdata::LearningState& state = learned(*session);
  EXPECT_EQ(state.phrases,
            (std::vector<Unigram>{{"fG", "俵", -1, 0}, {"fG", "彪", -5.25, 0.1}, {"fGfG", "彪彪", -3, 0}}));
  // The cache keeps the last 200 rows in order: 500 - 200 + 1 gives k301 first and k500 last.
  ASSERT_EQ(state.overrides.size(), 200u);
  EXPECT_EQ(state.overrides.front(), (CandidateOverride{"k301", "v301"}));
  EXPECT_EQ(state.overrides.back(), (CandidateOverride{"k500", "v500"}));
  // The source has an override table but no bigram table, and the stored bigram is still gone.
  EXPECT_TRUE(state.bigrams.empty()) << "the smart caches are replaced together";
  // Only the cangjie count given by the import is replaced; the traditional and simplex counts
  // stay, and the new row follows them.
  EXPECT_EQ(state.table_counts, (std::vector<TableLearning>{{"traditional", "a", "日", 1},
                                                            {"simplex", "a", "日", 3},
                                                            {"cangjie", "mm", "林", 4}}));
  // The phrases-only import below leaves the generation at 0, while this one, which also carries
  // caches and counts, raises it.
  EXPECT_EQ(state.generation, 2);
  EXPECT_EQ(state.revision, 1);

  // The file holds what the session holds.
  auto reader = userdata::open_user_database(user_.string(), model_.string());
  ASSERT_TRUE(reader.has_value());
  // A second connection reads the file, so what the session holds must also be what was committed.
  EXPECT_EQ(userdata::refresh_learning(reader->connection()), state);
}

// The source has no override or frequency table, so the single stored override, all three table
// counts and generation 0 are kept.
TEST_F(LearningImportTest, AnOlderDatabaseWithPhrasesOnlyLeavesTheCachesAlone) {
  write_sqlite(source_,
               "CREATE TABLE user_unigrams(qstring, current, probability, backoff);"
               "INSERT INTO user_unigrams VALUES('fG','彪','-5.25',0);");
  auto session = test::open_session(model_, user_);
  ASSERT_EQ(outcome(*session, legacy(source_)), "ok");
  EXPECT_EQ(learned(*session).phrases, (std::vector<Unigram>{{"fG", "俵", -1, 0}, {"fG", "彪", -5.25, 0}}));
  EXPECT_EQ(learned(*session).overrides.size(), 1u);
  EXPECT_EQ(learned(*session).table_counts.size(), 3u);
  EXPECT_EQ(learned(*session).generation, 0);
}

// A current-format source replaces the caches and counts even where it holds nothing: the stored
// bigram goes. Its generation 40 and revision 50 are not taken over; the expected values are 1 and
// 1.
TEST_F(LearningImportTest, ACurrentFormatDatabaseReplacesEveryCacheAndCount) {
  write_sqlite(source_, ferrolune::test::user_script(
                            "INSERT INTO user_unigrams VALUES('fG','彪',-4,0);"
                            "INSERT INTO user_candidate_override_cache VALUES('new','新');"
                            "INSERT INTO table_learning VALUES('simplex','b','月',7);"
                            "UPDATE ferrolune_metadata SET generation=40, revision=50;"));
  auto session = test::open_session(model_, user_);
  ASSERT_EQ(outcome(*session, legacy(source_)), "ok");
  const userdata::LearningState& state = learned(*session);
  EXPECT_EQ(state.phrases, (std::vector<Unigram>{{"fG", "俵", -1, 0}, {"fG", "彪", -4, 0}}));
  EXPECT_EQ(state.overrides, (std::vector<CandidateOverride>{{"new", "新"}}));
  EXPECT_TRUE(state.bigrams.empty());
  EXPECT_EQ(state.table_counts, (std::vector<TableLearning>{{"simplex", "b", "月", 7}}));
  EXPECT_EQ(state.generation, 1);
  EXPECT_EQ(state.revision, 1);
}

// Each case builds its own source, imports it into one shared session, and checks four things: the
// message, the user file's image, the source's image where it is a regular file, and the session's
// learning. It also checks that no journal file is left beside the user database.
TEST_F(LearningImportTest, ARefusedImportChangesNeitherFileNorSession) {
  const std::string older = "CREATE TABLE user_unigrams(qstring, current, probability, backoff);";
  const auto older_phrase = [&](const std::string& probability) {
    return older + "INSERT INTO user_unigrams VALUES('fG','彪'," + probability + ",0);";
  };
  struct Case {
    const char* name;
    // Makes the source and returns the path to import.
    std::function<fs::path(const fs::path& source)> setup;
    std::optional<InputMethod> method;
    std::string message;
  };
  const Case cases[] = {
      {"the session's own database", [&](const fs::path&) { return user_; }, std::nullopt,
       "invalid input: import source must differ from destination"},
      {"a link to it",
       [&](const fs::path& source) {
         // The link's text differs from user_, so the refusal must come from the file it leads to.
         fs::create_symlink(user_, source);
         return source;
       },
       std::nullopt, "invalid input: import source must differ from destination"},
      {"the model", [&](const fs::path&) { return model_; }, std::nullopt,
       "invalid input: cannot import the shared model as user data"},
      {"a copy of the model",
       [&](const fs::path& source) {
         // A copy has another path, so it is caught by its content; its message differs from the
         // one for the model itself.
         fs::copy_file(model_, source);
         return source;
       },
       std::nullopt, "invalid input: shared/model database cannot be used as writable user data"},
      {"a directory", [&](const fs::path&) { return dir_.path(); }, std::nullopt,
       "invalid input: source must be a regular file"},
      {"a missing file", [&](const fs::path& source) { return source; }, std::nullopt,
       "could not open model: No such file or directory"},
      {"another program's database",
       [&](const fs::path& source) {
         // A foreign application id is refused even though the table is one the import knows.
         write_sqlite(source, older + "PRAGMA application_id=42;");
         return source;
       },
       std::nullopt, "invalid model schema: unsupported legacy application id"},
      {"no known table",
       [&](const fs::path& source) {
         write_sqlite(source, "CREATE TABLE notes(text);");
         return source;
       },
       std::nullopt, "invalid model schema: no supported legacy user tables"},
      {"counts without a method",
       [&](const fs::path& source) {
         // Without a method the rows would belong to no table, so the import is refused before any
         // row is read.
         write_sqlite(source, "CREATE TABLE user_frequency(key, value, count);");
         return source;
       },
       std::nullopt, "invalid input: legacy table frequency import requires method"},
      {"other columns",
       [&](const fs::path& source) {
         // A known table name with columns that differ from the expected set is refused.
         write_sqlite(source, "CREATE TABLE user_bigram_cache(qstring, current, probability);");
         return source;
       },
       std::nullopt, "invalid model schema: unexpected columns in user_bigram_cache"},
      {"a number with a tail",
       [&](const fs::path& source) {
         // Probabilities stored as text must be a whole number: a tail, an empty string and a
         // leading blank all fail the same way.
         write_sqlite(source, older_phrase("'-5.25x'"));
         return source;
       },
       std::nullopt, "invalid model data: legacy probability text must be a complete number"},
      {"an empty number",
       [&](const fs::path& source) {
         write_sqlite(source, older_phrase("''"));
         return source;
       },
       std::nullopt, "invalid model data: legacy probability text must be a complete number"},
      {"a blank before the number",
       [&](const fs::path& source) {
         write_sqlite(source, older_phrase("' -1'"));
         return source;
       },
       std::nullopt, "invalid model data: legacy probability text must be a complete number"},
      {"an infinite number",
       [&](const fs::path& source) {
         write_sqlite(source, older_phrase("'-inf'"));
         return source;
       },
       std::nullopt, "invalid model data: legacy probability must be finite"},
      {"a number too large",
       [&](const fs::path& source) {
         // 1e999 overflows a double, so it fails on the finite check rather than on the parse,
         // like -inf.
         write_sqlite(source, older_phrase("'1e999'"));
         return source;
       },
       std::nullopt, "invalid model data: legacy probability must be finite"},
      {"a number as bytes",
       [&](const fs::path& source) {
         // A BLOB is refused whatever its bytes are; a number stored as text, as with '-5.25'
         // above, is accepted.
         write_sqlite(source, older_phrase("x'2d31'"));
         return source;
       },
       std::nullopt, "invalid model data: user probability must be numeric"},
      {"text that is not UTF-8",
       [&](const fs::path& source) {
         // The cast gives a TEXT value whose bytes are not valid UTF-8; the import checks that
         // before it parses the number.
         write_sqlite(source, older_phrase("CAST(x'2dff' AS TEXT)"));
         return source;
       },
       std::nullopt, "invalid model data: legacy probability text is not valid UTF-8"},
      {"an empty override",
       [&](const fs::path& source) {
         // An empty query is refused even though the value beside it is not empty.
         write_sqlite(source, "CREATE TABLE user_candidate_override_cache(qstring, current);"
                              "INSERT INTO user_candidate_override_cache VALUES('','x');");
         return source;
       },
       std::nullopt, "invalid input: override query must be nonempty and contain no NUL"},
      {"a count of zero",
       [&](const fs::path& source) {
         // The method is given, so this case fails on the count of zero itself and not on the
         // missing method.
         write_sqlite(source, "CREATE TABLE user_frequency(key, value, count);"
                              "INSERT INTO user_frequency VALUES('a','日',0);");
         return source;
       },
       InputMethod::Simplex, "invalid input: table frequency must be positive"},
      {"a count as text",
       [&](const fs::path& source) {
         // Counts must be stored as INTEGER; '3' as text is refused, unlike the text probabilities
         // that are parsed.
         write_sqlite(source, "CREATE TABLE user_frequency(key, value, count);"
                              "INSERT INTO user_frequency VALUES('a','日','3');");
         return source;
       },
       InputMethod::Cangjie, "invalid model data: user frequency must be SQLite INTEGER"},
      {"a current-format database with an extra table",
       [&](const fs::path& source) {
         // A current-format source may hold no table beyond its schema.
         write_sqlite(source, ferrolune::test::user_script("CREATE TABLE extra(x);"));
         return source;
       },
       std::nullopt, "invalid model schema: unexpected user database tables"},
      {"a current-format database with an invalid row",
       [&](const fs::path& source) {
         // The row reaches the method check even in a current-format source; 'smart' is not one of
         // the table methods.
         write_sqlite(source, ferrolune::test::user_script("INSERT INTO table_learning VALUES('smart','a','日',1);"));
         return source;
       },
       std::nullopt, "invalid input: invalid table learning method"},
  };
  // The one session and its state are shared by every case, so anything a refused import left
  // behind would also show in the cases after it.
  auto session = test::open_session(model_, user_);
  const userdata::LearningState before = learned(*session);
  int index = 0;
  for (const Case& c : cases) {
    // A separate name for each case keeps one case's source out of the next case's way.
    const fs::path source = dir_.file("source" + std::to_string(index++) + ".db");
    const fs::path path = c.setup(source);
    const FileImage user_before = FileImage::of(user_);
    // is_regular_file follows links while the comparison with user_ is on the path's text. So the
    // link case still gets a source image, whereas the user_ case and the non-file cases get none;
    // for user_, the user image already covers it.
    const bool regular = fs::is_regular_file(path) && path != user_;
    const FileImage source_before = regular ? FileImage::of(path) : FileImage{};
    EXPECT_EQ(outcome(*session, legacy(path, c.method)), c.message) << c.name;
    EXPECT_EQ(FileImage::of(user_), user_before) << c.name;
    if (regular) {
      EXPECT_EQ(FileImage::of(path), source_before) << c.name;
    }
    EXPECT_EQ(learned(*session), before) << c.name;
    EXPECT_FALSE(fs::exists(user_.string() + "-journal")) << c.name;
  }
}

TEST_F(LearningImportTest, ASourceThatACrashLeftUnfinishedIsRefusedAndLeftAsItIs) {
  write_sqlite(source_, ferrolune::test::user_script());
  // One process writes 2000 rows of 500 characters each with a cache of two pages. That forces
  // SQLite to spill changed pages into the file before any commit. Returning without COMMIT or
  // close leaves the journal behind, which the assertion below checks.
  const std::vector<int> codes = ferrolune::test::run_together(1, [&](int) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(source_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    const char* unfinished =
        "PRAGMA cache_size=2; BEGIN IMMEDIATE;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
        "INSERT INTO user_unigrams SELECT 'q'||i, printf('%.500c', 'x'), -1, 0 FROM n;";
    return sqlite3_exec(db, unfinished, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2;
  });
  ASSERT_EQ(codes, std::vector<int>{0});
  const fs::path journal = source_.string() + "-journal";
  ASSERT_TRUE(fs::exists(journal));
  const FileImage source_before = FileImage::of(source_);
  const FileImage journal_before = FileImage::of(journal);

  auto session = test::open_session(model_, user_);
  const FileImage user_before = FileImage::of(user_);
  const std::string answer = outcome(*session, legacy(source_));
  // rfind at position 0 tests only the prefix, so the message may carry more after it.
  EXPECT_EQ(answer.rfind("could not open model: source database has a transaction left unfinished", 0), 0u) << answer;
  // A normal open would roll back the hot journal and so rewrite both files; the refusal must
  // leave the source, its journal and the user file as they were.
  EXPECT_EQ(FileImage::of(source_), source_before);
  EXPECT_EQ(FileImage::of(journal), journal_before);
  EXPECT_EQ(FileImage::of(user_), user_before);
}

userdata::UserArchive archive_of(const userdata::LearningState& state) {
  // Schema version 1 with smart learning always present, so importing this archive replaces the
  // caches as well as the phrases and counts.
  return {1, state.phrases, userdata::SmartLearning{state.overrides, state.bigrams}, state.table_counts};
}

TEST_F(LearningImportTest, AnArchiveRoundTripKeepsEveryRecordInOrder) {
  auto first = test::open_session(model_, user_);
  ASSERT_EQ(outcome(*first, op::AddUserPhrase{"fG", "彪"}), "ok");
  auto exported = first->refreshed_learning();
  ASSERT_TRUE(exported.has_value());

  const fs::path fresh = dir_.file("fresh.db");
  // A new user database, so after the import it holds only what the archive carried.
  auto second = test::open_session(model_, fresh);
  ASSERT_EQ(outcome(*second, op::ImportUserData{archive_of(**exported)}), "ok");
  auto again = second->refreshed_learning();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->phrases, (*exported)->phrases);
  EXPECT_EQ((*again)->overrides, (*exported)->overrides);
  EXPECT_EQ((*again)->bigrams, (*exported)->bigrams);
  EXPECT_EQ((*again)->table_counts, (*exported)->table_counts);
}

TEST_F(LearningImportTest, AnArchiveMergesPhrasesAndReplacesWhatItCarries) {
  auto session = test::open_session(model_, user_);
  userdata::UserArchive archive;
  // 俵 is already stored, so it keeps -1 and 0 and ignores -9; 彪 is new and keeps -4 and 0.
  archive.phrases = {{"fG", "俵", -9, -9}, {"fG", "彪", -4, 0}};
  // The cangjie row replaces the counts of all three methods, not only cangjie's.
  archive.table = std::vector<TableLearning>{{"cangjie", "b", "月", 5}};
  ASSERT_EQ(outcome(*session, op::ImportUserData{archive}), "ok");
  const userdata::LearningState& state = learned(*session);
  EXPECT_EQ(state.phrases, (std::vector<Unigram>{{"fG", "俵", -1, 0}, {"fG", "彪", -4, 0}}));
  EXPECT_EQ(state.overrides.size(), 1u) << "without smart learning the caches stay";
  EXPECT_EQ(state.table_counts, (std::vector<TableLearning>{{"cangjie", "b", "月", 5}}))
      << "the counts of all three methods are replaced";
  EXPECT_EQ(state.generation, 3);

  // With no table in the archive the single count stays, while a present but empty smart part
  // clears both caches.
  archive = {};
  archive.smart = userdata::SmartLearning{};
  ASSERT_EQ(outcome(*session, op::ImportUserData{archive}), "ok");
  EXPECT_TRUE(learned(*session).overrides.empty());
  EXPECT_TRUE(learned(*session).bigrams.empty());
  EXPECT_EQ(learned(*session).table_counts.size(), 1u);
}

TEST_F(LearningImportTest, ARefusedArchiveChangesNothing) {
  auto session = test::open_session(model_, user_);
  const userdata::LearningState before = learned(*session);
  const FileImage user_before = FileImage::of(user_);
  userdata::UserArchive too_many;
  too_many.smart = userdata::SmartLearning{};
  // 201 overrides, one more than the 200 that the older-database import keeps.
  for (int i = 0; i < 201; ++i) too_many.smart->overrides.push_back({"k" + std::to_string(i), "v"});
  userdata::UserArchive duplicate;
  // Same query and text twice, differing only in scores, which is refused rather than merged.
  duplicate.phrases = {{"fG", "彪", -4, 0}, {"fG", "彪", -3, 0}};
  userdata::UserArchive version;
  // Only version 2 is set; the rest of the archive is empty.
  version.schema_version = 2;
  userdata::UserArchive empty_previous;
  // A bigram with empty fields fails validation of its current text.
  empty_previous.smart = userdata::SmartLearning{{}, {Bigram{"fG", "", "", -1}}};
  struct Case {
    userdata::UserArchive archive;
    const char* message;
  };
  for (const Case& c : {Case{too_many, "invalid model data: user learning cache exceeds capacity"},
                        Case{duplicate, "invalid model data: duplicate custom phrase"},
                        Case{version, "invalid input: unsupported user archive schema version"},
                        Case{empty_previous, "invalid input: bigram current must be nonempty and contain no NUL"}}) {
    EXPECT_EQ(outcome(*session, op::ImportUserData{c.archive}), c.message);
    EXPECT_EQ(learned(*session), before) << c.message;
    // The file must be untouched as well as the session, so a refusal may not begin a write
    // either.
    EXPECT_EQ(FileImage::of(user_), user_before) << c.message;
  }
}

}  // namespace
}  // namespace ferrolune::engine
