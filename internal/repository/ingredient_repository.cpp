/*
 * Stores ingredients, with each read, update and delete confined to one organization by its
 * condition. The reads work in two steps inside one transaction: first the ingredient rows, then
 * LoadUnits, which attaches the unit each row refers to. Stock can be changed in two ways, as an
 * absolute value through Update or as a difference through UpdateStock.
 */
#include "internal/repository/ingredient_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/relation.hpp"
#include "internal/db/transaction.hpp"
#include "internal/util/paging.hpp"

namespace pos::repository {

using entities::Ingredient;

namespace {

const db::Table<Ingredient>& T() { return Ingredient::Table(); }

// Units by id alone: an ingredient still shows a unit that was deleted.
constexpr std::string_view kUnitsByIDs = "SELECT * FROM units WHERE id = ANY($1::uuid[])";
// Fills Unit in place for the given rows. The ids go to the database as one array, so a page of 20
// ingredients does not need a unit query per row. The first lambda names the id to look up, the
// second stores the unit found.
void LoadUnits(pqxx::transaction_base& tx, std::vector<Ingredient>& rows) {
  db::LoadRelation(
      tx, rows, kUnitsByIDs, entities::Unit::Table(), [](const Ingredient& r) { return std::optional<UUID>(r.UnitID); },
      [](Ingredient& r, const entities::Unit& u) { r.Unit = u; });
}

}  // namespace

std::shared_ptr<IngredientRepositoryImpl> NewIngredientRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<IngredientRepositoryImpl>(std::move(db));
}

Status IngredientRepositoryImpl::Create(const Context& ctx, Ingredient& ingredient) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), ingredient); });
}

constexpr std::string_view kIngredientByID =
    "SELECT * FROM ingredients WHERE id = $1 AND organization_id = $2 ORDER BY id LIMIT 1";
Result<Ingredient> IngredientRepositoryImpl::GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<Ingredient> {
    // Read as a vector, although at most one row can come back, because LoadUnits works on
    // vectors.
    auto rows = db::ReadRows(db::Exec(tx, kIngredientByID, db::P(id, org_id)), T());
    // An ingredient of another organization looks the same as a missing one. This check also
    // guards rows.front() below.
    if (rows.empty()) return Fail(ErrRecordNotFound());
    LoadUnits(tx, rows);
    return std::move(rows.front());
  });
}

Result<db::Page<Ingredient>> IngredientRepositoryImpl::GetAll(const Context& ctx, const UUID& org_id,
                                                              const std::optional<UUID>& outlet_id,
                                                              std::int64_t page, std::int64_t limit,
                                                              const std::string& search,
                                                              std::optional<bool> semi_finished) const {
  db::ListQuery q(T().name);
  q.Equal("organization_id", db::ToParam(org_id));
  // Without an outlet the list covers the whole organization.
  if (outlet_id) q.Equal("outlet_id", db::ToParam(*outlet_id));
  if (!search.empty()) q.Search({"name"}, search);
  // Tests whether a value was given: false lists only ingredients that are not semi-finished,
  // while nullopt lists both kinds.
  if (semi_finished) q.Equal("is_semi_finished", db::ToParam(*semi_finished));
  // Callers give a page number, but the query needs a row offset, so it is converted here.
  q.OrderBy("created_at DESC").Page(limit, util::PageOffset(page, limit));
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<db::Page<Ingredient>> {
    auto page_rows = db::ListPage(tx, T(), q);
    // A failed page has no rows to work on, so it must return before LoadUnits.
    if (!page_rows) return page_rows;
    LoadUnits(tx, page_rows->rows);
    return page_rows;
  });
}

// organization_id and created_at are not the update's to change.
constexpr std::string_view kIngredientUpdate =
    "UPDATE ingredients SET outlet_id = $1, name = $2, unit_id = $3, cost = $4, stock = $5, is_semi_finished = $6, "
    "is_active = $7, metadata = $8, updated_at = $9 WHERE id = $10 AND organization_id = $11";
Status IngredientRepositoryImpl::Update(const Context& ctx, Ingredient& i) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // The arguments must follow $1 to $11 in order; a new column shifts the numbers after it,
    // including the two in the WHERE. Stock replaces the stored amount, and updated_at is taken
    // from the record, so the caller sets it beforehand.
    return db::ExecChanging(tx, kIngredientUpdate,
                            db::P(i.OutletID, i.Name, i.UnitID, i.Cost, i.Stock, i.IsSemiFinished, i.IsActive,
                                  i.Metadata, i.UpdatedAt, i.ID, i.OrganizationID));
  });
}

constexpr std::string_view kIngredientAddStock =
    "UPDATE ingredients SET stock = stock + $1, updated_at = $2 WHERE id = $3 AND organization_id = $4";
// The database does the addition on the current row, so concurrent changes add up instead of
// overwriting each other. From a stock of 10, amounts of -3 and 5 end at 12 in either order.
Status IngredientRepositoryImpl::UpdateStock(const Context& ctx, const UUID& id, double amount,
                                             const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::ExecChanging(tx, kIngredientAddStock, db::P(amount, Now(), id, org_id));
  });
}

// The organization is part of the condition, so an id alone can't delete another organization's
// ingredient.
constexpr std::string_view kIngredientDelete = "DELETE FROM ingredients WHERE id = $1 AND organization_id = $2";
Status IngredientRepositoryImpl::Delete(const Context& ctx, const UUID& id, const UUID& org_id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::ExecChanging(tx, kIngredientDelete, db::P(id, org_id)); });
}

}  // namespace pos::repository
