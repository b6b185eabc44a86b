/*
 * Runs a unit of work on one leased connection inside one server transaction. WithTransaction
 * shares the Transaction with the callback through a derived context, then commits or rolls back
 * by its outcome. A null work_ marks a finished transaction, and both Commit and Rollback reach
 * that state by moving it out.
 */
#include "internal/db/transaction.hpp"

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

Status TxManager::WithTransaction(const appcontext::Context& ctx, const UnitOfWork& work) const {
  auto lease = db_->Acquire();
  if (!lease) return Fail(lease.error());
  std::shared_ptr<Transaction> tx;
  try {
    tx = std::make_shared<Transaction>(std::move(*lease));
  } catch (const std::exception& e) {
    return Fail(ToError(e));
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
  try {
    tx->Commit();
  } catch (const std::exception& e) {
    return Fail(ToError(e));
  }
  return Ok();
}

}  // namespace pos::db
