/*
 * Runs each organization statement as a lambda handed to db::Run, or to db::RunSnapshot for the
 * paged list; the lambda receives the transaction it has to work in. Fixed statements are
 * constants with the id, email or plan bound as $1, while inserts, saves, counts, pages and
 * partial updates are built by the db helpers from the entity's table. The same table turns result
 * rows back into entities. The lambdas capture arguments by reference, so they rely on being run
 * before the method returns.
 */
#include "internal/repository/organization_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::Organization;
using entities::Outlet;

namespace {
// The one place that picks the column mapping, so the reads and writes of organizations below
// agree on it.
const db::Table<Organization>& T() { return Organization::Table(); }
}  // namespace

std::shared_ptr<OrganizationRepositoryImpl> NewOrganizationRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<OrganizationRepositoryImpl>(std::move(db));
}

Result<std::int64_t> OrganizationRepositoryImpl::Count(const Context& ctx, const db::Filters& filters) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountWhere(tx, T(), filters); });
}

Status OrganizationRepositoryImpl::Create(const Context& ctx, Organization& org) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), org); });
}

constexpr std::string_view kOrganizationDelete = "DELETE FROM organizations WHERE id = $1";
Status OrganizationRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The result of the statement is dropped, so an id that matches no row ends in Ok just like a
    // real deletion.
    db::Exec(tx, kOrganizationDelete, db::P(id));
    return Ok();
  });
}

// If several rows share an email, ORDER BY id makes the choice repeatable: the lowest id wins.
constexpr std::string_view kOrganizationByEmail = "SELECT * FROM organizations WHERE email = $1 ORDER BY id LIMIT 1";
Result<Organization> OrganizationRepositoryImpl::GetByEmail(const Context& ctx, std::string_view email) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kOrganizationByEmail, db::P(email)), T());
  });
}

// Shared by GetByID and GetWithOutlets, so both find the same row for an id.
constexpr std::string_view kOrganizationByID = "SELECT * FROM organizations WHERE id = $1 ORDER BY id LIMIT 1";
Result<Organization> OrganizationRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kOrganizationByID, db::P(id)), T());
  });
}

// Has no ORDER BY, so callers can't count on the order of the vector.
constexpr std::string_view kOrganizationsByPlan = "SELECT * FROM organizations WHERE plan_type = $1";
Result<std::vector<Organization>> OrganizationRepositoryImpl::GetByPlanType(const Context& ctx,
                                                                            std::string_view plan) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<Organization>> {
    return db::ReadRows(db::Exec(tx, kOrganizationsByPlan, db::P(plan)), T());
  });
}

constexpr std::string_view kOutletsOfOrganization = "SELECT * FROM outlets WHERE organization_id = $1";
Result<Organization> OrganizationRepositoryImpl::GetWithOutlets(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<Organization> {
    auto org = db::First(db::Exec(tx, kOrganizationByID, db::P(id)), T());
    // Without an organization the result is passed on as it came and the outlets are not queried.
    if (!org) return org;
    // Runs on the same transaction as the lookup above. An organization without outlets is still
    // returned, with an empty list.
    org->Outlets = db::ReadRows(db::Exec(tx, kOutletsOfOrganization, db::P(id)), Outlet::Table());
    return org;
  });
}

Result<db::Page<Organization>> OrganizationRepositoryImpl::List(const Context& ctx, const db::Filters& filters,
                                                                std::int64_t limit, std::int64_t offset) const {
  return db::RunSnapshot(ctx, *db_,
                         [&](pqxx::transaction_base& tx) { return db::FilteredPage(tx, T(), filters, limit, offset); });
}

Status OrganizationRepositoryImpl::Update(const Context& ctx, Organization& org) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), org); });
}

Status OrganizationRepositoryImpl::UpdatePlanType(const Context& ctx, const UUID& id, std::string_view plan) const {
  // A partial update with one entry: the plan is the only value named, so other fields changed
  // meanwhile by someone else are not overwritten, as a full Update would do.
  return UpdateColumns(ctx, id, {{"plan_type", db::ToParam(plan)}});
}

Status OrganizationRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

}  // namespace pos::repository
