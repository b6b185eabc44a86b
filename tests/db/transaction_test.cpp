// Units of work and savepoints against the real database.
#include "internal/db/transaction.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "tests/support/test_env.hpp"

namespace pos::db {
namespace {

using appcontext::Context;
using testing::ExecSql;
using testing::TestPool;

// The name column is unique, so running this twice with one name is how most tests here make a
// statement fail.
constexpr std::string_view kInsertProbe = "INSERT INTO tx_probe (name) VALUES ($1)";

// One pool serves the whole suite, while the probe table is emptied before each test. GoogleTest
// builds a new fixture object per test, after SetUpTestSuite, so tm_ finds pool_ already set.
class TxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ExecSql("CREATE TABLE IF NOT EXISTS tx_probe (id serial PRIMARY KEY, name text NOT NULL UNIQUE)");
    pool_ = TestPool();
  }
  static void TearDownTestSuite() { pool_.reset(); }
  // Emptied before rather than after each test, so rows left by an aborted run do no harm.
  void SetUp() override { ExecSql("TRUNCATE tx_probe"); }

  // The context decides where the row goes. With the context of a unit of work the insert joins
  // its transaction; with a plain Context() it runs apart and is committed at once. A failing
  // statement comes back as a failed Status, not as an exception.
  static Status Insert(const Context& ctx, const std::string& name) {
    return db::Run(ctx, *pool_, [&](pqxx::transaction_base& tx) -> Status {
      Exec(tx, kInsertProbe, P(name));
      return Ok();
    });
  }
  // Names in the table, read outside any unit of work.
  static std::vector<std::string> Names() {
    // The empty context keeps this read off the connection of an open unit of work, so it sees
    // committed rows only. Sorting by name makes the result independent of the order of inserts.
    auto r = db::Run(Context(), *pool_, [](pqxx::transaction_base& tx) -> Result<std::vector<std::string>> {
      std::vector<std::string> out;
      for (const auto& row : Exec(tx, "SELECT name FROM tx_probe ORDER BY name")) out.push_back(row[0].c_str());
      return out;
    });
    return r.value();
  }

  static inline std::shared_ptr<Pool> pool_;
  TxManager tm_{pool_};
};

TEST_F(TxTest, CommitKeepsEveryStatement) {
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    EXPECT_TRUE(ctx.Tx());
    // Passing a failed status on is what makes the unit of work roll back.
    if (auto s = Insert(ctx, "a"); !s) return s;
    return Insert(ctx, "b");
  });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TxTest, ASnapshotSeesNoRowCommittedAfterItsFirstRead) {
  ASSERT_TRUE(Insert(Context(), "a"));
  auto counts = RunSnapshot(Context(), *pool_, [&](pqxx::transaction_base& tx) -> Result<std::pair<long, long>> {
    const long before = Exec(tx, "SELECT count(*) FROM tx_probe")[0][0].as<long>();
    // The plain context commits this row on a second connection while the snapshot is open. At
    // PostgreSQL's default isolation level the second count would be 2; in the snapshot it stays
    // 1.
    if (auto st = Insert(Context(), "b"); !st) return Fail(st.error());  // committed meanwhile, elsewhere
    const long after = Exec(tx, "SELECT count(*) FROM tx_probe")[0][0].as<long>();
    return std::pair{before, after};
  });
  ASSERT_TRUE(counts) << counts.error().message();
  EXPECT_EQ(counts->first, 1);
  EXPECT_EQ(counts->second, 1);
  // The row was really committed: a new read finds both names, so only the snapshot was blind to
  // it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  // It writes nothing.
  auto write = RunSnapshot(Context(), *pool_, [&](pqxx::transaction_base& tx) -> Status {
    // The statement itself must be refused, as a snapshot is read-only.
    Exec(tx, kInsertProbe, P(std::string("c")));
    return Ok();
  });
  EXPECT_FALSE(write);
}

