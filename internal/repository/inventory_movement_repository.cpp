/*
 * Appends stock ledger rows to PostgreSQL and reads them back together with the records they point
 * to. Reads first turn the result into a vector of movements, then hand that vector to
 * LoadRelations, which fills in the wanted relations in place. List and Count take their
 * conditions from the same FilterQuery, so a total and the pages under it follow the same rules.
 * Statements run in a scope opened on the shared pool, except in CreateWithTransaction, which
 * joins the transaction its caller holds.
 */
#include "internal/repository/inventory_movement_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/relation.hpp"

namespace pos::repository {

using entities::InventoryMovement;

namespace {

const db::Table<InventoryMovement>& T() { return InventoryMovement::Table(); }

// One bit per relation, so that a caller can combine them and pay only for what it needs: kProduct
// | kPayment | kUser is 4 + 8 + 16 = 28, which makes LoadRelations skip the organization and the
// outlet.
enum Relation : unsigned {
  kOrganization = 1u << 0,
  kOutlet = 1u << 1,
  kProduct = 1u << 2,
  kPayment = 1u << 3,
  kUser = 1u << 4,
};

// The ids travel as one array parameter, so a single statement serves a whole page of movements
// instead of one lookup per row.
constexpr std::string_view kOrganizationsByIDs = "SELECT * FROM organizations WHERE id = ANY($1::uuid[])";
constexpr std::string_view kOutletsByIDs = "SELECT * FROM outlets WHERE id = ANY($1::uuid[])";
constexpr std::string_view kProductsByIDs = "SELECT * FROM products WHERE id = ANY($1::uuid[])";
constexpr std::string_view kCategoriesByIDs = "SELECT * FROM categories WHERE id = ANY($1::uuid[])";
constexpr std::string_view kPaymentsByIDs = "SELECT * FROM payments WHERE id = ANY($1::uuid[])";
constexpr std::string_view kUsersByIDs = "SELECT * FROM users WHERE id = ANY($1::uuid[])";

// Each LoadRelation call gets a function that names the id to fetch for a movement and one that
// stores the record found. A key of nullopt marks a movement that has no such relation.
void LoadRelations(pqxx::transaction_base& tx, std::vector<InventoryMovement>& ms, unsigned which) {
  using M = InventoryMovement;
  if (which & kOrganization) {
    db::LoadRelation(
        tx, ms, kOrganizationsByIDs, entities::Organization::Table(),
        [](const M& m) { return std::optional<UUID>(m.OrganizationID); },
        [](M& m, const entities::Organization& o) { m.Organization = o; });
  }
  if (which & kOutlet) {
    db::LoadRelation(
        tx, ms, kOutletsByIDs, entities::Outlet::Table(), [](const M& m) { return std::optional<UUID>(m.OutletID); },
        [](M& m, const entities::Outlet& o) { m.Outlet = o; });
  }
  if (which & kProduct) {
    // Product ids only: an ingredient movement has no product.
    db::LoadRelation(
        tx, ms, kProductsByIDs, entities::Product::Table(),
        [](const M& m) {
          return m.ItemType == entities::kItemTypeProduct ? std::optional<UUID>(m.ItemID) : std::nullopt;
        },
        [](M& m, const entities::Product& p) { m.Product = p; });
    // Has to follow the product step, because the key is read from the m.Product that step fills
    // in. Movements without a product yield nullopt, and the storing function relies on that,
    // since it dereferences m.Product.
    db::LoadRelation(
        tx, ms, kCategoriesByIDs, entities::Category::Table(),
        [](const M& m) { return m.Product ? std::optional<UUID>(m.Product->CategoryID) : std::nullopt; },
        [](M& m, const entities::Category& c) { m.Product->Category = c; });
  }
  if (which & kPayment) {
    // PaymentID is itself optional, so it serves as the key unchanged and a movement made without
    // a payment is passed over.
    db::LoadRelation(
        tx, ms, kPaymentsByIDs, entities::Payment::Table(), [](const M& m) { return m.PaymentID; },
        [](M& m, const entities::Payment& p) { m.Payment = p; });
  }
  if (which & kUser) {
    db::LoadRelation(
        tx, ms, kUsersByIDs, entities::User::Table(), [](const M& m) { return std::optional<UUID>(m.UserID); },
        [](M& m, const entities::User& u) { m.User = u; });
  }
}

constexpr std::string_view kMovementByID = "SELECT * FROM inventory_movements WHERE id = $1 ORDER BY id LIMIT 1";
// Reads into a vector although an id matches one row at most, so that LoadRelations can serve
// single reads and lists alike. The empty check must come before front(). With relations at 0 the
// movement comes back bare.
Result<InventoryMovement> FirstWith(pqxx::transaction_base& tx, const UUID& id, unsigned relations) {
  auto rows = db::ReadRows(db::Exec(tx, kMovementByID, db::P(id)), T());
  if (rows.empty()) return Fail(ErrRecordNotFound());
  LoadRelations(tx, rows, relations);
  return std::move(rows.front());
}

// The conditions of List and Count over the ledger, with products joined for a
// search. Columns are qualified: both tables have created_at and organization_id.
db::ListQuery FilterQuery(const InventoryMovementFilter& f) {
  // An empty search text counts as no search. Joining for it would still drop every movement whose
  // item_id is not a product: of 10 movements with 4 for ingredients, at most 6 could remain.
  const bool search = f.Search && !f.Search->empty();
  db::ListQuery q(search ? "inventory_movements JOIN products ON products.id = inventory_movements.item_id"
                         : "inventory_movements");
  if (search) q.Search({"products.name", "inventory_movements.reason"}, *f.Search);
  // Both bounds are inclusive and compare full timestamps, so a DateTo of midnight leaves out the
  // rest of that day.
  if (f.DateFrom) q.Condition("inventory_movements.created_at >= ?", db::P(*f.DateFrom));
  if (f.DateTo) q.Condition("inventory_movements.created_at <= ?", db::P(*f.DateTo));
  if (f.MovementType) q.Equal("inventory_movements.movement_type", db::ToParam(*f.MovementType));
  if (f.ReferenceType) q.Equal("inventory_movements.reference_type", db::ToParam(*f.ReferenceType));
  q.Filter(T(), f.Columns, true);
  return q;
}

// The caller sets the limit and offset on q beforehand; the order is added here, so every page
// read through this function comes newest first.
Result<db::Page<InventoryMovement>> ReadPage(pqxx::transaction_base& tx, db::ListQuery& q, unsigned relations) {
  q.OrderBy("inventory_movements.created_at DESC");
  // Selects the ledger's columns only. With products joined, a plain * would bring in a second id
  // and created_at under the same names.
  auto page = db::ListPage(tx, T(), q, "inventory_movements.*");
  if (!page) return Fail(page.error());
  LoadRelations(tx, page->rows, relations);
  return page;
}

}  // namespace

std::shared_ptr<InventoryMovementRepositoryImpl> NewInventoryMovementRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<InventoryMovementRepositoryImpl>(std::move(db));
}

