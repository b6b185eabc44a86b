/*
 * Runs each outlet statement as a lambda given to db::Run, or to db::RunSnapshot for paged lists,
 * and maps rows through the outlet's table. Two methods are thin fronts: the paged lookup by
 * organization calls List with one filter, and the active switch calls UpdateColumns with one
 * column. A change to List or UpdateColumns therefore reaches them too. GetWithOrders also reads
 * the orders table, inside the same transaction as the outlet.
 */
#include "internal/repository/outlet_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::Outlet;

namespace {
// Chooses the column mapping once for the outlet reads and writes below.
const db::Table<Outlet>& T() { return Outlet::Table(); }
}  // namespace

std::shared_ptr<OutletRepositoryImpl> NewOutletRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<OutletRepositoryImpl>(std::move(db));
}

Result<std::int64_t> OutletRepositoryImpl::Count(const Context& ctx, const db::Filters& filters) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountWhere(tx, T(), filters); });
}

Status OutletRepositoryImpl::Create(const Context& ctx, Outlet& outlet) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), outlet); });
}

constexpr std::string_view kOutletDelete = "DELETE FROM outlets WHERE id = $1";
Status OutletRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The number of deleted rows isn't looked at, so deleting an unknown id also returns Ok.
    db::Exec(tx, kOutletDelete, db::P(id));
    return Ok();
  });
}

// Used by GetByID and by the first step of GetWithOrders.
constexpr std::string_view kOutletByID = "SELECT * FROM outlets WHERE id = $1 ORDER BY id LIMIT 1";
Result<Outlet> OutletRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kOutletByID, db::P(id)), T()); });
}

constexpr std::string_view kOrdersOfOutlet = "SELECT * FROM orders WHERE outlet_id = $1";
Result<Outlet> OutletRepositoryImpl::GetWithOrders(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<Outlet> {
    auto outlet = db::First(db::Exec(tx, kOutletByID, db::P(id)), T());
    // Stops before the orders query and hands the failed lookup back unchanged.
    if (!outlet) return outlet;
    // Mapped with the order's own table, not T(), because these rows have the columns of orders.
    // The query has neither a limit nor an ordering, so the cost grows with the outlet's order
    // count.
    outlet->Orders = db::ReadRows(db::Exec(tx, kOrdersOfOutlet, db::P(id)), entities::Order::Table());
    return outlet;
  });
}

// Returns all outlets of the organization, active or not, in no promised order.
constexpr std::string_view kOutletsByOrganization = "SELECT * FROM outlets WHERE organization_id = $1";
Result<std::vector<Outlet>> OutletRepositoryImpl::GetByOrganizationID(const Context& ctx, const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<Outlet>> {
    return db::ReadRows(db::Exec(tx, kOutletsByOrganization, db::P(org_id)), T());
  });
}

Result<db::Page<Outlet>> OutletRepositoryImpl::GetByOrganizationIDWithPagination(const Context& ctx, const UUID& org_id,
                                                                                 std::int64_t limit,
                                                                                 std::int64_t offset) const {
  // The organization becomes an ordinary filter. With limit 10 and offset 20, for instance, List
  // is asked for the ten rows after the first twenty of that organization.
  return List(ctx, {{"organization_id", db::ToParam(org_id)}}, limit, offset);
}

Result<db::Page<Outlet>> OutletRepositoryImpl::List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                    std::int64_t offset) const {
  return db::RunSnapshot(ctx, *db_,
                         [&](pqxx::transaction_base& tx) { return db::FilteredPage(tx, T(), filters, limit, offset); });
}

Status OutletRepositoryImpl::Update(const Context& ctx, Outlet& outlet) const {
  // Saves the whole record, so fields that are stale in the caller's copy replace newer stored
  // values; UpdateColumns avoids that.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), outlet); });
}

Status OutletRepositoryImpl::UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const {
  // Names is_active alone, so switching an outlet on or off leaves its other details as stored.
  return UpdateColumns(ctx, id, {{"is_active", db::ToParam(active)}});
}

Status OutletRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

}  // namespace pos::repository