TEST_F(TxTest, WorkIsInvisibleOutsideUntilCommitted) {
  Status st = tm_.WithTransaction(Context(), [&](const Context& ctx) -> Status {
    if (auto s = Insert(ctx, "pending"); !s) return s;
    // Needs a second connection from the same pool while the first is held, so the test pool must
    // allow at least two.
    EXPECT_TRUE(Names().empty());  // another connection sees nothing yet
    return Ok();
  });
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(Names(), (std::vector<std::string>{"pending"}));
}

TEST_F(TxTest, ErrorRollsBackAndIsReturnedUnchanged) {
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    if (auto s = Insert(ctx, "a"); !s) return s;
    // No statement fails here; the returned error alone must undo the insert of "a".
    return Fail(ErrRecordNotFound().Wrap("failed to record payment"));
  });
  ASSERT_FALSE(st.has_value());
  // Wrapping puts its text in front of the original message, and is() still finds the original
  // error beneath it.
  EXPECT_EQ(st.error().message(), "failed to record payment: record not found");
  EXPECT_TRUE(st.error().is(ErrRecordNotFound()));
  EXPECT_TRUE(Names().empty());
}

TEST_F(TxTest, StatementFailureRollsBackEverything) {
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    if (auto s = Insert(ctx, "a"); !s) return s;
    return Insert(ctx, "a");  // unique violation
  });
  ASSERT_FALSE(st.has_value());
  // The kind must survive the way out, so that a caller can tell a duplicate from other failures.
  EXPECT_TRUE(st.error().is(ErrorKind::UniqueViolation)) << st.error().message();
  EXPECT_TRUE(Names().empty());
}

TEST_F(TxTest, SwallowedStatementFailureCannotCommit) {
  // The work ignores a failed statement and reports success: nothing it did
  // can be committed, so the unit of work must not report success either.
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    if (auto s = Insert(ctx, "a"); !s) return s;
    (void)Insert(ctx, "a");
    // PostgreSQL aborts a transaction at its first failed statement and answers a later COMMIT
    // with a rollback, without raising an error. Passing this Ok on would report work as done that
    // is lost.
    return Ok();
  });
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(Names().empty());
}

TEST_F(TxTest, ThrownFaultRollsBackAndTravelsOn) {
  // A foreign exception is not turned into a Status: it leaves WithTransaction as it was thrown,
  // after the rollback.
  EXPECT_THROW(tm_.WithTransaction(Context(),
                                   [](const Context& ctx) -> Status {
                                     if (auto s = Insert(ctx, "a"); !s) return s;
                                     throw std::runtime_error("fault inside the unit of work");
                                   }),
               std::runtime_error);
  EXPECT_TRUE(Names().empty());
  // The connection went back clean: the next unit of work commits normally.
  ASSERT_TRUE(tm_.WithTransaction(Context(), [](const Context& ctx) { return Insert(ctx, "b"); }).has_value());
  EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
}

TEST_F(TxTest, CallerContextValuesTravelIntoTheWork) {
  Context caller;
  caller.Set(appcontext::kUserID, "u-1");
  Status st = tm_.WithTransaction(caller, [](const Context& ctx) -> Status {
    // The context given to the work holds the caller's values as well as the transaction.
    EXPECT_EQ(ctx.Get(appcontext::kUserID), "u-1");
    return Ok();
  });
  EXPECT_TRUE(st.has_value());
  EXPECT_FALSE(caller.Tx());  // the caller's context is not changed
}

TEST_F(TxTest, SavepointFailureRollsBackAloneWhileOuterWorkCommits) {
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    // The unit of work's first statement is parameterised.
    if (auto s = Insert(ctx, "outer-1"); !s) return s;
    Status inner = db::RunAtomic(ctx, *pool_, [](pqxx::transaction_base& tx) -> Status {
      Exec(tx, kInsertProbe, P("inner-1"));
      // Clashes with a row the outer work has inserted but not yet committed, which is visible
      // here because both share one transaction.
      Exec(tx, kInsertProbe, P("outer-1"));  // unique violation
      return Ok();
    });
    EXPECT_FALSE(inner.has_value());
    if (!inner) {
      EXPECT_TRUE(inner.error().is(ErrorKind::UniqueViolation)) << inner.error().message();
    }
    // A second savepoint in the same unit of work succeeds and stays.
    Status again = db::RunAtomic(ctx, *pool_, [](pqxx::transaction_base& tx) -> Status {
      Exec(tx, kInsertProbe, P("inner-2"));
      return Ok();
    });
    EXPECT_TRUE(again.has_value());
    // Possible only because rolling back to the savepoint lifted the aborted state; otherwise
    // PostgreSQL would refuse every further statement.
    return Insert(ctx, "outer-2");
  });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  // inner-1 is missing although its own insert succeeded: the savepoint goes back as a whole.
  EXPECT_EQ(Names(), (std::vector<std::string>{"inner-2", "outer-1", "outer-2"}));
}