Status InventoryMovementRepositoryImpl::Create(const Context& ctx, InventoryMovement& movement) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), movement); });
}

// Uses the caller's transaction instead of the pool, so the movement is committed or rolled back
// along with the caller's other writes.
Status InventoryMovementRepositoryImpl::CreateWithTransaction(db::Transaction& tx,
                                                              InventoryMovement& movement) const {
  return db::RunIn(tx, [&](pqxx::transaction_base& w) { return db::Insert(w, T(), movement); });
}

Status InventoryMovementRepositoryImpl::CreateInBatches(const Context& ctx, std::vector<InventoryMovement>& movements,
                                                        int batch_size) const {
  // Besides saving a statement, this keeps batch above 0 below, where it may be taken from the
  // size of the list.
  if (movements.empty()) return Ok();
  // A batch_size of 0 or less puts everything in one statement. 250 movements with a batch_size of
  // 100 go out as 100, 100 and 50 and need RunAtomic; with a batch_size of 0 the batch is 250 and
  // plain Run is enough.
  const std::size_t batch = batch_size > 0 ? static_cast<std::size_t>(batch_size) : movements.size();
  auto insert = [&](pqxx::transaction_base& tx) { return db::InsertBatches(tx, T(), movements, batch); };
  // One statement is atomic by itself; several must stand or fall together.
  if (movements.size() <= batch) return db::Run(ctx, *db_, insert);
  return db::RunAtomic(ctx, *db_, insert);
}

Result<InventoryMovement> InventoryMovementRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return FirstWith(tx, id, 0); });
}

Result<InventoryMovement> InventoryMovementRepositoryImpl::GetWithRelations(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return FirstWith(tx, id, kOrganization | kOutlet | kProduct | kPayment | kUser);
  });
}

namespace {
// The movements one statement selects, newest first, with their products.
Result<std::vector<InventoryMovement>> ReadWithProducts(const Context& ctx, db::Pool& pool, std::string_view sql,
                                                        const db::Params& params) {
  // The statement passed in has to select whole ledger rows, because T() maps them. Its order
  // survives, since the relations are filled in without moving rows.
  return db::Run(ctx, pool, [&](pqxx::transaction_base& tx) -> Result<std::vector<InventoryMovement>> {
    auto rows = db::ReadRows(db::Exec(tx, sql, params), T());
    LoadRelations(tx, rows, kProduct);
    return rows;
  });
}
}  // namespace

