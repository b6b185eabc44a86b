/*
 * Keeps the stock rows, which hold the quantity and reorder level of a product at an outlet.
 * Quantity changes by product and outlet go through ChangePair, which updates the existing row or
 * creates it under a lock on the pair; Create takes the same lock, so the two cannot both add a
 * first row. Reads fetch the rows first and then attach products, categories and outlets in
 * further statements. List and Count share InventoryQuery for their conditions. Methods that need
 * several writes to succeed together run in an atomic scope.
 */
#include "internal/repository/inventory_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/lock.hpp"
#include "internal/db/relation.hpp"
#include "internal/db/transaction.hpp"
#include "internal/repository/product_repository.hpp"

namespace pos::repository {

using entities::Inventory;

namespace {

const db::Table<Inventory>& T() { return Inventory::Table(); }

constexpr std::string_view kProductsByIDs = "SELECT * FROM products WHERE id = ANY($1::uuid[])";
constexpr std::string_view kOutletsByIDs = "SELECT * FROM outlets WHERE id = ANY($1::uuid[])";

// Separate from LoadRelations because GetByProduct wants the outlets without loading the same
// product for each row.
void LoadOutlets(pqxx::transaction_base& tx, std::vector<Inventory>& rows) {
  db::LoadRelation(
      tx, rows, kOutletsByIDs, entities::Outlet::Table(), [](const Inventory& r) { return std::optional<UUID>(r.OutletID); },
      [](Inventory& r, const entities::Outlet& o) { r.Outlet = o; });
}

// Product (with its Category) and, when asked, Outlet of every row, one
// statement per relation.
Status LoadRelations(pqxx::transaction_base& tx, std::vector<Inventory>& rows, bool outlets) {
  db::LoadRelation(
      tx, rows, kProductsByIDs, entities::Product::Table(),
      [](const Inventory& r) { return std::optional<UUID>(r.ProductID); },
      [](Inventory& r, const entities::Product& p) { r.Product = p; });
  // Collects pointers into rows, so that the categories are written straight into the loaded
  // products. They hold only while rows is neither resized nor moved, which is why they stay local
  // to this call.
  std::vector<entities::Product*> products;
  for (auto& r : rows) {
    if (r.Product) products.push_back(&*r.Product);
  }
  // Needs the products from the step above. A failure here ends the load before the outlets are
  // read, and callers then return the error instead of half-filled rows.
  if (auto st = LoadProductCategories(tx, products); !st) return st;
  if (outlets) LoadOutlets(tx, rows);
  return Ok();
}

// The statement must select every column T() maps. No match is not an error here: the result is an
// empty vector, and a caller that needs a row checks for that itself.
Result<std::vector<Inventory>> RowsWithProducts(pqxx::transaction_base& tx, std::string_view sql,
                                                const db::Params& params, bool outlets) {
  auto rows = db::ReadRows(db::Exec(tx, sql, params), T());
  if (auto st = LoadRelations(tx, rows, outlets); !st) return Fail(st.error());
  return rows;
}

// The quantity statements touch only quantity and updated_at, so a change of
// the reorder level made meanwhile survives; the row lock the UPDATE takes
// makes concurrent changes of one row queue up instead of overwriting.
constexpr std::string_view kInventoryAdjustPair =
    "UPDATE inventory SET quantity = GREATEST(quantity + $3::bigint, 0), updated_at = $4 "
    "WHERE id = (SELECT id FROM inventory WHERE product_id = $1 AND outlet_id = $2 ORDER BY id LIMIT 1) "
    "RETURNING *";
// Unlike the adjusting statement, this one has no lower limit of its own; ChangePair passes the
// value through ClampedQuantity first. Both pick the pair's row with the lowest id, the same row
// GetByProductAndOutlet reads.
constexpr std::string_view kInventorySetPair =
    "UPDATE inventory SET quantity = $3, updated_at = $4 "
    "WHERE id = (SELECT id FROM inventory WHERE product_id = $1 AND outlet_id = $2 ORDER BY id LIMIT 1) "
    "RETURNING *";
// Held to the end of the transaction: whoever creates the pair's first row
// holds it, and a second creator finds that row once it gets the lock.
void LockPair(pqxx::transaction_base& tx, const UUID& product_id, const UUID& outlet_id) {
  // The key is built from the product first and the outlet second. Every creator has to use this
  // function, because a key built in another order would not exclude the others.
  db::LockValues(tx, {db::ValueKey("inventory.pair", {util::ToString(product_id), util::ToString(outlet_id)})});
}

enum class Change { Add, Set };

// Changes the quantity of the pair's row, creating the row (reorder level 0)
// when the pair has none. Runs inside the caller's atomic scope.
Result<Inventory> ChangePair(pqxx::transaction_base& tx, const UUID& product_id, const UUID& outlet_id, Change how,
                             int value, std::string_view create_failure) {
  // With Add, the raw delta goes to SQL, as only the sum has a lower limit: a quantity of 3 and a
  // delta of -5 give GREATEST(-2, 0) = 0. With Set, the value itself becomes the quantity, so it
  // is clamped before it is sent.
  const std::string_view sql = how == Change::Add ? kInventoryAdjustPair : kInventorySetPair;
  const db::Param amount = how == Change::Add ? db::ToParam(value) : db::ToParam(entities::ClampedQuantity(value));
  // An empty result means that the pair has no row yet, not that something failed. RETURNING hands
  // back the row as stored, so no second read is needed.
  auto update = [&]() -> std::optional<Inventory> {
    auto res = db::Exec(tx, sql, {db::ToParam(product_id), db::ToParam(outlet_id), amount, db::ToParam(Now())});
    auto rows = db::ReadRows(res, T());
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  };
  // The common case ends here with just the row lock of the UPDATE; the lock on the pair is taken
  // only when a row may have to be created.
  if (auto row = update()) return std::move(*row);
  LockPair(tx, product_id, outlet_id);
  // Tried again because another transaction may have created the row while this one waited for the
  // lock. Without this second try, both would insert and the pair would end up with two rows.
  if (auto row = update()) return std::move(*row);

  Inventory row;
  row.OutletID = outlet_id;
  row.ProductID = product_id;
  row.Quantity = entities::ClampedQuantity(value);  // from 0: the delta, or the quantity set
  // An insert can fail by returning an error or by throwing; both ways end in the same
  // create_failure text, so the caller sees one kind of message. Errors from the updates above do
  // not get that text, since no row was being created then.
  try {
    if (auto st = db::Insert(tx, T(), row); !st) return Fail(st.error().Wrap(create_failure));
  } catch (const std::exception& e) {
    return Fail(db::ToError(e).Wrap(create_failure));
  }
  return row;
}

}  // namespace

std::shared_ptr<InventoryRepositoryImpl> NewInventoryRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<InventoryRepositoryImpl>(std::move(db));
}