TEST_F(TxTest, SavepointReturningAnErrorRollsBackItsStatements) {
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    Status inner = db::RunAtomic(ctx, *pool_, [](pqxx::transaction_base& tx) -> Status {
      Exec(tx, kInsertProbe, P("inner"));
      // A refusal by the code, with no SQL error, has to roll the savepoint back just the same.
      return Fail("stock would go below zero");
    });
    EXPECT_EQ(inner.error().message(), "stock would go below zero");
    return Insert(ctx, "outer");
  });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"outer"}));
}

TEST_F(TxTest, SavepointWorkIsUndoneWhenTheOuterWorkFails) {
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    Status inner = db::RunAtomic(ctx, *pool_, [](pqxx::transaction_base& tx) -> Status {
      Exec(tx, kInsertProbe, P("inner"));
      return Ok();
    });
    if (!inner) return inner;
    // The savepoint was already released by now, but a release only merges its rows into the outer
    // transaction, so they go with it.
    return Fail("later step failed");
  });
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(Names().empty());
}

TEST_F(TxTest, NestedSavepoints) {
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    return db::RunAtomic(ctx, *pool_, [&](pqxx::transaction_base& tx) -> Status {
      Exec(tx, kInsertProbe, P("level-1"));
      // A savepoint within a savepoint: its failure must undo level-2 alone and leave the outer
      // step able to succeed.
      Status inner = db::RunAtomic(ctx, *pool_, [](pqxx::transaction_base& tx2) -> Status {
        Exec(tx2, kInsertProbe, P("level-2"));
        // Division by zero, a failure that has nothing to do with the probe table.
        Exec(tx2, "SELECT 1 / 0");
        return Ok();
      });
      EXPECT_FALSE(inner.has_value());
      return Ok();
    });
  });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"level-1"}));
}

TEST_F(TxTest, SavepointRollbackUndoesAFailureReportedThroughRun) {
  // The atomic step calls another repository operation with the same context;
  // that statement fails and the step gives up. Its savepoint is rolled back,
  // so the rest of the unit of work still commits.
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    if (auto s = Insert(ctx, "outer-1"); !s) return s;
    Status inner = db::RunAtomic(ctx, *pool_, [&](pqxx::transaction_base& tx) -> Status {
      Exec(tx, kInsertProbe, P("inner-1"));
      // Goes through ctx and not tx, yet lands in the same savepoint because both use one
      // connection. The failure arrives as a returned status, so no exception warns the step.
      return Insert(ctx, "outer-1");  // unique violation, reported as a value
    });
    EXPECT_FALSE(inner.has_value());
    return Insert(ctx, "outer-2");
  });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"outer-1", "outer-2"}));
}

TEST_F(TxTest, SwallowedFailureInsideASavepointFailsTheStepOnly) {
  // The step ignores its failed statement and reports success: its release
  // fails, so the step fails and is rolled back; the work around it goes on.
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    Status inner = db::RunAtomic(ctx, *pool_, [&](pqxx::transaction_base&) -> Status {
      // This first insert succeeds but belongs to the step, so it is undone too and only "b" is
      // left at the end.
      if (auto s = Insert(ctx, "a"); !s) return s;
      (void)Insert(ctx, "a");
      return Ok();
    });
    EXPECT_FALSE(inner.has_value());
    return Insert(ctx, "b");
  });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
}

