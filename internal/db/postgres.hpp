#pragma once
// Our own small PostgreSQL pool: bounded open connections, a bounded idle set,
// and a maximum connection age, with 0 meaning "none held idle", "no limit" and
// "no age limit" respectively.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "internal/db/pqxx_include.hpp"
#include "internal/util/error.hpp"

namespace pos::db {

struct PoolOptions {
  int max_idle = 0;
  int max_open = 0;
  std::chrono::seconds max_lifetime{0};
  // Longest wait for a connection when all max_open are out (0: no limit).
  std::chrono::milliseconds wait_timeout{0};
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  struct Conn {
    std::unique_ptr<pqxx::connection> conn;
    std::chrono::steady_clock::time_point created;
  };

  // A connection on loan; it returns to the pool when the lease ends.
  class Lease {
   public:
    Lease() = default;
    Lease(std::shared_ptr<Pool> pool, Conn conn) : pool_(std::move(pool)), conn_(std::move(conn)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&& o) noexcept {
      if (this != &o) {
        Release();
        pool_ = std::move(o.pool_);
        conn_ = std::move(o.conn_);
      }
      return *this;
    }
    ~Lease() { Release(); }
    pqxx::connection& conn() { return *conn_.conn; }

   private:
    void Release();
    std::shared_ptr<Pool> pool_;
    Conn conn_;
  };

  static Result<std::shared_ptr<Pool>> Open(std::string dsn, PoolOptions options);

  // An idle connection when there is one (the one this thread returned last,
  // if it is idle), else a new one within the open limit, else waits, at most
  // wait_timeout (then an ErrorKind::Unavailable failure, as when connecting fails).
  Result<Lease> Acquire();
  std::chrono::milliseconds WaitTimeout() const { return options_.wait_timeout; }
  Status Ping();

  // Counts for tests and diagnostics.
  int OpenCount() const;
  int IdleCount() const;

 private:
  Pool(std::string dsn, PoolOptions options) : dsn_(std::move(dsn)), options_(options) {}
  bool Expired(const Conn& c) const;
  void Return(Conn c);
  void Forget();  // one open connection fewer

  const std::string dsn_;
  const PoolOptions options_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Conn> idle_;
  int open_ = 0;
  int waiting_ = 0;
};

// Opens the pool from the database section, pings it and applies the limits.
Result<std::shared_ptr<Pool>> NewPostgres(const config::Database& cfg);

// The error a database failure reaches the caller with: its text, and its kind
// (a duplicate key, a time-out, or no connection to be had or kept).
Error ToError(const std::exception& e);

}  // namespace pos::db
