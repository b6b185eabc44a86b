/*
 * Stores and changes restaurant tables in PostgreSQL. A method hands db::Run a lambda (List uses
 * db::RunSnapshot), the lambda runs its SQL on the transaction it is given, and rows turn into
 * Table values through the column description T(). The object itself holds just the shared pool,
 * so occupancy lives in the row: occupying writes status, order_id and start_time in one UPDATE,
 * and releasing resets them in one. Both moves exist as an unconditional form and as a conditional
 * form that reports through a bool whether a row changed.
 */
#include "internal/repository/table_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"
#include "internal/util/paging.hpp"

namespace pos::repository {

using entities::Table;

namespace {
const db::Table<Table>& T() { return Table::Columns(); }
}  // namespace

std::shared_ptr<TableRepository> NewTableRepository(std::shared_ptr<db::Pool> db) {
  return std::make_shared<TableRepository>(std::move(db));
}

// Shared path of the list queries that return a plain vector. The SQL must select all columns of
// tables, as T() is what reads the rows, and params must stand in the order of the $n
// placeholders.
Result<std::vector<Table>> TableRepository::rows(const Context& ctx, std::string_view sql,
                                                 const db::Params& params) const {
  // sql and params are captured by reference, so the lambda must not outlive this call.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<Table>> {
    return db::ReadRows(db::Exec(tx, sql, params), T());
  });
}

Status TableRepository::Create(const Context& ctx, Table& table) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), table); });
}

// Matches on id alone, whatever the organization, status or is_active of the row. A caller that
// serves one organization has to compare organization_id on the result.
constexpr std::string_view kTableByID = "SELECT * FROM tables WHERE id = $1 ORDER BY id LIMIT 1";
Result<Table> TableRepository::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kTableByID, db::P(id)), T()); });
}

// Should several tables carry the same order_id, ORDER BY id makes the lowest id win, so repeated
// lookups give the same table.
constexpr std::string_view kTableByOrderID = "SELECT * FROM tables WHERE order_id = $1 ORDER BY id LIMIT 1";
Result<Table> TableRepository::GetByOrderID(const Context& ctx, const UUID& order_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kTableByOrderID, db::P(order_id)), T());
  });
}

// payment_amount is not in the SET list: the amount of the previous release stays in the row until
// the next release overwrites it.
constexpr std::string_view kOccupy =
    "UPDATE tables SET status = 'occupied', order_id = $2, start_time = $3, updated_at = $4 WHERE id = $1";
Status TableRepository::OccupyTable(const Context& ctx, const UUID& id, const UUID& order_id,
                                    const std::optional<Time>& start_time) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The number of changed rows is not looked at, so an id without a table also ends in Ok.
    db::Exec(tx, kOccupy, db::P(id, order_id, start_time, Now()));
    return Ok();
  });
}

// The amount replaces the stored one and is not added to it: releasing with 20 and later with 35
// leaves 35.
constexpr std::string_view kRelease =
    "UPDATE tables SET status = 'available', order_id = NULL, start_time = NULL, payment_amount = $2, "
    "updated_at = $3 WHERE id = $1";
Status TableRepository::ReleaseTable(const Context& ctx, const UUID& id, double payment_amount) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kRelease, db::P(id, payment_amount, Now()));
    return Ok();
  });
}

// The status test and the change are one statement, so of two concurrent
// occupations of one table only one finds it free.
constexpr std::string_view kOccupyIfFree =
    "UPDATE tables SET status = 'occupied', order_id = $3, start_time = $4, updated_at = $5 "
    "WHERE id = $1 AND organization_id = $2 AND status IN ('available', 'cleaning')";
// True means that the UPDATE changed a row. A table in 'cleaning' gives one row and true; a second
// call then meets 'occupied', changes no row and gives false. False also covers an unknown id and
// a table of another organization, which the caller cannot tell apart from a taken table.
Result<bool> TableRepository::OccupyIfFree(const Context& ctx, const UUID& id, const UUID& organization_id,
                                           const UUID& order_id, const std::optional<Time>& start_time) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exec(tx, kOccupyIfFree, db::P(id, organization_id, order_id, start_time, Now())).affected_rows() > 0;
  });
}