TEST_F(TxTest, FailedCommitIsReturned) {
  ExecSql(
      "CREATE TABLE IF NOT EXISTS tx_deferred (name text, CONSTRAINT tx_deferred_u UNIQUE (name) DEFERRABLE "
      "INITIALLY DEFERRED); TRUNCATE tx_deferred");
  // Both inserts succeed; the unique check runs at COMMIT.
  Status st = tm_.WithTransaction(Context(), [](const Context& ctx) -> Status {
    return db::Run(ctx, *pool_, [](pqxx::transaction_base& tx) -> Status {
      // Puts the same name in twice. An immediate constraint would fail the statement here; the
      // deferred one lets it pass, so the only failure left to report is that of COMMIT.
      Exec(tx, "INSERT INTO tx_deferred (name) VALUES ($1), ($1)", P("twice"));
      return Ok();
    });
  });
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(ErrorKind::UniqueViolation)) << st.error().message();
}

// One pooled connection, reused after every kind of failure: it must come back
// usable and outside any transaction.
TEST(PooledConnection, ReturnsCleanAfterEveryFailure) {
  ExecSql("CREATE TABLE IF NOT EXISTS tx_clean (name text PRIMARY KEY); TRUNCATE tx_clean");
  config::Database cfg = testing::TestDatabase();
  // With a single connection every step below has to reuse it, and a step that failed to return it
  // would leave the next one waiting in vain.
  cfg.MaxIdleConnectionsInSecond = 1;
  cfg.MaxOpenConnectionsInSecond = 1;
  auto opened = NewPostgres(cfg);
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  std::shared_ptr<Pool> pool = *opened;
  TxManager tm(pool);
  auto insert = [&](const Context& ctx, std::string name) {
    return db::Run(ctx, *pool, [&](pqxx::transaction_base& tx) -> Status {
      Exec(tx, "INSERT INTO tx_clean (name) VALUES ($1)", P(name));
      return Ok();
    });
  };
  // Committed at the start, so each later insert of "taken" breaks the primary key.
  ASSERT_TRUE(insert(Context(), "taken").has_value());
  std::string backend;
  // Borrows the connection after a failure and checks two things: that it is still the same server
  // process, and that no transaction was left open on it.
  auto clean = [&](const std::string& after) {
    SCOPED_TRACE(after);
    auto r = db::Run(Context(), *pool, [](pqxx::transaction_base& tx) -> Result<std::string> {
      // Inside an open transaction now() keeps its start; outside, each
      // statement is a transaction of its own.
      auto first = Exec(tx, "SELECT pg_backend_pid()::text, now()::text")[0];
      // now() has microsecond resolution, so two milliseconds are enough for two separate
      // transactions to differ.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      auto second = Exec(tx, "SELECT now()::text")[0];
      // Packs both answers into one string, for example "4711 new", which is split at the blank
      // below.
      return std::string(first[0].c_str()) + " " + (first[1].c_str() == std::string(second[0].c_str()) ? "same" : "new");
    });
    ASSERT_TRUE(r.has_value()) << r.error().message();
    const std::string pid = r->substr(0, r->find(' '));
    EXPECT_EQ(r->substr(r->find(' ') + 1), "new");
    // The first call, "start", records the process id that all later calls are compared with.
    if (backend.empty()) backend = pid;
    EXPECT_EQ(pid, backend);  // the same connection each time
  };
  clean("start");

  EXPECT_FALSE(tm.WithTransaction(Context(), [&](const Context& ctx) { return insert(ctx, "taken"); }).has_value());
  clean("failed statement in a unit of work");
  EXPECT_FALSE(tm.WithTransaction(Context(), [&](const Context& ctx) -> Status {
                   (void)insert(ctx, "taken");
                   return Ok();
                 }).has_value());
  clean("swallowed failure in a unit of work");
  EXPECT_THROW((void)tm.WithTransaction(Context(),
                                        [&](const Context& ctx) -> Status {
                                          (void)insert(ctx, "x");
                                          throw std::runtime_error("fault");
                                        }),
               std::runtime_error);
  clean("fault in a unit of work");
  EXPECT_FALSE(tm.WithTransaction(Context(), [&](const Context& ctx) -> Status {
                   // The insert uses the unit of work's context, so it fails inside the savepoint,
                   // and the failed step then fails the work around it.
                   return db::RunAtomic(ctx, *pool, [&](pqxx::transaction_base&) { return insert(ctx, "taken"); });
                 }).has_value());
  clean("failed savepoint");
  EXPECT_FALSE(db::RunAtomic(Context(), *pool, [](pqxx::transaction_base& tx) -> Status {
                 // Succeeds, but must vanish with the division by zero that follows, even though
                 // no unit of work is open.
                 Exec(tx, "INSERT INTO tx_clean (name) VALUES ('y')");
                 Exec(tx, "SELECT 1 / 0");
                 return Ok();
               }).has_value());
  clean("failed atomic step");
  EXPECT_FALSE(db::RunAtomic(Context(), *pool, [](pqxx::transaction_base& tx) -> Status {
                 Exec(tx, "INSERT INTO tx_clean (name) VALUES ('z')");
                 return Fail("refused");
               }).has_value());
  clean("refused atomic step");
  // A lone statement with neither unit of work nor savepoint, the last kind of failure tried.
  EXPECT_FALSE(insert(Context(), "taken").has_value());
  clean("failed single statement");

  auto names = db::Run(Context(), *pool, [](pqxx::transaction_base& tx) -> Result<std::string> {
    return std::string(Exec(tx, "SELECT string_agg(name, ',' ORDER BY name) FROM tx_clean")[0][0].c_str());
  });
  ASSERT_TRUE(names.has_value());
  // "x", "y" and "z" were each inserted at some point, so finding only "taken" shows that every
  // one was rolled back.
  EXPECT_EQ(*names, "taken");
  EXPECT_EQ(pool->OpenCount(), 1);
}

