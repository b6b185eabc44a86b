#pragma once
// Units of work. A context may carry a transaction; repository operations run
// their statements in it when it does and on the pool otherwise. Operations that
// need atomicity of their own open a savepoint inside a carried transaction.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/lock.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/query.hpp"

namespace pos::db {

class Transaction {
 public:
  explicit Transaction(Pool::Lease lease);
  ~Transaction();
  pqxx::transaction_base& work();
  bool open() const { return work_ != nullptr; }
  void Commit();
  void Rollback() noexcept;
  std::string NextSavepoint() { return "sp_" + std::to_string(++savepoints_); }
  // A statement failed outside a savepoint: the server has aborted the
  // transaction, so a later COMMIT would only roll it back.
  void MarkAborted() { aborted_ = true; }
  // A rollback to a savepoint undid the failure: the transaction can commit.
  // (A savepoint can only be set while the transaction is not aborted.)
  void ClearAborted() { aborted_ = false; }
  bool aborted() const { return aborted_; }

 private:
  Pool::Lease lease_;
  std::unique_ptr<pqxx::work> work_;
  int savepoints_ = 0;
  bool aborted_ = false;
};

namespace detail {
template <class R>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<std::expected<T, Error>> : std::true_type {};

// r as it is; a failure for want of a connection is noted on the context
// first, so that the request answers 503 whatever its handler makes of it.
template <class R>
R Noted(const appcontext::Context& ctx, R r) {
  if (!r && r.error().is(ErrorKind::Unavailable)) ctx.NoteOutage();
  return r;
}
}  // namespace detail

// Runs fn(pqxx::transaction_base&) -> Result<T>/Status in the given open
// transaction. Database exceptions become error values here and go no further.
template <class F>
auto RunIn(Transaction& tx, F&& fn) -> std::invoke_result_t<F, pqxx::transaction_base&> {
  using R = std::invoke_result_t<F, pqxx::transaction_base&>;
  static_assert(detail::IsResult<R>::value, "the statement scope returns Result<T> or Status");
  if (!tx.open()) return Fail("transaction has already been committed or rolled back");
  try {
    return fn(tx.work());
  } catch (const std::exception& e) {
    // Server-side failures abort the transaction; a row that cannot be
    // mapped here does not.
    if (dynamic_cast<const pqxx::failure*>(&e)) tx.MarkAborted();
    return Fail(ToError(e));
  }
}

namespace detail {
// fn in a fresh scope of type Scope on a pooled connection, committed when fn succeeds.
template <class Scope, class F>
auto RunPooled(Pool& pool, F&& fn) -> std::invoke_result_t<F, pqxx::transaction_base&> {
  using R = std::invoke_result_t<F, pqxx::transaction_base&>;
  static_assert(IsResult<R>::value, "the statement scope returns Result<T> or Status");
  auto lease = pool.Acquire();
  if (!lease) return Fail(lease.error());
  try {
    Scope scope(lease->conn());
    R r = fn(static_cast<pqxx::transaction_base&>(scope));
    if (r) scope.commit();
    return r;
  } catch (const std::exception& e) {
    return Fail(ToError(e));
  }
}
}  // namespace detail

// Like RunIn in the context's transaction, or in an autocommit statement
// scope on a pooled connection when it carries none.
template <class F>
auto Run(const appcontext::Context& ctx, Pool& pool, F&& fn) -> std::invoke_result_t<F, pqxx::transaction_base&> {
  if (const auto& tx = ctx.Tx()) return detail::Noted(ctx, RunIn(*tx, fn));
  return detail::Noted(ctx, detail::RunPooled<pqxx::nontransaction>(pool, fn));
}

// Like Run, but outside a unit of work the statements share one snapshot: a
// read-only repeatable-read transaction of their own, so that a list's count
// and its rows agree. In a carried unit of work they run in it.
template <class F>
auto RunSnapshot(const appcontext::Context& ctx, Pool& pool, F&& fn)
    -> std::invoke_result_t<F, pqxx::transaction_base&> {
  if (const auto& tx = ctx.Tx()) return detail::Noted(ctx, RunIn(*tx, fn));
  return detail::Noted(ctx, detail::RunPooled<pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>>(pool, fn));
}

namespace detail {
template <class F>
auto RunAtomic(const appcontext::Context& ctx, Pool& pool, F&& fn) -> std::invoke_result_t<F, pqxx::transaction_base&> {
  using R = std::invoke_result_t<F, pqxx::transaction_base&>;
  static_assert(IsResult<R>::value, "the statement scope returns Result<T> or Status");
  if (const auto& tx = ctx.Tx()) {
    if (!tx->open()) return Fail("transaction has already been committed or rolled back");
    auto& w = tx->work();
    const std::string sp = tx->NextSavepoint();
    // Savepoint statements go through Exec like every other: libpqxx 6 ends
    // the whole transaction when a plain exec() fails, which would leave
    // nothing to roll back to (e.g. a RELEASE refused after a failed statement).
    try {
      Exec(w, "SAVEPOINT " + sp);
    } catch (const std::exception& e) {
      if (dynamic_cast<const pqxx::failure*>(&e)) tx->MarkAborted();
      return Fail(ToError(e));
    }
    // Statements inside may have failed through db::Run on the same context,
    // which marks the whole transaction; the rollback to the savepoint undoes that.
    auto rollback = [&] {
      try {
        Exec(w, "ROLLBACK TO SAVEPOINT " + sp);
        tx->ClearAborted();
      } catch (...) {
        tx->MarkAborted();
      }
    };
    try {
      R r = fn(w);
      if (!r) {
        rollback();
        return r;
      }
      Exec(w, "RELEASE SAVEPOINT " + sp);
      return r;
    } catch (const std::exception& e) {
      rollback();
      return Fail(ToError(e));
    }
  }
  return RunPooled<pqxx::work>(pool, fn);
}
}  // namespace detail

// Like Run, but the statements are atomic: a transaction of their own, or a
// savepoint when the context already carries a unit of work.
template <class F>
auto RunAtomic(const appcontext::Context& ctx, Pool& pool, F&& fn) -> std::invoke_result_t<F, pqxx::transaction_base&> {
  return detail::Noted(ctx, detail::RunAtomic(ctx, pool, fn));
}

using UnitOfWork = std::function<Status(const appcontext::Context&)>;

class TxManager {
 public:
  explicit TxManager(std::shared_ptr<Pool> db) : db_(std::move(db)) {}

