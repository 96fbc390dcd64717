// Backing up, restoring and migrating learned data with the ferrolune
// tool: `export`, `import` of an archive or of an exported document, and
// `import --legacy`; what a refused import leaves (everything as it was).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"
#include "userdata/user_fixture.h"

namespace ferrolune {
namespace {

namespace fs = std::filesystem;

// status is -1 when the tool did not exit normally.
struct CliRun {
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

class FerroluneBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model holds one unigram. The legacy database mixes text and real probabilities and holds
    // extreme doubles and the largest signed 64-bit count, so the round trip below is checked at
    // the edges of the value ranges.
    test::write_sqlite(model_, std::string(test::kMinimalModelSchema) + "INSERT INTO unigrams VALUES('*','',-5,-1.5);");
    test::write_sqlite(old_,
                       "CREATE TABLE user_unigrams(qstring, current, probability, backoff);"
                       "INSERT INTO user_unigrams VALUES('fG','彪','-5.25','0.1');"
                       "INSERT INTO user_unigrams VALUES('fG','表',-0.30000000000000004,-1e-300);"
                       "CREATE TABLE user_candidate_override_cache(qstring, current);"
                       "INSERT INTO user_candidate_override_cache VALUES('fG','表');"
                       "CREATE TABLE user_bigram_cache(qstring, previous, current, probability);"
                       "INSERT INTO user_bigram_cache VALUES('fG','','表',-2.5);"
                       "CREATE TABLE user_frequency(key, value, count);"
                       "INSERT INTO user_frequency VALUES('mm','林',9223372036854775807);");
  }

  // Runs the tool with HOME in the test directory.
  CliRun cli(const std::vector<std::string>& arguments) {
    // HOME points into the test directory, so the default user database is created there. --model
    // always comes before the request's own arguments.
    std::string command = "HOME='" + dir_.path().string() + "' '" FERROLUNE_CLI "' --model '" + model_.string() + "'";
    for (const auto& argument : arguments) command += " '" + argument + "'";
    const fs::path out = dir_.file("stdout");
    const fs::path err = dir_.file("stderr");
    // Both streams go to files, which file_bytes reads after the run.
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status; anything other than a normal exit gives status -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::file_bytes(out), test::file_bytes(err)};
  }

  test::TempDir dir_;
  fs::path model_ = dir_.file("ZezAri.db");
  fs::path old_ = dir_.file("old.db");
  fs::path user_ = dir_.file("user.db");
};

