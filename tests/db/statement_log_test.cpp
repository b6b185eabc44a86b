/*
 * Runs one slow, one fast and one failing statement through db::Run while the log is captured,
 * then checks which of them were reported. The capture has to exist before the first statement
 * runs. Bound values must stay out of the log in all three cases.
 */
#include <gtest/gtest.h>

#include "internal/db/transaction.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

// Slow and failed statements are reported with their SQL, never their values.
TEST(StatementLog, SlowAndFailedStatementsWithoutValues) {
  auto pool = TestPool();
  appcontext::Context ctx;
  LogCapture logs;

  auto slow = db::Run(ctx, *pool, [](pqxx::transaction_base& tx) -> Status {
    // A sleep of 250 ms is clearly above the 200 ms threshold, and the second parameter is there
    // to be looked for in the log.
    db::Exec(tx, "SELECT pg_sleep(0.25), $1::text", db::P("secret-value-1"));
    return Ok();
  });
  ASSERT_TRUE(slow);
  auto fast = db::Run(ctx, *pool, [](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, "SELECT $1::text", db::P("quick"));
    return Ok();
  });
  ASSERT_TRUE(fast);
  auto bad = db::Run(ctx, *pool, [](pqxx::transaction_base& tx) -> Status {
    // The text is not a number, so the cast fails with 22P02. PostgreSQL quotes the offending text
    // in its own message for this error, so logging that message would reveal the value.
    db::Exec(tx, "SELECT $1::int", db::P("secret-value-2"));
    return Ok();
  });
  ASSERT_FALSE(bad);

  const auto slow_lines = logs.Matching("SLOW SQL >= 200ms");
  ASSERT_EQ(slow_lines.size(), 1u);
  EXPECT_NE(slow_lines[0].find("SELECT pg_sleep(0.25), $1::text"), std::string::npos);
  const auto failed = logs.Matching("SELECT $1::int");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("statement failed (SQLSTATE 22P02)"), std::string::npos) << failed[0];
  EXPECT_TRUE(logs.Matching("quick").empty());
  // The common prefix covers both the slow and the failed statement.
  EXPECT_TRUE(logs.Matching("secret-value").empty());
}

}  // namespace
}  // namespace pos::testing