TEST_F(TxTest, RunAtomicWithoutUnitOfWorkIsItsOwnTransaction) {
  Status failed = db::RunAtomic(Context(), *pool_, [](pqxx::transaction_base& tx) -> Status {
    Exec(tx, kInsertProbe, P("x"));
    // The duplicate takes the first "x" with it. Under Run without a unit of work the first row
    // would stay, as the next test shows.
    Exec(tx, kInsertProbe, P("x"));
    return Ok();
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().is(ErrorKind::UniqueViolation));
  EXPECT_TRUE(Names().empty());

  Status refused = db::RunAtomic(Context(), *pool_, [](pqxx::transaction_base& tx) -> Status {
    Exec(tx, kInsertProbe, P("y"));
    return Fail("refused");
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(Names().empty());

  Status ok = db::RunAtomic(Context(), *pool_, [](pqxx::transaction_base& tx) -> Status {
    // "y" can be inserted again because the refused step above left no row behind.
    Exec(tx, kInsertProbe, P("y"));
    Exec(tx, kInsertProbe, P("z"));
    return Ok();
  });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(Names(), (std::vector<std::string>{"y", "z"}));
}

TEST_F(TxTest, RunWithoutUnitOfWorkCommitsEachStatement) {
  Status st = db::Run(Context(), *pool_, [](pqxx::transaction_base& tx) -> Status {
    Exec(tx, kInsertProbe, P("kept"));
    // Each statement was its own transaction, so Run reports the failure here without being able
    // to undo the first insert.
    Exec(tx, kInsertProbe, P("kept"));  // fails; the first stays
    return Ok();
  });
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept"}));
}

TEST_F(TxTest, CommittedTransactionCannotBeReused) {
  Context kept;
  ASSERT_TRUE(tm_.WithTransaction(Context(), [&](const Context& ctx) -> Status {
                   // The copy carries the transaction beyond its commit.
                   kept = ctx;
                   return Ok();
                 }).has_value());
  // Must fail rather than fall back to a connection of its own, which would commit the row outside
  // the work it was meant for.
  Status late = Insert(kept, "late");
  ASSERT_FALSE(late.has_value());
  // The failure alone would not show that nothing was written; the empty table does.
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace pos::db