  // Opens a fresh transaction, hands work a context carrying it, commits on
  // success and rolls back on an error or a thrown fault (which travels on).
  // A unit of work that returns no error after one of its statements failed
  // is rolled back and fails: its work cannot be committed.
  // A commit whose connection is lost is settled on another connection: the
  // unit succeeds when its transaction committed, and fails with
  // ErrorKind::Unavailable when it did not or when that cannot be told within
  // the pool wait time-out.
  Status WithTransaction(const appcontext::Context& ctx, const UnitOfWork& work) const;

  // A unit of work that answers a value and first locks the given keys
  // (lock.hpp): a rule checked in it holds against every unit of work that
  // locks the same value. The value is answered only once it is committed.
  template <class T>
  Result<T> WithLockedValues(const appcontext::Context& ctx, std::vector<ValueKey> keys,
                             const std::function<Result<T>(const appcontext::Context&)>& work) const {
    std::optional<T> out;
    const Status st = WithTransaction(ctx, [&](const appcontext::Context& tx) -> Status {
      if (auto locked = LockValues(tx, std::move(keys)); !locked) return locked;
      auto r = work(tx);
      if (!r) return Fail(r.error());
      out = std::move(*r);
      return Ok();
    });
    if (!st) return Fail(st.error());
    return std::move(*out);
  }

 private:
  Status commit(Transaction& tx) const;
  std::shared_ptr<Pool> db_;
};

}  // namespace pos::db