constexpr std::string_view kInventoryExistsByPair =
    "SELECT EXISTS (SELECT 1 FROM inventory WHERE product_id = $1 AND outlet_id = $2)";

// A second row for a pair is refused like a duplicate key, under the pair's lock.
Status InventoryRepositoryImpl::Create(const Context& ctx, Inventory& row) const {
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The lock comes before the check. The other way round, two callers could both find no row and
    // then both insert one. It is the lock ChangePair takes, so an adjustment that creates the row
    // is kept out as well.
    LockPair(tx, row.ProductID, row.OutletID);
    if (db::Exists(tx, kInventoryExistsByPair, db::P(row.ProductID, row.OutletID))) {
      return Fail(Error("the pair already has a stock row", ErrorKind::UniqueViolation));
    }
    return db::Insert(tx, T(), row);
  });
}

constexpr std::string_view kInventoryByID = "SELECT * FROM inventory WHERE id = $1 LIMIT 1";
Result<Inventory> InventoryRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kInventoryByID, db::P(id)), T()); });
}

Result<Inventory> InventoryRepositoryImpl::GetWithRelations(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<Inventory> {
    // The shared reader reports no match as an empty vector, which is turned into the not-found
    // error here, before front() is used.
    auto rows = RowsWithProducts(tx, kInventoryByID, db::P(id), true);
    if (!rows) return Fail(rows.error());
    if (rows->empty()) return Fail(ErrRecordNotFound());
    return std::move(rows->front());
  });
}

constexpr std::string_view kInventoryByPair =
    "SELECT * FROM inventory WHERE product_id = $1 AND outlet_id = $2 ORDER BY id LIMIT 1";
Result<Inventory> InventoryRepositoryImpl::GetByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                                 const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kInventoryByPair, db::P(product_id, outlet_id)), T());
  });
}

// The row lock lasts until the transaction that took it ends, so a caller that reads the quantity
// in order to write it must do both in one transaction. A pair without a row has nothing to lock.
constexpr std::string_view kInventoryByPairForUpdate =
    "SELECT * FROM inventory WHERE product_id = $1 AND outlet_id = $2 ORDER BY id LIMIT 1 FOR UPDATE";
Result<Inventory> InventoryRepositoryImpl::GetByProductAndOutletForUpdate(const Context& ctx, const UUID& product_id,
                                                                          const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kInventoryByPairForUpdate, db::P(product_id, outlet_id)), T());
  });
}

