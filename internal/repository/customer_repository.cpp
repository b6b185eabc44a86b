/*
 * Stores customers and keeps track of which one is an organization's default. Most methods wrap
 * one statement in db::Run, with the organization as part of the condition where the caller
 * supplies it. Changing the default takes two updates that must succeed together, so SetAsDefault
 * runs them through db::RunAtomic under a lock and repeats the whole transaction on a unique
 * violation. CreateDefaultCustomer goes through Create and does not take that lock.
 */
#include "internal/repository/customer_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/lock.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::Customer;

namespace {

const db::Table<Customer>& T() { return Customer::Table(); }

// Pairs the sort names a caller may use with real columns, so that the caller's text is not used
// as a column name. The last argument is the order for names outside the list. The static is built
// once, on the first call, and the reference stays valid after that.
const db::SortWhitelist& CustomerSort() {
  static const db::SortWhitelist w{
      {{"name", "name"}, {"email", "email"}, {"created_at", "created_at"}, {"updated_at", "updated_at"}},
      "created_at DESC"};
  return w;
}

// Concurrent switches of one organization's default meet at the one-default
// index; the loser's transaction is rolled back and tried again.
constexpr int kDefaultSwitchAttempts = 5;

}  // namespace

std::shared_ptr<CustomerRepositoryImpl> NewCustomerRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<CustomerRepositoryImpl>(std::move(db));
}

Status CustomerRepositoryImpl::Create(const Context& ctx, Customer& customer) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), customer); });
}

constexpr std::string_view kCustomerByID = "SELECT * FROM customers WHERE id = $1 ORDER BY id LIMIT 1";
Result<Customer> CustomerRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kCustomerByID, db::P(id)), T()); });
}

constexpr std::string_view kCustomerByIDAndOrganization =
    "SELECT * FROM customers WHERE id = $1 AND organization_id = $2 ORDER BY id LIMIT 1";
Result<Customer> CustomerRepositoryImpl::GetByIDAndOrganization(const Context& ctx, const UUID& id,
                                                                const UUID& organization_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kCustomerByIDAndOrganization, db::P(id, organization_id)), T());
  });
}

constexpr std::string_view kCustomerByEmail =
    "SELECT * FROM customers WHERE email = $1 AND organization_id = $2 ORDER BY id LIMIT 1";
Result<Customer> CustomerRepositoryImpl::GetByEmail(const Context& ctx, const std::string& email,
                                                    const UUID& organization_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kCustomerByEmail, db::P(email, organization_id)), T());
  });
}

constexpr std::string_view kDefaultCustomer =
    "SELECT * FROM customers WHERE organization_id = $1 AND is_default = $2 ORDER BY id LIMIT 1";
Result<Customer> CustomerRepositoryImpl::GetDefaultCustomer(const Context& ctx, const UUID& organization_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // At most one row should carry the flag, as the one-default index demands; an organization
    // without a default matches nothing.
    return db::First(db::Exec(tx, kDefaultCustomer, db::P(organization_id, true)), T());
  });
}

Result<db::Page<Customer>> CustomerRepositoryImpl::List(const Context& ctx, const CustomerListFilter& f) const {
  db::ListQuery q(T().name);
  // The organization condition is added unconditionally, while those below depend on the filter,
  // so a list never spans organizations.
  q.Equal("organization_id", db::ToParam(f.organization_id));
  if (!f.search.empty()) q.Search({"name", "email", "phone"}, f.search);
  // The test asks whether the optional is set, not whether it is true: false lists inactive
  // customers, and an unset value adds no condition.
  if (f.is_active) q.Equal("is_active", db::ToParam(*f.is_active));
  if (f.is_default) q.Equal("is_default", db::ToParam(*f.is_default));
  q.Sort(CustomerSort(), f.sort_by, f.sort_order).Page(f.limit, f.offset);
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::ListPage(tx, T(), q); });
}

Status CustomerRepositoryImpl::Update(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

constexpr std::string_view kCustomerDelete = "DELETE FROM customers WHERE id = $1";
Status CustomerRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The affected count is ignored, so deleting an unknown id returns Ok.
    db::Exec(tx, kCustomerDelete, db::P(id));
    return Ok();
  });
}

// Switches of one organization queue on a transaction-scoped lock, so each
// clear sees the default the previous switch committed; the partial unique
// index stays the last guard. The earlier default is cleared first: the index
// is checked row by row, so setting the new one first would collide with it.
constexpr std::string_view kClearDefault =
    "UPDATE customers SET is_default = false, updated_at = $3 "
    "WHERE organization_id = $1 AND is_default = true AND id <> $2";
// Matching on the organization as well keeps a customer of another organization from being
// flagged.
constexpr std::string_view kSetDefault =
    "UPDATE customers SET is_default = true, updated_at = $3 WHERE id = $2 AND organization_id = $1";
Status CustomerRepositoryImpl::SetAsDefault(const Context& ctx, const UUID& customer_id,
                                            const UUID& organization_id) const {
  Status st;
  // Each pass is a complete new transaction: lock, clear, set. With A as default and B requested,
  // the clear turns A off and the set turns B on. If B already is the default, the clear skips it
  // and the set only renews updated_at.
  for (int attempt = 0; attempt < kDefaultSwitchAttempts; ++attempt) {
    st = db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
      // Has to precede the clear, which would otherwise run before an earlier switch had finished.
      // The key includes the organization, so code that wants to join this queue must build the
      // same key.
      db::LockValues(tx, {db::ValueKey("customers.default", {util::ToString(organization_id)})});
      // Both statements number their parameters alike ($1 organization, $2 customer, $3 time), so
      // one set serves both and the two rows get the same updated_at.
      const auto params = db::P(organization_id, customer_id, Now());
      db::Exec(tx, kClearDefault, params);
      // No row means the customer is absent or belongs elsewhere. Returning a failure, not Ok,
      // also undoes the clear above, so the organization keeps its earlier default.
      if (db::Exec(tx, kSetDefault, params).affected_rows() == 0) return Fail(ErrRecordNotFound());
      return Ok();
    });
    // Only a unique violation is worth another try; success and other errors return at once.
    if (st || !st.error().is(ErrorKind::UniqueViolation)) return st;
  }
  // Reached after five unique violations in a row; the caller gets the last one.
  return st;
}

// Does not clear an earlier default. If the organization already has one, the one-default index
// refuses the insert and that error is returned; use SetAsDefault to move the flag.
Result<Customer> CustomerRepositoryImpl::CreateDefaultCustomer(const Context& ctx, const UUID& organization_id) const {
  Customer c;
  c.OrganizationID = organization_id;
  c.Name = std::string(entities::kDefaultCustomerName);
  c.IsDefault = true;
  c.IsActive = true;
  if (auto st = Create(ctx, c); !st) return Fail(st.error());
  return c;
}

}  // namespace pos::repository
