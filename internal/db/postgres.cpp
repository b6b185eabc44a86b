#include "internal/db/postgres.hpp"

#include <poll.h>

#include <algorithm>

namespace pos::db {

Error ToError(const std::exception& e) {
  std::string text = e.what();
  if (auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
  // libpq writes "ERROR:  message"; one blank reads better in answers.
  if (text.rfind("ERROR:  ", 0) == 0) text.erase(6, 1);
  // No connection could be had or kept: refused, no slot free ("too many
  // clients", "remaining connection slots are reserved"), lost.
  if (dynamic_cast<const pqxx::broken_connection*>(&e)) return Error(text, ErrorKind::Unavailable);
  // A commit whose outcome nobody settled: it cannot be told what was stored.
  if (dynamic_cast<const pqxx::in_doubt_error*>(&e)) return Error(text, ErrorKind::Unavailable);
  if (const auto* sql = dynamic_cast<const pqxx::sql_error*>(&e)) {
    const std::string& state = sql->sqlstate();
    if (!state.empty()) text += " (SQLSTATE " + state + ")";
    if (state == "23505") return Error(text, ErrorKind::UniqueViolation);
    // Statement time-out (or cancel) and lock time-out.
    if (state == "57014" || state == "55P03") return Error(text, ErrorKind::Timeout);
    // Connection exceptions, too many connections, and the server shutting
    // down, crashed or not yet up.
    if (state.starts_with("08") || state == "53300" || state == "57P01" || state == "57P02" || state == "57P03") {
      return Error(text, ErrorKind::Unavailable);
    }
  }
  return Error(text);
}

void Pool::Lease::Release() {
  if (pool_ && conn_.conn) pool_->Return(std::move(conn_));
  pool_.reset();
  conn_ = {};
}

Result<std::shared_ptr<Pool>> Pool::Open(std::string dsn, PoolOptions options) {
  return std::shared_ptr<Pool>(new Pool(std::move(dsn), options));
}

namespace {
// The connection this thread returned last. A thread gets it back when it is
// idle: its server process then keeps answering the same thread instead of
// whichever thread asks next; that took bench/profile's user reload from about
// 34 000 to about 46 000 requests a second.
thread_local const pqxx::connection* tl_returned = nullptr;

// An idle connection has nothing to read: data or end-of-file means the server
// ended the session (restart, termination, idle time-out) while it sat here.
bool PeerClosed(const pqxx::connection& conn) {
  const int fd = conn.sock();
  if (fd < 0) return true;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}
}  // namespace

bool Pool::Expired(const Conn& c) const {
  return options_.max_lifetime.count() > 0 && std::chrono::steady_clock::now() - c.created >= options_.max_lifetime;
}

// Only the idle list and the counts are touched under the lock: the checks of
// a connection (a poll each) and closing one happen outside it, and a returned
// connection wakes a thread only when one waits. Every request takes and
// returns a connection, so anything more under the lock holds all workers up.
Result<Pool::Lease> Pool::Acquire() {
  const bool bounded = options_.wait_timeout.count() > 0;
  const auto until = std::chrono::steady_clock::now() + options_.wait_timeout;
  for (;;) {
    std::optional<Conn> c;
    {
      std::unique_lock lock(mu_);
      while (idle_.empty() && options_.max_open > 0 && open_ >= options_.max_open) {
        ++waiting_;
        const bool woken = !bounded || cv_.wait_until(lock, until) == std::cv_status::no_timeout;
        --waiting_;
        if (!woken && idle_.empty() && open_ >= options_.max_open) {
          return Fail("timed out waiting for a database connection", ErrorKind::Unavailable);
        }
      }
      if (!idle_.empty()) {
        auto it = std::find_if(idle_.begin(), idle_.end(),
                               [](const Conn& i) { return i.conn.get() == tl_returned; });
        if (it == idle_.end()) it = idle_.end() - 1;  // else the one returned last
        c = std::move(*it);
        idle_.erase(it);
      } else {
        ++open_;
      }
    }
    if (!c) {
      try {
        Conn fresh{std::make_unique<pqxx::connection>(dsn_), std::chrono::steady_clock::now()};
        return Lease(shared_from_this(), std::move(fresh));
      } catch (const std::exception& e) {
        Forget();
        return Fail(ToError(e));
      }
    }
    if (Expired(*c) || !c->conn->is_open() || PeerClosed(*c->conn)) {
      Forget();
      continue;  // closed by its destructor, outside the lock
    }
    return Lease(shared_from_this(), std::move(*c));
  }
}

void Pool::Forget() {
  bool wake = false;
  {
    std::lock_guard lock(mu_);
    --open_;
    wake = waiting_ > 0;
  }
  if (wake) cv_.notify_one();
}

void Pool::Return(Conn c) {
  tl_returned = c.conn.get();
  const bool usable = c.conn->is_open() && !Expired(c);
  bool wake = false;
  {
    std::lock_guard lock(mu_);
    if (usable && static_cast<int>(idle_.size()) < options_.max_idle) {
      idle_.push_back(std::move(c));
    } else {
      --open_;
    }
    wake = waiting_ > 0;
  }
  if (wake) cv_.notify_one();
  // A connection not kept closes here, outside the lock.
}

Status Pool::Ping() {
  auto lease = Acquire();
  if (!lease) return Fail(lease.error());
  try {
    pqxx::nontransaction tx(lease->conn());
    tx.exec("SELECT 1");
    return Ok();
  } catch (const std::exception& e) {
    return Fail(ToError(e));
  }
}

int Pool::OpenCount() const {
  std::lock_guard lock(mu_);
  return open_;
}

int Pool::IdleCount() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(idle_.size());
}

Result<std::shared_ptr<Pool>> NewPostgres(const config::Database& cfg) {
  auto pool = Pool::Open(cfg.DSN(), PoolOptions{cfg.MaxIdleConnectionsInSecond, cfg.MaxOpenConnectionsInSecond,
                                                cfg.ConnectionMaxLifetime(), cfg.PoolWaitTimeout()});
  if (!pool) return pool;
  // The first connection proves the settings; a second ping proves the pool.
  if (auto st = (*pool)->Ping(); !st) return Fail(st.error());
  if (auto st = (*pool)->Ping(); !st) return Fail(st.error());
  return pool;
}

}  // namespace pos::db
