// The connection pool against the real database: session zone and limits.
#include "internal/db/postgres.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/test_env.hpp"

namespace pos::db {
namespace {

using namespace std::chrono_literals;
using testing::TestDatabase;

// Opens a pool on the test database with its limits replaced. The first two settings act as
// numbers of connections despite their InSecond endings; only the lifetime is in seconds. A pool
// that cannot be opened throws, so no test goes on without one.
std::shared_ptr<Pool> OpenPool(int max_idle, int max_open, int lifetime_seconds) {
  config::Database cfg = TestDatabase();
  cfg.MaxIdleConnectionsInSecond = max_idle;
  cfg.MaxOpenConnectionsInSecond = max_open;
  cfg.ConnectionMaxLifetimeInSecond = lifetime_seconds;
  auto pool = NewPostgres(cfg);
  if (!pool) throw std::runtime_error(pool.error().message());
  return *pool;
}

// Reads one value as text. The nontransaction opens no transaction block, so the leased connection
// is left outside any transaction, and exec1 throws unless the query gives exactly one row.
std::string Scalar(Pool::Lease& lease, const std::string& sql) {
  pqxx::nontransaction tx(lease.conn());
  return tx.exec1(sql)[0].c_str();
}

TEST(Pool, EverySessionRunsInJakartaTime) {
  auto pool = OpenPool(2, 4, 0);
  auto a = pool->Acquire();
  // Both leases are held at the same time, so two different sessions are checked rather than one
  // twice.
  auto b = pool->Acquire();
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(Scalar(*a, "SHOW TimeZone"), "Asia/Jakarta");
  EXPECT_EQ(Scalar(*b, "SHOW TimeZone"), "Asia/Jakarta");
  // Day boundaries in the session zone: 17:00 UTC is midnight in Jakarta.
  EXPECT_EQ(Scalar(*a, "SELECT to_char(timestamptz '2023-12-31 17:00:00+00', 'YYYY-MM-DD HH24:MI')"), "2024-01-01 00:00");
}

TEST(Pool, NewPostgresFailsForAnUnreachableServer) {
  config::Database cfg = TestDatabase();
  cfg.Port = "1";
  // NewPostgres has to report a dead server itself. Pool::Open, used further down, succeeds for a
  // refused port and leaves the failure to Acquire.
  auto pool = NewPostgres(cfg);
  ASSERT_FALSE(pool.has_value());
  EXPECT_FALSE(pool.error().message().empty());
}

TEST(Pool, NewPostgresFailsForAMissingDatabase) {
  config::Database cfg = TestDatabase();
  cfg.DB = "no_such_database_here";
  auto pool = NewPostgres(cfg);
  ASSERT_FALSE(pool.has_value());
  // The server's own text names the database, so finding the name shows that the cause reaches the
  // caller.
  EXPECT_NE(pool.error().message().find("no_such_database_here"), std::string::npos) << pool.error().message();
}

TEST(Pool, PasswordWithBlanksAndQuotesConnects) {
  // The process id in the role name keeps test runs on the same server from meeting each other's
  // role.
  const std::string role = "pos_dsn_probe_" + std::to_string(::getpid());
  // Blank, quote, backslash and equals sign all matter in a libpq connection string: unquoted, the
  // value would end at the blank after "se".
  const std::string password = "se cret'with\\odd=chars";
  std::string quoted;  // as an SQL literal
  // Doubles each single quote, so that cret'with becomes cret''with and the literal does not end
  // early.
  for (char ch : password) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  testing::ExecSql("CREATE ROLE " + role + " LOGIN PASSWORD '" + quoted + "'");
  // Drops the role on every way out of the test, including the early return of a failed ASSERT.
  // Exceptions are swallowed because one leaving a destructor would end the process.
  struct DropRole {
    std::string role;
    ~DropRole() {
      try {
        testing::ExecSql("DROP ROLE IF EXISTS " + role);
      } catch (...) {
      }
    }
  } drop{role};
  {
    config::Database cfg = TestDatabase();
    cfg.Username = role;
    cfg.Password = password;
    auto pool = NewPostgres(cfg);
    ASSERT_TRUE(pool.has_value()) << pool.error().message();
    auto l = (*pool)->Acquire();
    ASSERT_TRUE(l.has_value());
    // Shows that the login was made as the new role and not under the user that TestDatabase
    // gives.
    EXPECT_EQ(Scalar(*l, "SELECT current_user"), role);
  }
}

TEST(Pool, MaxOpenBlocksUntilAConnectionIsReturned) {
  auto pool = OpenPool(2, 2, 0);
  auto first = pool->Acquire();
  auto second = pool->Acquire();
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(pool->OpenCount(), 2);

  // Written by the waiting thread and read by this one, hence atomic. It is declared before the
  // future, whose destructor joins the thread, so it outlives the thread's use of it.
  std::atomic<bool> got{false};
  auto third = std::async(std::launch::async, [&] {
    auto l = pool->Acquire();
    got = true;
    return l;
  });
  // Gives a third Acquire that is wrongly let through time to set the flag.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(got.load());  // the third waits

  *first = Pool::Lease();  // returned
  ASSERT_EQ(third.wait_for(5s), std::future_status::ready);
  // The lease travels out through the future, so the connection stays on loan until the end of the
  // test.
  auto lease = third.get();
  ASSERT_TRUE(lease.has_value());
  EXPECT_EQ(Scalar(*lease, "SELECT 1"), "1");
  EXPECT_LE(pool->OpenCount(), 2);
}

TEST(Pool, AWaitPastThePoolWaitTimeoutFailsAsUnavailable) {
  config::Database cfg = TestDatabase();
  cfg.MaxIdleConnectionsInSecond = 1;
  cfg.MaxOpenConnectionsInSecond = 1;
  // With one connection, already on loan below, the second Acquire can only end by running out
  // this one second.
  cfg.PoolWaitTimeoutInSecond = 1;
  auto pool = NewPostgres(cfg);
  ASSERT_TRUE(pool.has_value()) << pool.error().message();
  auto held = (*pool)->Acquire();
  ASSERT_TRUE(held.has_value());
  const auto start = std::chrono::steady_clock::now();
  auto waited = (*pool)->Acquire();
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(waited.has_value());
  EXPECT_TRUE(waited.error().is(ErrorKind::Unavailable));
  EXPECT_EQ(waited.error().message(), "timed out waiting for a database connection");
  // The lower bound leaves a little slack under the full second; the upper one shows that the
  // configured limit ended the wait.
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 4s);
  // Every connection carries the statement and lock time-outs.
  EXPECT_EQ(Scalar(*held, "SHOW statement_timeout"), "10s");
  // Neither time-out is set in this test, so 10s and 5s are what the configuration gives when left
  // alone.
  EXPECT_EQ(Scalar(*held, "SHOW lock_timeout"), "5s");
  *held = Pool::Lease();
  // A wait that timed out must not use up a place: once the held lease is back, the pool serves
  // again.
  EXPECT_TRUE((*pool)->Acquire().has_value());
}

TEST(Pool, LockAndStatementTimeOutsFailAsTimeouts) {
  config::Database cfg = TestDatabase();
  cfg.LockTimeoutInSecond = 1;
  cfg.StatementTimeoutInSecond = 2;
  const std::string key = std::to_string(::getpid());
  // Plain connections are opened here, without a pool, so the time-outs can only come from the DSN
  // itself.
  pqxx::connection holder(cfg.DSN());
  pqxx::nontransaction hold(holder);
  // A session-level advisory lock lasts as long as its session, so holder must stay open through
  // the loop for the lock case to block.
  hold.exec("SELECT pg_advisory_lock(" + key + ")");
  struct Case {
    const char* name;
    std::string sql;
    // SQLSTATE expected in the message. The lock case gives up after 1 s, before the 2 s statement
    // limit, with 55P03 (lock not available); the sleep of 3 s is cut at 2 s with 57014 (query
    // cancelled).
    const char* state;
  } cases[] = {{"lock", "SELECT pg_advisory_lock(" + key + ")", "55P03"}, {"statement", "SELECT pg_sleep(3)", "57014"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pqxx::connection conn(cfg.DSN());
    pqxx::nontransaction tx(conn);
    const auto start = std::chrono::steady_clock::now();
    try {
      tx.exec(c.sql);
      ADD_FAILURE() << "no time-out";
    } catch (const std::exception& e) {
      const Error err = ToError(e);
      EXPECT_TRUE(err.is(ErrorKind::Timeout)) << err.message();
      EXPECT_NE(err.message().find(c.state), std::string::npos) << err.message();
    }
    // Must stay above the 2 s statement limit and below the 3 s sleep, so that a sleep running to
    // its end cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2800ms);
  }
}

// No connection to be had: refused, no slot left for the role, the server
// ending the session, and libpq's texts for a full server.
TEST(Pool, ConnectionFailuresFailAsUnavailable) {
  config::Database refused = TestDatabase();
  {
    // A port that was free a moment ago refuses.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the kernel pick a free one; getsockname then reads it back, and
    // closing the socket leaves nobody listening there.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    refused.Port = std::to_string(ntohs(a.sin_port));
    ::close(fd);
  }
  const std::string role = "pos_no_slots_" + std::to_string(::getpid());
  // A connection limit of 0 turns away every login of an ordinary role, which stands for a server
  // with no slot left. The leading DROP clears a role of the same name from an earlier run.
  testing::ExecSql("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role +
                   " LOGIN PASSWORD 'no-slots' CONNECTION LIMIT 0");
  config::Database no_slots = TestDatabase();
  no_slots.Username = role;
  no_slots.Password = "no-slots";
  for (const auto& [name, cfg] : {std::pair{"refused", refused}, std::pair{"role limit", no_slots}}) {
    SCOPED_TRACE(name);
    auto pool = Pool::Open(cfg.DSN(), PoolOptions{1, 1, 0s, 1s});
    // Opening succeeds although no connection can be made; the failure is due at Acquire, as
    // Unavailable.
    ASSERT_TRUE(pool.has_value());
    auto lease = (*pool)->Acquire();
    ASSERT_FALSE(lease.has_value());
    EXPECT_TRUE(lease.error().is(ErrorKind::Unavailable)) << lease.error().message();
  }
  testing::ExecSql("DROP ROLE " + role);

  // A pooled connection whose session the server ended.
  auto pool = OpenPool(1, 1, 0);
  auto lease = pool->Acquire();
  ASSERT_TRUE(lease.has_value());
  const std::string pid = std::to_string(lease->conn().backendpid());
  testing::ExecSql("SELECT pg_terminate_backend(" + pid + ")");
  try {
    pqxx::nontransaction tx(lease->conn());
    // The lease is still held, so no check by the pool stands between the ended session and this
    // statement; ToError alone has to recognise the loss.
    tx.exec("SELECT 1");
    ADD_FAILURE() << "the session outlived its end";
  } catch (const std::exception& e) {
    EXPECT_TRUE(ToError(e).is(ErrorKind::Unavailable)) << ToError(e).message();
  }

  // These exceptions are built by hand and need no server. The first and last carry no SQLSTATE,
  // so the mapping has to recognise them by type or text; the others carry 53300, 57P03 and 57P01.
  const std::vector<std::pair<const char*, Error>> texts = {
      {"slots reserved",
       ToError(pqxx::broken_connection("FATAL:  remaining connection slots are reserved for non-replication "
                                       "superuser connections"))},
      {"too many clients", ToError(pqxx::sql_error("FATAL:  sorry, too many clients already", "", "53300"))},
      {"shutting down", ToError(pqxx::sql_error("FATAL:  the database system is shutting down", "", "57P03"))},
      {"terminated", ToError(pqxx::sql_error("FATAL:  terminating connection due to administrator command", "",
                                             "57P01"))},
      {"commit in doubt", ToError(pqxx::in_doubt_error("WARNING: Connection lost while committing transaction"))},
  };
  for (const auto& [name, err] : texts) EXPECT_TRUE(err.is(ErrorKind::Unavailable)) << name;
  // The counter-example: an undefined table is an ordinary SQL error, and a mapping that called
  // every sql_error an outage would fail here.
  EXPECT_FALSE(ToError(pqxx::sql_error("ERROR:  relation \"x\" does not exist", "", "42P01")).is(ErrorKind::Unavailable));
}

// Many threads on few connections: every loan is served, none is handed to
// two threads at once, the limit holds and nobody waits forever, also while
// connections are dropped (max idle below max open) and reopened.
TEST(Pool, ManyThreadsShareFewConnections) {
  struct Case {
    int max_idle, max_open;
  };
  // With 3 and 3 every returned connection may stay idle. With 1 and 3 a connection returned while
  // another is idle is closed, so threads keep opening new ones.
  for (const Case c : {Case{3, 3}, Case{1, 3}}) {
    SCOPED_TRACE(::testing::Message() << "max_idle " << c.max_idle << ", max_open " << c.max_open);
    auto pool = OpenPool(c.max_idle, c.max_open, 0);
    // Loans held right now, the highest number held at once, and loans that answered a query.
    std::atomic<int> in_use{0}, most{0}, served{0};
    std::vector<std::future<void>> threads;
    for (int t = 0; t < 12; ++t) {
      threads.push_back(std::async(std::launch::async, [&] {
        for (int i = 0; i < 40; ++i) {
          auto l = pool->Acquire();
          // A failed Acquire is not reported here, but it leaves served short of the expected
          // total.
          if (!l) continue;
          const int now = ++in_use;
          // Raises most to now without a lock. A failed exchange reloads m: with most at 2 and now
          // at 3, a thread that finds another has already stored 3 sees m become 3 and stops.
          for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
          }
          if (Scalar(*l, "SELECT 1") == "1") ++served;
          // Counted down before the lease goes back at the end of the loop body; the other way
          // round, a connection already lent again could be counted twice and push most over the
          // limit.
          --in_use;
        }
      }));
    }
    for (auto& f : threads) {
      if (f.wait_for(60s) != std::future_status::ready) {
        // A waiter was never woken; its thread cannot be joined, so end here.
        ADD_FAILURE() << "a thread still waits for a connection after 60 s";
        // _Exit runs no destructors, which would block on the stuck thread, but it need not flush
        // stdio either, so the failure message is pushed out first.
        std::fflush(stdout);
        std::_Exit(1);
      }
    }
    // 12 threads with 40 turns each make 480 loans, none of which may fail.
    EXPECT_EQ(served.load(), 12 * 40);
    EXPECT_LE(most.load(), c.max_open);
    EXPECT_LE(pool->OpenCount(), c.max_open);
    EXPECT_LE(pool->IdleCount(), c.max_idle);
  }
}

TEST(Pool, AThreadGetsBackTheConnectionItReturnedWhileItIsIdle) {
  // Three threads hold a connection each and return them in turn, so that
  // the one returned last is the third's; each thread then gets its own back
  // (the same server process), not that one.
  auto pool = OpenPool(3, 3, 0);
  // Each thread writes only its own element, and the vectors are read after the joins, so they
  // need no lock.
  std::vector<std::string> first(3), again(3);
  // Nobody returns a connection before all three hold one; otherwise two threads could be given
  // the same one in turn.
  std::latch all_leased(3);
  std::promise<void> returned[3];
  std::promise<void> all_returned;
  std::shared_future<void> go = all_returned.get_future().share();
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      {
        auto lease = pool->Acquire();
        ASSERT_TRUE(lease.has_value());
        first[i] = Scalar(*lease, "SELECT pg_backend_pid()");
        all_leased.arrive_and_wait();
        // Thread i waits here, lease in hand, until thread i - 1 has returned its own, which fixes
        // the order 0, 1, 2.
        if (i > 0) returned[i - 1].get_future().wait();
      }
      // Set only after the inner scope has ended, so the promise means that the lease is really
      // back.
      returned[i].set_value();
      // Nobody leases again until all three connections are idle, so each thread has a true
      // choice.
      go.wait();
      auto lease = pool->Acquire();
      ASSERT_TRUE(lease.has_value());
      again[i] = Scalar(*lease, "SELECT pg_backend_pid()");
    });
  }
  // The third thread returns last, so waiting for it alone covers the other two.
  returned[2].get_future().wait();
  EXPECT_EQ(pool->IdleCount(), 3);
  all_returned.set_value();
  for (auto& t : threads) t.join();
  // Without three different processes the comparison below would prove little.
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 3u);
  EXPECT_EQ(again, first);
}