// The order is not part of the condition, so this releases the table whichever order holds it. A
// repeated release finds 'available', returns false and leaves the amount written by the first
// one.
constexpr std::string_view kReleaseIfOccupied =
    "UPDATE tables SET status = 'available', order_id = NULL, start_time = NULL, payment_amount = $3, "
    "updated_at = $4 WHERE id = $1 AND organization_id = $2 AND status = 'occupied'";
Result<bool> TableRepository::ReleaseIfOccupied(const Context& ctx, const UUID& id, const UUID& organization_id,
                                                double payment_amount) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exec(tx, kReleaseIfOccupied, db::P(id, organization_id, payment_amount, Now())).affected_rows() > 0;
  });
}

// The keys of sets are column names, so they must come from code that knows the columns of tables.
Status TableRepository::Update(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

// Removes the row itself, unlike the units, which are only marked. A missing id is Ok here too.
constexpr std::string_view kTableDelete = "DELETE FROM tables WHERE id = $1";
Status TableRepository::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kTableDelete, db::P(id));
    return Ok();
  });
}

// Conditions add up, so a row must meet all that are set. is_active has three cases: absent lists
// both kinds, true the active tables, false the inactive ones.
Result<db::Page<Table>> TableRepository::List(const Context& ctx, const TableListFilter& f) const {
  db::ListQuery q(T().name);
  if (f.organization_id) q.Equal("organization_id", db::ToParam(*f.organization_id));
  if (f.outlet_id) q.Equal("outlet_id", db::ToParam(*f.outlet_id));
  if (f.status) q.Equal("status", db::ToParam(*f.status));
  if (f.is_active) q.Equal("is_active", db::ToParam(*f.is_active));
  if (!f.search.empty()) q.Search({"table_name"}, f.search);
  q.OrderBy("table_name").Page(f.limit, util::PageOffset(f.page, f.limit));
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::ListPage(tx, T(), q); });
}

// Both leading parameters are UUIDs, so swapping outlet and organization would still compile but
// compare each with the wrong column.
constexpr std::string_view kTablesOfOutletInStatus =
    "SELECT * FROM tables WHERE outlet_id = $1 AND organization_id = $2 AND status = $3 AND is_active = $4 "
    "ORDER BY table_name";
Result<std::vector<Table>> TableRepository::GetAvailableTables(const Context& ctx, const UUID& outlet_id,
                                                               const UUID& organization_id) const {
  // Compares with one status, while OccupyIfFree accepts two, so a table that could be occupied
  // need not appear in this list.
  return rows(ctx, kTablesOfOutletInStatus, db::P(outlet_id, organization_id, entities::kTableAvailable, true));
}

Result<std::vector<Table>> TableRepository::GetOccupiedTables(const Context& ctx, const UUID& outlet_id,
                                                              const UUID& organization_id) const {
  return rows(ctx, kTablesOfOutletInStatus, db::P(outlet_id, organization_id, entities::kTableOccupied, true));
}

// No condition on status or is_active, so inactive tables are returned as well.
constexpr std::string_view kTablesByOutlet = "SELECT * FROM tables WHERE outlet_id = $1 ORDER BY table_name";
Result<std::vector<Table>> TableRepository::GetByOutletID(const Context& ctx, const UUID& outlet_id) const {
  return rows(ctx, kTablesByOutlet, db::P(outlet_id));
}

constexpr std::string_view kTablesByOrganization =
    "SELECT * FROM tables WHERE organization_id = $1 ORDER BY table_name";
Result<std::vector<Table>> TableRepository::GetByOrganizationID(const Context& ctx,
                                                                const UUID& organization_id) const {
  return rows(ctx, kTablesByOrganization, db::P(organization_id));
}

}  // namespace pos::repository
