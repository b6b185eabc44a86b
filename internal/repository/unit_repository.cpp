/*
 * Stores units in PostgreSQL, with each read, update and delete bound to one organization and to
 * rows whose deleted_at is NULL. Deleting only stamps deleted_at, so the row stays in the table
 * but drops out of the other queries. Update and Delete go through db::ExecChanging rather than
 * db::Exec, because a statement that matches no live unit has to come back as an error.
 */
#include "internal/repository/unit_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"
#include "internal/util/paging.hpp"

namespace pos::repository {

using entities::Unit;

namespace {
const db::Table<Unit>& T() { return Unit::Table(); }
}  // namespace

std::shared_ptr<UnitRepositoryImpl> NewUnitRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<UnitRepositoryImpl>(std::move(db));
}

Status UnitRepositoryImpl::Create(const Context& ctx, Unit& unit) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), unit); });
}

// A unit of another organization gives the same result as an unknown id, so the caller does not
// learn that it exists.
constexpr std::string_view kUnitByID =
    "SELECT * FROM units WHERE id = $1 AND organization_id = $2 AND deleted_at IS NULL ORDER BY id LIMIT 1";
Result<Unit> UnitRepositoryImpl::GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kUnitByID, db::P(id, org_id)), T());
  });
}

Result<db::Page<Unit>> UnitRepositoryImpl::GetAll(const Context& ctx, const UUID& org_id,
                                                  const std::optional<UUID>& outlet_id, std::int64_t page,
                                                  std::int64_t limit, const std::string& search) const {
  db::ListQuery q(T().name);
  // These two conditions are unconditional; outlet and search below only narrow the list further.
  q.Equal("organization_id", db::ToParam(org_id)).Condition("deleted_at IS NULL");
  if (outlet_id) q.Equal("outlet_id", db::ToParam(*outlet_id));
  if (!search.empty()) q.Search({"name", "abbreviation"}, search);
  q.OrderBy("created_at DESC").Page(limit, util::PageOffset(page, limit));
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::ListPage(tx, T(), q); });
}

// organization_id, created_at and deleted_at are not the update's to change.
constexpr std::string_view kUnitUpdate =
    "UPDATE units SET outlet_id = $1, name = $2, abbreviation = $3, is_active = $4, updated_at = $5 "
    "WHERE id = $6 AND organization_id = $7 AND deleted_at IS NULL";
Status UnitRepositoryImpl::Update(const Context& ctx, Unit& unit) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // The values follow $1 to $7: five new values, then ID and OrganizationID for the WHERE
    // clause. updated_at is taken from the entity, not from the clock, so the caller must set
    // UpdatedAt first.
    return db::ExecChanging(tx, kUnitUpdate,
                            db::P(unit.OutletID, unit.Name, unit.Abbreviation, unit.IsActive, unit.UpdatedAt, unit.ID,
                                  unit.OrganizationID));
  });
}

// The test on deleted_at keeps the first deletion time: a second delete matches no row. updated_at
// is left as it was.
constexpr std::string_view kUnitDelete =
    "UPDATE units SET deleted_at = $1 WHERE id = $2 AND organization_id = $3 AND deleted_at IS NULL";
Status UnitRepositoryImpl::Delete(const Context& ctx, const UUID& id, const UUID& org_id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::ExecChanging(tx, kUnitDelete, db::P(Now(), id, org_id)); });
}

}  // namespace pos::repository