TEST(Pool, ZeroMaxOpenMeansNoLimit) {
  auto pool = OpenPool(0, 0, 0);
  std::vector<Pool::Lease> leases;
  for (int i = 0; i < 6; ++i) {
    auto l = pool->Acquire();
    ASSERT_TRUE(l.has_value());
    // Moved into the vector to stay on loan; left in l, it would go back at the end of each turn
    // and the count would never reach six.
    leases.push_back(std::move(*l));
  }
  EXPECT_EQ(pool->OpenCount(), 6);
}

TEST(Pool, ZeroMaxIdleHoldsNoConnectionIdle) {
  auto pool = OpenPool(0, 4, 0);
  std::string pid_before;
  {
    auto l = pool->Acquire();
    ASSERT_TRUE(l.has_value());
    pid_before = Scalar(*l, "SELECT pg_backend_pid()");
  }
  EXPECT_EQ(pool->IdleCount(), 0);
  // The returned connection is closed and also leaves the open count, so it takes no place from
  // later ones.
  EXPECT_EQ(pool->OpenCount(), 0);
  auto l = pool->Acquire();
  ASSERT_TRUE(l.has_value());
  EXPECT_NE(Scalar(*l, "SELECT pg_backend_pid()"), pid_before);  // a new connection
}

TEST(Pool, MaxIdleKeepsThatManyForReuse) {
  auto pool = OpenPool(1, 4, 0);
  std::string pid;
  {
    auto a = pool->Acquire();
    auto b = pool->Acquire();
    ASSERT_TRUE(a.has_value() && b.has_value());
    pid = Scalar(*a, "SELECT pg_backend_pid()");
    *b = Pool::Lease();  // kept idle
    EXPECT_EQ(pool->IdleCount(), 1);
  }  // a: one too many idle, closed
  // Returning a finds b already idle at the limit of 1, so a is closed and one connection is left.
  EXPECT_EQ(pool->IdleCount(), 1);
  EXPECT_EQ(pool->OpenCount(), 1);
  auto again = pool->Acquire();
  ASSERT_TRUE(again.has_value());
  // The idle connection was lent again rather than a new one opened beside it.
  EXPECT_EQ(pool->IdleCount(), 0);
}