constexpr std::string_view kInventoryByOutlet = "SELECT * FROM inventory WHERE outlet_id = $1";
Result<std::vector<Inventory>> InventoryRepositoryImpl::GetByOutlet(const Context& ctx, const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return RowsWithProducts(tx, kInventoryByOutlet, db::P(outlet_id), false);
  });
}

constexpr std::string_view kInventoryByProduct = "SELECT * FROM inventory WHERE product_id = $1";
Result<std::vector<Inventory>> InventoryRepositoryImpl::GetByProduct(const Context& ctx, const UUID& product_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<Inventory>> {
    // All rows belong to the one product the caller already named, so only their outlets are
    // loaded.
    auto rows = db::ReadRows(db::Exec(tx, kInventoryByProduct, db::P(product_id)), T());
    LoadOutlets(tx, rows);
    return rows;
  });
}

// The level itself counts as low: with a reorder level of 5, a quantity of 5 is listed and 6 is
// not. A row at quantity 0 with reorder level 0 is listed too.
constexpr std::string_view kInventoryLowStock =
    "SELECT * FROM inventory WHERE outlet_id = $1 AND quantity <= reorder_level";
Result<std::vector<Inventory>> InventoryRepositoryImpl::GetLowStock(const Context& ctx, const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return RowsWithProducts(tx, kInventoryLowStock, db::P(outlet_id), false);
  });
}

constexpr std::string_view kInventoryZeroStock = "SELECT * FROM inventory WHERE outlet_id = $1 AND quantity = 0";
Result<std::vector<Inventory>> InventoryRepositoryImpl::GetZeroStock(const Context& ctx, const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return RowsWithProducts(tx, kInventoryZeroStock, db::P(outlet_id), false);
  });
}

constexpr std::string_view kInventoryExistsByProduct = "SELECT EXISTS (SELECT 1 FROM inventory WHERE product_id = $1)";
Result<bool> InventoryRepositoryImpl::ExistsByProduct(const Context& ctx, const UUID& product_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exists(tx, kInventoryExistsByProduct, db::P(product_id));
  });
}

Result<bool> InventoryRepositoryImpl::ExistsByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                               const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exists(tx, kInventoryExistsByPair, db::P(product_id, outlet_id));
  });
}

Status InventoryRepositoryImpl::Update(const Context& ctx, Inventory& row) const {
  // Hands the whole entity to db::Save, whereas the quantity statements name only the columns they
  // change. To change a quantity alongside other writers, use AdjustQuantity.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), row); });
}

Status InventoryRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

constexpr std::string_view kInventoryDelete = "DELETE FROM inventory WHERE id = $1";
Status InventoryRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The number of deleted rows is not looked at, so deleting an id that does not exist also
    // succeeds.
    db::Exec(tx, kInventoryDelete, db::P(id));
    return Ok();
  });
}

namespace {

constexpr std::string_view kInventoryFrom = "inventory";
constexpr std::string_view kInventoryFromWithProducts = "inventory JOIN products ON inventory.product_id = products.id";
// Named one by one because products, when joined, has an id column too. A new column of the stock
// row has to be added here before List can return it.
constexpr std::string_view kInventoryColumns =
    "inventory.id, inventory.outlet_id, inventory.product_id, inventory.quantity, inventory.reorder_level, "
    "inventory.updated_at";

db::ListQuery InventoryQuery(const InventoryFilter& f) {
  // The join is made only for conditions that name a column of products, namely the category and
  // the search. Filters on outlet, product or stock level stay on the one table.
  const bool join = !f.search.empty() || f.category_id;
  db::ListQuery q{std::string(join ? kInventoryFromWithProducts : kInventoryFrom)};
  if (f.outlet_id) q.Equal("inventory.outlet_id", db::ToParam(*f.outlet_id));
  if (f.product_id) q.Equal("inventory.product_id", db::ToParam(*f.product_id));
  if (f.category_id) q.Equal("products.category_id", db::ToParam(*f.category_id));
  // Compares two columns of the same row, so there is no value to bind. The test matches the one
  // in GetLowStock.
  if (f.low_stock) q.Condition("inventory.quantity <= inventory.reorder_level");
  if (f.zero_stock) q.Condition("inventory.quantity = 0");
  if (!f.search.empty()) q.Search({"products.name", "products.sku"}, f.search);
  return q;
}

}  // namespace

