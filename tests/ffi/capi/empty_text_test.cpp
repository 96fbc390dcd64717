// Empty texts cross every statement that binds text as empty texts, never
// as SQL NULL: model queries for the empty key, associated phrases of a
// collection whose name is empty, and a learned bigram with an empty
// previous word written to the user database by an archive import and read
// back by export and by a new session. A zero-length argument may come
// with a null pointer, so each key is tried both ways.
#include <gtest/gtest.h>

#include <string>

#include "capi_session.h"
#include "capi_support.h"
#include "ferrolune.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace ferrolune::capi {
namespace {

constexpr std::string_view kEmptyKeyRows = R"sql(
INSERT INTO "Mandarin-bpmf-cin" VALUES ('', '空'), ('k', '日');
INSERT INTO "Generic-cj-cin" VALUES ('', '虛');
INSERT INTO "Generic-simplex-cin" VALUES ('', '無');
INSERT INTO unigrams VALUES ('', 'u', -1.5, -0.5);
INSERT INTO bigrams VALUES ('', 'p', 'c', -0.25);
INSERT INTO collection_names VALUES ('', 'Unnamed', 1);
INSERT INTO associated_phrases VALUES ('日', '本,出', ''), ('日', '光', 'other');
)sql";

TEST(EmptyText, ModelQueriesFindTheRowsOfTheEmptyKey) {
  test::TempDir dir;
  const std::string path = dir.file("model.db").string();
  test::write_sqlite(path, std::string(test::kMinimalModelSchema) + std::string(kEmptyKeyRows));
  ferrolune_database* database = nullptr;
  ASSERT_EQ(ferrolune_database_open(path.data(), path.size(), &database), FERROLUNE_OK) << last_error_text();

  struct Case {
    uint32_t kind;
    std::string rows;
  };
  const Case cases[] = {
      {FERROLUNE_QUERY_TRADITIONAL, R"("kind":"traditional","key":"","rows":["空"]})"},
      {FERROLUNE_QUERY_CANGJIE, R"("kind":"cangjie","key":"","rows":["虛"]})"},
      {FERROLUNE_QUERY_SIMPLEX, R"("kind":"simplex","key":"","rows":["無"]})"},
      {FERROLUNE_QUERY_UNIGRAMS,
       R"("kind":"unigrams","key":"","rows":[{"qstring":"","current":"u","probability":-1.5,"backoff":-0.5}]})"},
      {FERROLUNE_QUERY_BIGRAMS,
       R"("kind":"bigrams","key":"","rows":[{"qstring":"","previous":"p","current":"c","probability":-0.25}]})"},
  };
  const char* const pointers[] = {nullptr, "k"};
  for (const Case& c : cases) {
    for (const char* pointer : pointers) {
      ferrolune_result* result = nullptr;
      ASSERT_EQ(ferrolune_model_query(database, c.kind, pointer, 0, &result), FERROLUNE_OK) << last_error_text();
      EXPECT_EQ(result_text(result), R"({"schema_version":1,)" + c.rows) << c.kind;
      uint64_t rows = 0;
      ferrolune_result_row_count(result, &rows);
      EXPECT_EQ(rows, 1u) << c.kind;
      ferrolune_result_free(&result);
    }
  }

  const std::string request = R"({"head":"日","collections":[""]})";
  ferrolune_result* result = nullptr;
  ASSERT_EQ(ferrolune_associated_phrases(database, request.data(), request.size(), &result), FERROLUNE_OK)
      << last_error_text();
  EXPECT_EQ(result_text(result), R"({"schema_version":1,"kind":"associated_phrases","key":"日","rows":["本","出"]})");
  ferrolune_result_free(&result);
  ferrolune_database_close(&database);
}

TEST(EmptyText, AnEmptyPreviousWordIsStoredAndReadBackAsEmpty) {
  test::TempDir dir;
  const std::string model = dir.file("model.db").string();
  test::write_sqlite(model, std::string(test::kMinimalModelSchema) +
                                "INSERT INTO unigrams VALUES ('*', '', -5.0, -1.5);");
  const std::string config = R"({"user_database":")" + dir.file("user.db").string() + R"("})";
  const std::string stored =
      R"("bigrams":[{"qstring":"xy","previous":"","current":"z","probability":-1.5}])";
  {
    Session session(model, config);
    ASSERT_EQ(session.status(), FERROLUNE_OK) << last_error_text();
    const std::string import =
        R"({"type":"import_user_data","archive":{"format":"ferrolune_user_data","schema_version":1,"phrases":[],)"
        R"("smart":{"overrides":[],"bigrams":[{"qstring":"xy","previous":"","current":"z","probability":-1.5}]}}})";
    EXPECT_EQ(member(member(session.input(import), "user_data"), "bigrams"), "1");
  }
  // A new session loads it from the file, and the export shows it unchanged.
  Session session(model, config);
  ASSERT_EQ(session.status(), FERROLUNE_OK) << last_error_text();
  ferrolune_result* exported = nullptr;
  ASSERT_EQ(ferrolune_session_export_user_data(session.get(), &exported), FERROLUNE_OK) << last_error_text();
  EXPECT_NE(result_text(exported).find(stored), std::string::npos) << result_text(exported);
  ferrolune_result_free(&exported);
}

}  // namespace
}  // namespace ferrolune::capi