TEST_F(FerroluneBackupTest, ABackupRestoresEveryRecordBitForBit) {
  // A legacy import needs --method. The table counts are recorded under that method, and the
  // export below shows them as cangjie.
  CliRun run = cli({"import", "--user-db", user_.string(), "--legacy", old_.string(), "--method", "cangjie"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "imported into " + user_.string() +
                            ": it now holds 2 phrases, 1 overrides, 1 bigrams, 1 table counts (generation 2, revision 1)\n");

  const CliRun backup = cli({"export", "--user-db", user_.string()});
  ASSERT_EQ(backup.status, 0) << backup.errors;
  // The phrase stored as the texts '-5.25' and '0.1' comes out as JSON numbers. The values
  // -0.30000000000000004, -1e-300 and 9223372036854775807 come out unchanged.
  EXPECT_EQ(backup.output,
            R"({"format":"ferrolune_user_data","schema_version":1,"phrases":[)"
            R"({"qstring":"fG","current":"彪","probability":-5.25,"backoff":0.1},)"
            R"({"qstring":"fG","current":"表","probability":-0.30000000000000004,"backoff":-1e-300}],)"
            R"("smart":{"overrides":[{"qstring":"fG","current":"表"}],)"
            R"("bigrams":[{"qstring":"fG","previous":"","current":"表","probability":-2.5}]},)"
            R"("table":[{"method":"cangjie","code":"mm","current":"林","count":9223372036854775807}]})"
            "\n");
  // The summary goes to standard error, leaving standard output to the document alone.
  EXPECT_EQ(backup.errors, "exported 2 phrases, 1 overrides, 1 bigrams, 1 table counts (generation 2, revision 1) from " +
                               user_.string() + "\n");

  // Restored into a new database, and from the engine's own export document.
  const fs::path archive = dir_.file("backup.json");
  { std::ofstream(archive) << backup.output; }
  const fs::path restored = dir_.file("restored.db");
  run = cli({"import", "--user-db", restored.string(), archive.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Importing the archive into a new database and exporting again must give the same bytes.
  EXPECT_EQ(cli({"export", "--user-db", restored.string()}).output, backup.output);

  // --json gives a second document form. Importing that form must also reproduce the first export
  // exactly.
  const CliRun document = cli({"export", "--json", "--user-db", restored.string()});
  ASSERT_EQ(document.status, 0) << document.errors;
  { std::ofstream(archive) << document.output; }
  const fs::path again = dir_.file("again.db");
  run = cli({"import", "--user-db", again.string(), archive.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(cli({"export", "--user-db", again.string()}).output, backup.output);

  // Without --user-db the module's own database is meant, made if missing.
  run = cli({"import", archive.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  const fs::path own = dir_.path() / ".tovu/ferrolune/ferrolune-user.db";
  EXPECT_TRUE(fs::exists(own));
  EXPECT_EQ(cli({"export"}).output, backup.output);
}

TEST_F(FerroluneBackupTest, ARefusedImportSaysWhyAndChangesNothing) {
  // user_ is filled first, so that the unchanged-file check has real content to compare byte for
  // byte.
  ASSERT_EQ(cli({"import", "--user-db", user_.string(), "--legacy", old_.string(), "--method", "simplex"}).status, 0);
  const fs::path archive = dir_.file("bad.json");
  const std::string before = test::file_bytes(user_);
  struct Case {
    std::string archive;  // written to bad.json when not empty
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const std::string user = user_.string();
  // The cases in order are: a newer schema version, truncated JSON, another document kind with a
  // list of the wrong type, a missing file, source equal to destination, legacy import with no
  // method or an unsuitable one, the model given as legacy data, import with no source, and export
  // from a missing database.
  const Case cases[] = {
      {R"({"format":"ferrolune_user_data","schema_version":2,"phrases":[]})", {"import", "--user-db", user, archive.string()}, 1,
       "ferrolune: " + archive.string() + ": invalid input: unsupported user archive schema version\n"},
      {R"({"format":"ferrolune_user_data","schema_version":1,"phrases":[)", {"import", "--user-db", user, archive.string()}, 1,
       "ferrolune: " + archive.string() + ": invalid user archive: syntax error: invalid value at line 1 column 63\n"},
      {R"({"schema_version":1,"kind":"user_data","data":{"phrases":"x"}})", {"import", "--user-db", user, archive.string()}, 1,
       "ferrolune: " + archive.string() + ": the user data lacks one of its lists\n"},
      {"", {"import", "--user-db", user, dir_.file("missing.json").string()}, 1,
       "ferrolune: could not read " + dir_.file("missing.json").string() + ": No such file or directory\n"},
      {"", {"import", "--user-db", user, "--legacy", user}, 1, "ferrolune: invalid input: import source must differ from destination\n"},
      {"", {"import", "--user-db", user, "--legacy", old_.string()}, 1,
       "ferrolune: invalid input: legacy table frequency import requires method\n"},
      {"", {"import", "--user-db", user, "--legacy", old_.string(), "--method", "smart"}, 1,
       "ferrolune: legacy table import requires Cangjie or Simplex\n"},
      {"", {"import", "--user-db", user, "--legacy", model_.string()}, 1,
       "ferrolune: invalid input: cannot import the shared model as user data\n"},
      {"", {"import", "--user-db", user}, 1, "ferrolune: import needs one archive file, or --legacy OLD.db\n"},
      {"", {"export", "--user-db", dir_.file("none.db").string()}, 1,
       "ferrolune: no user database at " + dir_.file("none.db").string() + "\n"},
  };
  for (const Case& c : cases) {
    // Only cases with archive text rewrite bad.json; the others name their own paths.
    if (!c.archive.empty()) std::ofstream(archive) << c.archive;
    const CliRun run = cli(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.errors;
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "") << c.errors;
    // Every refused request must leave standard output empty and the user database byte for byte
    // as before.
    EXPECT_EQ(test::file_bytes(user_), before) << c.errors;
  }
  EXPECT_FALSE(fs::exists(dir_.file("none.db"))) << "export never creates a database";
  // --legacy without a value is a usage error with status 2, unlike the status-1 refusals above.
  EXPECT_EQ(cli({"import", "--legacy"}).status, 2) << "a usage error";
}

}  // namespace
}  // namespace ferrolune