Result<db::Page<Inventory>> InventoryRepositoryImpl::List(const Context& ctx, const InventoryFilter& filter,
                                                          std::int64_t limit, std::int64_t offset) const {
  // Stock rows have no creation time: their id alone keeps the pages stable.
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<db::Page<Inventory>> {
    // Selecting the page and loading its relations are separate statements, and the snapshot keeps
    // a change made between them from showing in one but not the other.
    auto page =
        db::ListPage(tx, T(), InventoryQuery(filter).OrderBy("inventory.id").Page(limit, offset), kInventoryColumns);
    if (!page) return Fail(page.error());
    if (auto st = LoadRelations(tx, page->rows, true); !st) return Fail(st.error());
    return page;
  });
}

Result<std::int64_t> InventoryRepositoryImpl::Count(const Context& ctx, const InventoryFilter& filter) const {
  // Built from the same query as List but without order or page, so it gives the number of rows
  // across all pages.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountRows(tx, InventoryQuery(filter)); });
}

Result<Inventory> InventoryRepositoryImpl::AdjustQuantity(const Context& ctx, const UUID& product_id,
                                                          const UUID& outlet_id, int delta) const {
  // The atomic scope is required by ChangePair: the lock on the pair has to last until the
  // inserted row is committed, or a waiting creator would not find it.
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return ChangePair(tx, product_id, outlet_id, Change::Add, delta, "failed to create inventory record");
  });
}

Result<Inventory> InventoryRepositoryImpl::SetQuantity(const Context& ctx, const UUID& product_id,
                                                       const UUID& outlet_id, int quantity) const {
  // Overwrites whatever quantity is stored, so of two concurrent calls the later one wins; with
  // AdjustQuantity both changes would add up.
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return ChangePair(tx, product_id, outlet_id, Change::Set, quantity, "failed to create inventory record");
  });
}

Status InventoryRepositoryImpl::UpdateReorderLevel(const Context& ctx, const UUID& id, int reorder_level) const {
  // Leaves the quantity out of the statement, so a stock change made at the same time is not
  // overwritten.
  return UpdateColumns(ctx, id, {{"reorder_level", db::ToParam(reorder_level)}});
}

Status InventoryRepositoryImpl::BulkCreate(const Context& ctx, std::vector<Inventory>& rows) const {
  if (rows.empty()) return Ok();
  // The list may need several statements of up to kInventoryBatchSize rows; the atomic scope makes
  // sure that either all of them are kept or none.
  return db::RunAtomic(
      ctx, *db_, [&](pqxx::transaction_base& tx) { return db::InsertBatches(tx, T(), rows, kInventoryBatchSize); });
}

constexpr std::string_view kInventoryWriteQuantity =
    "UPDATE inventory SET quantity = $2, updated_at = $3 WHERE id = $1 RETURNING *";
Status InventoryRepositoryImpl::BulkUpdate(const Context& ctx, std::vector<Inventory>& rows) const {
  if (rows.empty()) return Ok();
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The message is built before the work starts, so that whichever way an entry fails, the error
    // names its product. The first failure ends the loop and undoes the entries written before it.
    for (auto& row : rows) {
      const std::string failure = "failed to update inventory for product " + util::ToString(row.ProductID);
      try {
        // A nil id marks an entry that was never stored, so it is inserted as a whole. The others
        // have just their quantity and time written.
        if (row.ID.is_nil()) {
          if (auto st = db::Insert(tx, T(), row); !st) return Fail(st.error().Wrap(failure));
          continue;
        }
        auto saved = db::ReadRows(
            db::Exec(tx, kInventoryWriteQuantity, db::P(row.ID, entities::ClampedQuantity(row.Quantity), Now())), T());
        // The entry is replaced by the stored row, so a reorder level changed only in memory gives
        // way to the one in the table. An id that matches no row leaves the entry as it was and is
        // not an error.
        if (!saved.empty()) row = std::move(saved.front());
      } catch (const std::exception& e) {
        return Fail(db::ToError(e).Wrap(failure));
      }
    }
    return Ok();
  });
}

Status InventoryRepositoryImpl::BulkAdjustQuantity(const Context& ctx, const std::map<UUID, int>& deltas,
                                                   const UUID& outlet_id) const {
  if (deltas.empty()) return Ok();
  // The map's order is the id order: concurrent bulk changes lock rows in the
  // same order and cannot deadlock each other.
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // Each product takes the same path as AdjustQuantity. With deltas of -2 for a product at 5 and
    // +3 for one without a row, the first goes to 3 and the second gets a new row starting from 3.
    for (const auto& [product_id, delta] : deltas) {
      auto row = ChangePair(tx, product_id, outlet_id, Change::Add, delta,
                            "failed to create inventory record for product " + util::ToString(product_id));
      // Returning the error from inside the atomic scope undoes the products already adjusted, so
      // a bulk change is never half applied.
      if (!row) return Fail(row.error());
    }
    return Ok();
  });
}

}  // namespace pos::repository
