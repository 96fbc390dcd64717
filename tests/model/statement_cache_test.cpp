// The statements a connection keeps between queries, and the read scope
// that holds one transaction over many of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sqlite.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace ferrolune::model {
namespace {

constexpr const char* kByKey = "SELECT value FROM t WHERE key = ?1 ORDER BY rowid";

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_sqlite(dir_.file("t.db"),
                       "CREATE TABLE t (key TEXT, value TEXT);"
                       "INSERT INTO t VALUES ('a', 'x'), ('a', 'y'), ('b', 'z'), (NULL, 'null');");
    std::string error;
    connection_ = Connection::open(dir_.file("t.db").string(), SQLITE_OPEN_READONLY, error);
    ASSERT_TRUE(connection_) << error;
  }

  // Every value of the statement's rows, stepping it to the end.
  static std::vector<std::string> values(Statement& statement) {
    std::vector<std::string> out;
    while (statement.step() == SQLITE_ROW) out.emplace_back(statement.column_text(0));
    return out;
  }

  test::TempDir dir_;
  Connection connection_;
};

TEST_F(StatementCacheTest, AKeptStatementStartsOverWithoutItsOldBindings) {
  {
    Statement first;
    ASSERT_EQ(first.prepare(connection_, kByKey), SQLITE_OK);
    ASSERT_EQ(first.bind_text(1, "a"), SQLITE_OK);
    ASSERT_EQ(first.step(), SQLITE_ROW);  // left in the middle of its rows
  }
  Statement again;
  ASSERT_EQ(again.prepare(connection_, kByKey), SQLITE_OK);
  // Unbound, ?1 is NULL again, which matches no key.
  EXPECT_EQ(values(again), std::vector<std::string>{});
  again.reset();
  ASSERT_EQ(again.bind_text(1, "b"), SQLITE_OK);
  EXPECT_EQ(values(again), std::vector<std::string>{"z"});
}

TEST_F(StatementCacheTest, TheSameTextTwiceAtOnceRunsTwoStatements) {
  Statement outer;
  Statement inner;
  ASSERT_EQ(outer.prepare(connection_, kByKey), SQLITE_OK);
  ASSERT_EQ(inner.prepare(connection_, kByKey), SQLITE_OK);
  EXPECT_NE(outer.get(), inner.get());
  outer.bind_text(1, "a");
  inner.bind_text(1, "b");
  ASSERT_EQ(outer.step(), SQLITE_ROW);
  EXPECT_EQ(values(inner), std::vector<std::string>{"z"});
  ASSERT_EQ(outer.step(), SQLITE_ROW);
  EXPECT_EQ(outer.column_text(0), "y");
}

TEST_F(StatementCacheTest, AStatementMayOutliveItsConnection) {
  Statement statement;
  ASSERT_EQ(statement.prepare(connection_, kByKey), SQLITE_OK);
  connection_ = Connection();
  // Letting go of it now finalizes it; the sanitizers see no use after free.
}

TEST_F(StatementCacheTest, ReadScopeHoldsOneTransactionAndLeavesAnOpenOneAlone) {
  {
    const ReadScope scope(connection_);
    EXPECT_EQ(sqlite3_get_autocommit(connection_.get()), 0);
    Statement statement;
    ASSERT_EQ(statement.prepare(connection_, kByKey), SQLITE_OK);
    statement.bind_text(1, "a");
    EXPECT_EQ(values(statement), (std::vector<std::string>{"x", "y"}));
  }
  EXPECT_NE(sqlite3_get_autocommit(connection_.get()), 0);

  ASSERT_EQ(connection_.exec("BEGIN"), SQLITE_OK);
  { const ReadScope scope(connection_); }
  EXPECT_EQ(sqlite3_get_autocommit(connection_.get()), 0) << "the caller's transaction stays open";
  EXPECT_EQ(connection_.exec("COMMIT"), SQLITE_OK);
}

}  // namespace
}  // namespace ferrolune::model