constexpr std::string_view kMovementsByOrder =
    "SELECT * FROM inventory_movements WHERE order_id = $1 ORDER BY created_at DESC";
Result<std::vector<InventoryMovement>> InventoryMovementRepositoryImpl::GetByOrderID(const Context& ctx,
                                                                                     const UUID& order_id) const {
  return ReadWithProducts(ctx, *db_, kMovementsByOrder, db::P(order_id));
}

constexpr std::string_view kMovementsByPayment =
    "SELECT * FROM inventory_movements WHERE payment_id = $1 ORDER BY created_at DESC";
Result<std::vector<InventoryMovement>> InventoryMovementRepositoryImpl::GetByPaymentID(const Context& ctx,
                                                                                       const UUID& payment_id) const {
  return ReadWithProducts(ctx, *db_, kMovementsByPayment, db::P(payment_id));
}

// Type and id must both match, so equal ids under two reference types stay apart.
constexpr std::string_view kMovementsByReference =
    "SELECT * FROM inventory_movements WHERE reference_type = $1 AND reference_id = $2 ORDER BY created_at DESC";
Result<std::vector<InventoryMovement>> InventoryMovementRepositoryImpl::GetByReference(
    const Context& ctx, std::string_view reference_type, const UUID& reference_id) const {
  return ReadWithProducts(ctx, *db_, kMovementsByReference, db::P(reference_type, reference_id));
}

Result<db::Page<InventoryMovement>> InventoryMovementRepositoryImpl::GetByProductAndOutlet(
    const Context& ctx, const UUID& product_id, const UUID& outlet_id, std::int64_t limit, std::int64_t offset) const {
  // The page and its relations take several statements; the snapshot lets them all see the same
  // state of the ledger.
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) {
    db::ListQuery q("inventory_movements");
    // item_id holds product and ingredient ids alike, so the product is matched by its id alone.
    q.Equal("inventory_movements.item_id", db::ToParam(product_id))
        .Equal("inventory_movements.outlet_id", db::ToParam(outlet_id))
        .Page(limit, offset);
    return ReadPage(tx, q, kProduct | kPayment | kUser);
  });
}

Result<db::Page<InventoryMovement>> InventoryMovementRepositoryImpl::List(const Context& ctx,
                                                                          const InventoryMovementFilter& filter,
                                                                          std::int64_t limit,
                                                                          std::int64_t offset) const {
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) {
    auto q = FilterQuery(filter);
    q.Page(limit, offset);
    return ReadPage(tx, q, kProduct | kOutlet | kPayment | kUser);
  });
}

Result<std::int64_t> InventoryMovementRepositoryImpl::Count(const Context& ctx,
                                                            const InventoryMovementFilter& filter) const {
  // Applies the same conditions as List, including the join for a search, but sets no page and
  // loads no relations.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountRows(tx, FilterQuery(filter)); });
}

// Outgoing movements have a negative quantity, so ABS turns them into a positive total: quantities
// of -3, -2 and +4 give 5, the +4 being left out. SUM over no rows is NULL, which COALESCE turns
// into 0. A NULL in $5, $6 or $7 switches that condition off, so one statement covers every mix of
// optional fields.
constexpr std::string_view kTotalSold =
    "SELECT COALESCE(SUM(ABS(quantity)), 0) FROM inventory_movements"
    " WHERE organization_id = $1 AND outlet_id = $2 AND item_type = $3 AND movement_type = ANY($4::text[])"
    " AND quantity < 0 AND ($5::uuid IS NULL OR item_id = $5::uuid)"
    " AND ($6::timestamp IS NULL OR created_at >= $6::timestamp)"
    " AND ($7::timestamp IS NULL OR created_at <= $7::timestamp)";
Result<double> InventoryMovementRepositoryImpl::GetTotalSold(const Context& ctx, const SoldQuery& q) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<double> {
    // Builds a PostgreSQL array literal for $4: types a and b become {"a","b"}. The opening brace
    // is one character, so a size above 1 means that a type is already there and a comma is due.
    // Without types the literal is {}, which matches no movement, and the total is 0.
    std::string types = "{";
    for (const auto& t : q.MovementTypes) {
      if (types.size() > 1) types += ",";
      types += "\"" + t + "\"";  // types come from code: plain words
    }
    types += "}";
    double total = 0;
    // An aggregate without GROUP BY returns exactly one row, so [0][0] exists even when no
    // movement matches.
    db::Read(db::Exec(tx, kTotalSold,
                      db::P(q.OrganizationID, q.OutletID, q.ItemType, types, q.ItemID, q.DateFrom, q.DateTo))[0][0],
             total);
    return total;
  });
}

}  // namespace pos::repository