TEST(Pool, ConnectionsEndAfterTheirLifetime) {
  auto pool = OpenPool(2, 4, 1);
  std::string pid;
  {
    auto l = pool->Acquire();
    ASSERT_TRUE(l.has_value());
    pid = Scalar(*l, "SELECT pg_backend_pid()");
  }
  {
    auto l = pool->Acquire();  // still young: the same connection
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(Scalar(*l, "SELECT pg_backend_pid()"), pid);
  }
  // Just past the lifetime of one second set above.
  std::this_thread::sleep_for(1100ms);
  auto l = pool->Acquire();
  ASSERT_TRUE(l.has_value());
  EXPECT_NE(Scalar(*l, "SELECT pg_backend_pid()"), pid);
  // The expired connection was closed and uncounted, not left beside its replacement.
  EXPECT_EQ(pool->OpenCount(), 1);
}

TEST(Pool, IdleConnectionEndedByTheServerIsNotHandedOut) {
  auto pool = OpenPool(2, 4, 0);
  std::string pid;
  {
    auto l = pool->Acquire();
    ASSERT_TRUE(l.has_value());
    pid = Scalar(*l, "SELECT pg_backend_pid()");
  }
  ASSERT_EQ(pool->IdleCount(), 1);
  testing::ExecSql("SELECT pg_terminate_backend(" + pid + ")");
  // Gives the server time to end the session, so that the pool meets a connection that is already
  // dead.
  std::this_thread::sleep_for(200ms);
  auto l = pool->Acquire();
  ASSERT_TRUE(l.has_value());
  EXPECT_NE(Scalar(*l, "SELECT pg_backend_pid()"), pid);  // a fresh one, not a failure
  // The dead connection has left the count as well; only its replacement is open.
  EXPECT_EQ(pool->OpenCount(), 1);
}

TEST(Pool, ZeroLifetimeNeverExpires) {
  auto pool = OpenPool(2, 4, 0);
  std::string pid;
  {
    auto l = pool->Acquire();
    pid = Scalar(*l, "SELECT pg_backend_pid()");
  }
  // The same pause that outlasts a lifetime of 1 in the test above; here the process id must not
  // change.
  std::this_thread::sleep_for(1100ms);
  auto l = pool->Acquire();
  EXPECT_EQ(Scalar(*l, "SELECT pg_backend_pid()"), pid);
}

}  // namespace
}  // namespace pos::db
