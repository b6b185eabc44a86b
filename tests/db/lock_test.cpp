// Value locks in a unit of work against the real database.
#include "internal/db/lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "internal/db/transaction.hpp"
#include "tests/support/test_env.hpp"

namespace pos::db {
namespace {

using appcontext::Context;
using testing::Scalar;
using testing::TestPool;

// The connection of a unit of work ended by the server under it: taking a
// value lock then fails for want of a connection, and the request notes it
// (so that it answers 503 whatever its handler makes of the failure).
TEST(ValueLock, ALockOnALostConnectionIsNotedAsAnOutage) {
  auto pool = TestPool();
  TxManager tm(pool);
  const ValueKey key("lock_test.lost", {"a"});
  const std::vector<std::pair<std::string, std::function<bool(const Context&)>>> takers = {
      {"LockValues", [&](const Context& tx) { return LockValues(tx, {key}).has_value(); }},
      {"TryLockValue", [&](const Context& tx) { return TryLockValue(tx, key).has_value(); }},
  };
  for (const auto& [name, take] : takers) {
    SCOPED_TRACE(name);
    Context ctx;
    ctx.TrackOutage();
    Status st = tm.WithTransaction(ctx, [&](const Context& tx) -> Status {
      auto pid = db::Run(tx, *pool, [](pqxx::transaction_base& w) -> Result<std::string> {
        return std::string(Exec(w, "SELECT pg_backend_pid()")[0][0].c_str());
      });
      if (!pid) return Fail(pid.error());
      Scalar("SELECT pg_terminate_backend(" + *pid + ")");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (Scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + *pid) != "0" &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_FALSE(take(tx));
      return Ok();
    });
    EXPECT_FALSE(st);
    EXPECT_TRUE(ctx.HadOutage());
  }
}

}  // namespace
}  // namespace pos::db
