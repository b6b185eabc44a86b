/*
 * Stores payment methods and answers filtered lists, counts and name checks. List and Count build
 * their WHERE clause with the same function, so a total always matches the rows being paged, and
 * ExistsByName builds its own query and turns a count into a yes or no. The other reads and the
 * deletion use fixed statements with bound parameters. Each query runs in a lambda given to
 * db::Run, or to db::RunSnapshot for the paged list.
 */
#include "internal/repository/payment_method_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::PaymentMethod;

namespace {

// Gives the queries below their table name and column mapping from one source.
const db::Table<PaymentMethod>& T() { return PaymentMethod::Table(); }

// The conditions of a list and its count; List adds the stable order.
db::ListQuery Conditions(const PaymentMethodFilter& f) {
  db::ListQuery q(T().name);
  // Added unconditionally, so a filter left at its defaults still restricts the list to one
  // organization id and never spans all of them.
  q.Equal("organization_id", db::ToParam(f.organization_id));
  if (f.type) q.Equal("type", db::ToParam(*f.type));
  // Tests whether the optional is set, not the flag inside it: a filter of false adds is_active =
  // false, and only an absent one lists both kinds.
  if (f.is_active) q.Equal("is_active", db::ToParam(*f.is_active));
  // An empty text means no search. Otherwise one term is looked for in both columns.
  if (!f.search.empty()) q.Search({"name", "processor"}, f.search);
  return q;
}

}  // namespace

std::shared_ptr<PaymentMethodRepositoryImpl> NewPaymentMethodRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<PaymentMethodRepositoryImpl>(std::move(db));
}

Status PaymentMethodRepositoryImpl::Create(const Context& ctx, PaymentMethod& method) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), method); });
}

constexpr std::string_view kPaymentMethodByID = "SELECT * FROM payment_methods WHERE id = $1 ORDER BY id LIMIT 1";
Result<PaymentMethod> PaymentMethodRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kPaymentMethodByID, db::P(id)), T());
  });
}

constexpr std::string_view kPaymentMethodsByOrganization = "SELECT * FROM payment_methods WHERE organization_id = $1";
Result<std::vector<PaymentMethod>> PaymentMethodRepositoryImpl::GetByOrganizationID(const Context& ctx,
                                                                                    const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<PaymentMethod>> {
    return db::ReadRows(db::Exec(tx, kPaymentMethodsByOrganization, db::P(org_id)), T());
  });
}

constexpr std::string_view kActivePaymentMethodsByOrganization =
    "SELECT * FROM payment_methods WHERE organization_id = $1 AND is_active = $2";
Result<std::vector<PaymentMethod>> PaymentMethodRepositoryImpl::GetActiveByOrganizationID(const Context& ctx,
                                                                                          const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<PaymentMethod>> {
    // The true is bound as $2, in the order of the placeholders.
    return db::ReadRows(db::Exec(tx, kActivePaymentMethodsByOrganization, db::P(org_id, true)), T());
  });
}

Result<db::Page<PaymentMethod>> PaymentMethodRepositoryImpl::List(const Context& ctx, const PaymentMethodFilter& filter,
                                                                  std::int64_t limit, std::int64_t offset) const {
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // The order has to be fixed before cutting pages, or rows could repeat or go missing between
    // them. Limit 20 with offset 40 gives rows 41 to 60.
    return db::ListPage(tx, T(), Conditions(filter).StableOrder().Page(limit, offset));
  });
}

Result<std::int64_t> PaymentMethodRepositoryImpl::Count(const Context& ctx, const PaymentMethodFilter& filter) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountRows(tx, Conditions(filter)); });
}

Result<bool> PaymentMethodRepositoryImpl::ExistsByName(const Context& ctx, const UUID& org_id,
                                                       const std::string& name,
                                                       const std::optional<UUID>& exclude_id) const {
  db::ListQuery q(T().name);
  q.Equal("organization_id", db::ToParam(org_id)).Equal("name", db::ToParam(name));
  // Leaves out the method being edited, so it doesn't clash with itself. If "Cash" is stored once
  // under id A, the check for "Cash" gives true without an exclusion and false when A is excluded.
  if (exclude_id) q.Compare("id", "!=", db::ToParam(*exclude_id));
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    auto n = db::CountRows(tx, q);
    // A failed count is reported as an error, so callers can't mistake it for a free name.
    if (!n) return Fail(n.error());
    return *n > 0;
  });
}

Status PaymentMethodRepositoryImpl::Update(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

constexpr std::string_view kPaymentMethodDelete = "DELETE FROM payment_methods WHERE id = $1";
Status PaymentMethodRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The result is ignored, so an id without a row also returns Ok.
    db::Exec(tx, kPaymentMethodDelete, db::P(id));
    return Ok();
  });
}

}  // namespace pos::repository
