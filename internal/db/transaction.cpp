#include "internal/db/transaction.hpp"

#include <chrono>
#include <optional>
#include <thread>

namespace pos::db {

Transaction::Transaction(Pool::Lease lease) : lease_(std::move(lease)) {
  work_ = std::make_unique<pqxx::work>(lease_.conn());
}

Transaction::~Transaction() { Rollback(); }

pqxx::transaction_base& Transaction::work() { return *work_; }

void Transaction::Commit() {
  // Moving work_ out first closes the transaction even if commit() throws, so the destructor's
  // Rollback then does nothing.
  auto w = std::move(work_);
  w->commit();
}

void Transaction::Rollback() noexcept {
  if (!work_) return;
  auto w = std::move(work_);
  try {
    w->abort();
  } catch (...) {
  }
}

namespace {

using Clock = std::chrono::steady_clock;

// The transaction's id once it has one: only a transaction that wrote has.
constexpr std::string_view kAssignedXactID = "SELECT pg_current_xact_id_if_assigned()::text";
constexpr std::string_view kXactStatus = "SELECT pg_xact_status($1::xid8)";

// How long an in-doubt commit is asked after when the pool sets no wait.
constexpr std::chrono::milliseconds kSettleDefault{5000};
constexpr std::chrono::milliseconds kSettleRetry{50};

// A commit whose connection was lost: other connections are asked how the
// transaction ended until it has ("in progress" while its session still
// runs, e.g. a COMMIT waiting for a standby) or `within` has passed.
Status SettleInDoubt(Pool& pool, const std::string& xid, std::chrono::milliseconds within) {
  const auto until = Clock::now() + within;
  for (;;) {
    auto status = detail::RunPooled<pqxx::nontransaction>(pool, [&](pqxx::transaction_base& q) -> Result<std::string> {
      auto r = Exec(q, kXactStatus, P(xid));
      return r[0][0].is_null() ? std::string() : std::string(r[0][0].c_str());
    });
    if (status && *status == "committed") return Ok();
    if (status && *status == "aborted") {
      return Fail("connection lost while committing; the transaction was rolled back", ErrorKind::Unavailable);
    }
    if (Clock::now() >= until) {
      return Fail("connection lost while committing; whether the transaction committed cannot be told",
                  ErrorKind::Unavailable);
    }
    std::this_thread::sleep_for(kSettleRetry);
  }
}

}  // namespace

Status TxManager::commit(Transaction& tx) const {
  std::optional<std::string> xid;
  try {
    auto r = Exec(tx.work(), kAssignedXactID);
    if (!r[0][0].is_null()) xid = r[0][0].c_str();
  } catch (const std::exception& e) {
    tx.Rollback();
    return Fail(ToError(e));
  }
  try {
    tx.Commit();
  } catch (const pqxx::in_doubt_error&) {
    // Nothing written, nothing to settle.
    if (!xid) return Ok();
    const auto within = db_->WaitTimeout().count() > 0 ? db_->WaitTimeout() : kSettleDefault;
    return SettleInDoubt(*db_, *xid, within);
  } catch (const std::exception& e) {
    return Fail(ToError(e));
  }
  return Ok();
}

Status TxManager::WithTransaction(const appcontext::Context& ctx, const UnitOfWork& work) const {
  auto lease = db_->Acquire();
  if (!lease) return detail::Noted(ctx, Status(Fail(lease.error())));
  std::shared_ptr<Transaction> tx;
  try {
    tx = std::make_shared<Transaction>(std::move(*lease));
  } catch (const std::exception& e) {
    return detail::Noted(ctx, Status(Fail(ToError(e))));
  }
  const appcontext::Context txctx = ctx.WithTx(tx);
  Status st;
  try {
    st = work(txctx);
  } catch (...) {
    tx->Rollback();
    throw;
  }
  if (!st) {
    tx->Rollback();
    return st;
  }
  if (tx->aborted()) {
    tx->Rollback();
    return Fail("commit unexpectedly resulted in rollback");
  }
  return detail::Noted(ctx, commit(*tx));
}

}  // namespace pos::db
