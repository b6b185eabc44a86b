/*
 * Stores orders and order items in PostgreSQL: reading, listing, status changes, voids, refunds
 * and the numbering of new orders. Each method opens its work through db::Run, or through
 * RunAtomic or RunSnapshot where several statements belong together, and passes the context along
 * so that the work can join a unit of work the caller has begun. Rows become entities through the
 * table descriptions, and the full reads then attach items, products, variants and payments in
 * batches keyed by id. Status, void and refund changes of an order all funnel into UpdateColumns,
 * whereas refunds and voids of a single item compute their new figures here. LockByID has to be
 * called inside a unit of work.
 */
#include "internal/repository/order_repository.hpp"

#include <boost/uuid/uuid_hash.hpp>

#include <unordered_map>

#include "internal/db/list_query.hpp"
#include "internal/db/relation.hpp"
#include "internal/db/transaction.hpp"
#include "internal/repository/payment_repository.hpp"

namespace pos::repository {

using entities::Order;
using entities::OrderItem;
using entities::Product;
using entities::ProductVariant;

namespace {

const db::Table<Order>& T() { return Order::Table(); }
const db::Table<OrderItem>& TI() { return OrderItem::Table(); }

// The second sort key, id, settles the order of items that share a created_at. Items of different
// orders come back mixed, but those of one order keep their relative order.
constexpr std::string_view kItemsByOrders =
    "SELECT * FROM order_items WHERE order_id = ANY($1::uuid[]) ORDER BY created_at, id";
constexpr std::string_view kProductsByIDs = "SELECT * FROM products WHERE id = ANY($1::uuid[])";
constexpr std::string_view kVariantsByIDs = "SELECT * FROM product_variants WHERE id = ANY($1::uuid[])";

// The items of the orders in creation order, each with its product and variant.
std::vector<OrderItem> ReadItems(pqxx::transaction_base& tx, const std::vector<UUID>& order_ids) {
  // All order ids travel as one uuid[] parameter, so the number of item queries does not grow with
  // the number of orders.
  auto items = db::ReadRows(db::Exec(tx, kItemsByOrders, {db::UUIDArray(order_ids)}), TI());
  // The key is wrapped in an optional because the variant relation below has one that may be
  // absent: a product id is present on each item, a variant id is not.
  db::LoadRelation(
      tx, items, kProductsByIDs, Product::Table(), [](const OrderItem& it) { return std::optional<UUID>(it.ProductID); },
      [](OrderItem& it, const Product& p) { it.Product = p; });
  db::LoadRelation(
      tx, items, kVariantsByIDs, ProductVariant::Table(), [](const OrderItem& it) { return it.ProductVariantID; },
      [](OrderItem& it, const ProductVariant& v) { it.ProductVariant = v; });
  return items;
}

// Hangs items and payments under their orders.
void LoadRelations(pqxx::transaction_base& tx, std::vector<Order>& orders) {
  // With no orders there is nothing to attach, so the item and payment queries are skipped.
  if (orders.empty()) return;
  std::vector<UUID> ids;
  ids.reserve(orders.size());
  // Maps an order id to its position in the vector, so that each child row finds its parent
  // without a search. Positions stay valid because the vector is not resized here.
  std::unordered_map<UUID, std::size_t> index;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    ids.push_back(orders[i].ID);
    index.emplace(orders[i].ID, i);
  }
  // at() finds a position for each item, since the query returns only items whose order_id is
  // among the ids indexed above. Appending in result order keeps the sort of the query within each
  // order.
  for (auto& it : ReadItems(tx, ids)) orders[index.at(it.OrderID)].OrderItems.push_back(std::move(it));
  for (auto& p : ReadPaymentsOfOrders(tx, ids)) orders[index.at(p.OrderID)].Payments.push_back(std::move(p));
}

}  // namespace

std::shared_ptr<OrderRepositoryImpl> NewOrderRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<OrderRepositoryImpl>(std::move(db));
}

Status OrderRepositoryImpl::Create(const Context& ctx, Order& order) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), order); });
}

constexpr std::string_view kOrderByID = "SELECT * FROM orders WHERE id = $1 ORDER BY id LIMIT 1";
// Returns the order row alone; GetWithRelations is the read that also attaches items and payments.
Result<Order> OrderRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kOrderByID, db::P(id)), T()); });
}

constexpr std::string_view kOrderLock = "SELECT * FROM orders WHERE id = $1 FOR UPDATE";
// Reads the order and keeps its row locked until the surrounding transaction ends, so a caller can
// decide on what it read and write back without another transaction changing the row in between.
Result<Order> OrderRepositoryImpl::LockByID(const Context& ctx, const UUID& id) const {
  // Outside a unit of work the lock would end with the statement.
  if (!ctx.Tx()) return Fail("locking an order needs a unit of work");
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // Has to come before the SELECT, which is the statement that may wait for another
    // transaction's lock.
    db::BoundLockWaits(tx);
    return db::First(db::Exec(tx, kOrderLock, db::P(id)), T());
  });
}

Result<Order> OrderRepositoryImpl::GetWithRelations(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<Order> {
    // The single row is read as a vector because LoadRelations works on vectors, which lets this
    // method and List share it. The check for an empty result must precede front().
    auto rows = db::ReadRows(db::Exec(tx, kOrderByID, db::P(id)), T());
    if (rows.empty()) return Fail(ErrRecordNotFound());
    LoadRelations(tx, rows);
    return std::move(rows.front());
  });
}

Result<db::Page<Order>> OrderRepositoryImpl::List(const Context& ctx, const OrderFilters& filters, std::int64_t limit,
                                                  std::int64_t offset) const {
  db::ListQuery q("orders");
  // Three keys have a meaning of their own; any other key is handed to Filter together with the
  // table description. Both date bounds are inclusive, so an order created exactly at date_from or
  // date_to is listed.
  for (const auto& [key, value] : filters) {
    if (key == "date_from") {
      q.Condition("created_at >= ?", {value});
    } else if (key == "date_to") {
      q.Condition("created_at <= ?", {value});
    } else if (key == "search") {
      q.Search({"order_number"}, value.value_or(""));
    } else {
      q.Filter(T(), {{key, value}});
    }
  }
  q.OrderBy("created_at DESC").Page(limit, offset);
  // The page and the relations of its orders are read by several statements, which share one
  // RunSnapshot call. Items and payments are loaded only for the orders on the page, not for all
  // that match the filters.
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<db::Page<Order>> {
    auto page = db::ListPage(tx, T(), q);
    if (!page) return Fail(page.error());
    LoadRelations(tx, page->rows);
    return page;
  });
}

Status OrderRepositoryImpl::Update(const Context& ctx, Order& order) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), order); });
}

// The common path of the status, void and refund methods below: each passes just the columns it
// means to change, with values already turned into parameters.
Status OrderRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

// Both statuses go in one call; with two separate calls, a failure in between could leave only one
// of them changed.
Status OrderRepositoryImpl::UpdateStatusSuccess(const Context& ctx, const UUID& id, std::string_view status,
                                                std::string_view payment_status) const {
  return UpdateColumns(ctx, id, {{"status", db::ToParam(status)}, {"payment_status", db::ToParam(payment_status)}});
}

Status OrderRepositoryImpl::UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const {
  return UpdateColumns(ctx, id, {{"status", db::ToParam(status)}});
}

Status OrderRepositoryImpl::UpdatePaymentStatus(const Context& ctx, const UUID& id,
                                                std::string_view payment_status) const {
  return UpdateColumns(ctx, id, {{"payment_status", db::ToParam(payment_status)}});
}

// Differs from VoidOrder only in also setting the status. Neither one touches the order's items or
// payments.
Status OrderRepositoryImpl::VoidOrderWithStatus(const Context& ctx, const UUID& id, std::string_view status,
                                                const std::string& reason, const UUID& voided_by) const {
  return UpdateColumns(ctx, id,
                       {{"status", db::ToParam(status)},
                        {"is_void", db::ToParam(true)},
                        {"void_reason", db::ToParam(reason)},
                        {"voided_at", db::ToParam(Now())},
                        {"voided_by", db::ToParam(voided_by)}});
}

Status OrderRepositoryImpl::VoidOrder(const Context& ctx, const UUID& id, const std::string& reason,
                                      const UUID& voided_by) const {
  return UpdateColumns(ctx, id,
                       {{"is_void", db::ToParam(true)},
                        {"void_reason", db::ToParam(reason)},
                        {"voided_at", db::ToParam(Now())},
                        {"voided_by", db::ToParam(voided_by)}});
}

// Marks the order row alone: status, payment_status, the void columns and the refund columns of
// the items stay as they are, so a caller that wants those changed must do so itself.
Status OrderRepositoryImpl::RefundOrder(const Context& ctx, const UUID& id, const std::string& reason,
                                        const UUID& refunded_by) const {
  return UpdateColumns(ctx, id,
                       {{"is_refund", db::ToParam(true)},
                        {"refund_reason", db::ToParam(reason)},
                        {"refunded_at", db::ToParam(Now())},
                        {"refunded_by", db::ToParam(refunded_by)}});
}

// Should several rows match, the one with the smallest id is returned, so repeated calls agree.
constexpr std::string_view kOrderByNumber = "SELECT * FROM orders WHERE order_number = $1 ORDER BY id LIMIT 1";
Result<Order> OrderRepositoryImpl::GetByOrderNumber(const Context& ctx, const std::string& number) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kOrderByNumber, db::P(number)), T()); });
}

Result<bool> OrderRepositoryImpl::ExistsByOrderNumber(const Context& ctx, const std::string& number) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    auto n = db::CountWhere(tx, T(), {{"order_number", db::ToParam(number)}});
    // A failed count is passed on as an error, so a database problem is not mistaken for a free
    // number.
    if (!n) return Fail(n.error());
    return *n > 0;
  });
}

constexpr std::string_view kOrderDelete = "DELETE FROM orders WHERE id = $1";
// Succeeds also when no row has the id, because the number of deleted rows is not looked at. No
// statement is issued for items or payments here.
Status OrderRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kOrderDelete, db::P(id));
    return Ok();
  });
}

// One statement creates the month's row or raises its number, so concurrent
// creations of one outlet queue on the row and never see the same number.
constexpr std::string_view kNextOrderNumber =
    "INSERT INTO order_sequences (organization_id, outlet_id, year, month, sequence_number, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, 1, $5, $5) "
    "ON CONFLICT (organization_id, outlet_id, year, month) "
    "DO UPDATE SET sequence_number = order_sequences.sequence_number + 1, updated_at = EXCLUDED.updated_at "
    "RETURNING sequence_number";
// The first order of an outlet in a month inserts the row and gets 1; if the row holds 41, the
// update returns 42. A new month has no row yet, so counting restarts at 1. The row stays locked
// until the transaction ends, so inside a long unit of work other creations for the same outlet
// and month wait; a rollback also takes the increase back.
Result<std::string> OrderRepositoryImpl::GetNextOrderNumber(const Context& ctx, const UUID& organization_id,
                                                            const UUID& outlet_id) const {
  // The clock is read once, so the period and the timestamps written to the row cannot fall on
  // different sides of a month's end.
  const Time now = Now();
  const auto period = LocalYearMonth(now);
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::string> {
    auto r = db::Exec(tx, kNextOrderNumber, db::P(organization_id, outlet_id, period.year, period.month, now));
    std::int64_t number = 0;
    // There is always a first row to read: the statement either inserts or updates, and RETURNING
    // yields the number in both cases.
    db::Read(r[0][0], number);
    return entities::FormatOrderNumber(period.year, period.month, number);
  });
}

// Order items.

std::shared_ptr<OrderItemRepositoryImpl> NewOrderItemRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<OrderItemRepositoryImpl>(std::move(db));
}

Status OrderItemRepositoryImpl::Create(const Context& ctx, OrderItem& item) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, TI(), item); });
}

// All or nothing: the first failed insert ends the loop, and returning its error from RunAtomic
// undoes the items inserted before it. An empty vector succeeds without an insert.
Status OrderItemRepositoryImpl::CreateMany(const Context& ctx, std::vector<OrderItem>& items) const {
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    for (auto& it : items) {
      if (auto st = db::Insert(tx, TI(), it); !st) return st;
    }
    return Ok();
  });
}

constexpr std::string_view kItemByID = "SELECT * FROM order_items WHERE id = $1 ORDER BY id LIMIT 1";
Result<OrderItem> OrderItemRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kItemByID, db::P(id)), TI()); });
}

// Goes through ReadItems with a single id, so the items carry product and variant. An order
// without items, or an unknown id, gives an empty vector rather than a not-found error.
Result<std::vector<OrderItem>> OrderItemRepositoryImpl::GetByOrderID(const Context& ctx, const UUID& order_id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) -> Result<std::vector<OrderItem>> { return ReadItems(tx, {order_id}); });
}

Status OrderItemRepositoryImpl::Update(const Context& ctx, OrderItem& item) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, TI(), item); });
}

Status OrderItemRepositoryImpl::UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::UpdateColumns(tx, TI(), db::ToParam(id), {{"status", db::ToParam(status)}});
  });
}

// The new totals are computed from the stored ones in the statement itself, so
// concurrent refunds of one item add up.
constexpr std::string_view kRefundItem =
    "UPDATE order_items SET refund_quantity = refund_quantity + $2, refund_amount = refund_amount + $3, "
    "is_partially_refunded = (refund_quantity + $2 > 0 AND refund_quantity + $2 < quantity), "
    "is_fully_refunded = (refund_quantity + $2 >= quantity), "
    "refund_reason = $4, refunded_at = $5, refunded_by = $6, updated_at = $5 "
    "WHERE id = $1 RETURNING id";
// In an UPDATE, expressions on the right see the old column values, which is why the statement
// repeats refund_quantity + $2 for both flags. With quantity 5 and 2 already refunded, refunding 2
// more gives 4 and sets the partial flag; refunding 3 gives 5, which clears the partial flag and
// sets the full one.
Status OrderItemRepositoryImpl::RefundOrderItem(const Context& ctx, const UUID& id, std::int64_t quantity,
                                                double amount, const std::string& reason,
                                                const UUID& refunded_by) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    auto r = db::Exec(tx, kRefundItem, db::P(id, static_cast<long long>(quantity), amount, reason, Now(), refunded_by));
    // RETURNING id yields no row when the id is unknown, which is how a missing item is told from
    // a completed refund.
    if (r.empty()) return Fail(ErrRecordNotFound());
    return Ok();
  });
}

constexpr std::string_view kItemLock = "SELECT * FROM order_items WHERE id = $1 FOR UPDATE";
// Cancels some or all units of an item. For fewer units than the item has, the item is split: a
// new cancelled row takes the voided units and the original keeps the rest. Voiding 2 of 5 units
// at a price of 10 inserts a row with quantity 2, total 20 and refund 20, and leaves the original
// with quantity 3 and total 30. RunAtomic ties the insert and the update together, so units are
// neither doubled nor lost if one fails.
Status OrderItemRepositoryImpl::VoidOrderItem(const Context& ctx, const UUID& id, std::int64_t quantity,
                                              const std::string& reason, const UUID& voided_by) const {
  return db::RunAtomic(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The lock makes a second void of the same item wait and then read the reduced quantity, as
    // the figures below are computed from this copy rather than in SQL.
    auto item = db::First(db::Exec(tx, kItemLock, db::P(id)), TI());
    if (!item) return Fail(item.error());
    const Time now = Now();
    const auto units = static_cast<double>(quantity);
    if (quantity < item->Quantity) {
      // The new row repeats what describes the sale, such as prices, modifiers and notes, while
      // its refund fields describe this void alone. Refund fields of the original are not copied.
      OrderItem part;
      part.OrderID = item->OrderID;
      part.ProductID = item->ProductID;
      part.ProductVariantID = item->ProductVariantID;
      part.UnitPrice = item->UnitPrice;
      part.UnitCost = item->UnitCost;
      part.Modifiers = item->Modifiers;
      part.Notes = item->Notes;
      part.Metadata = item->Metadata;
      part.Quantity = quantity;
      part.TotalPrice = item->UnitPrice * units;
      part.TotalCost = item->UnitCost * units;
      part.RefundAmount = item->UnitPrice * units;
      part.RefundQuantity = quantity;
      part.IsFullyRefunded = true;
      part.RefundReason = reason;
      part.RefundedAt = now;
      part.RefundedBy = voided_by;
      part.Status = std::string(entities::kOrderItemCancelled);
      if (auto st = db::Insert(tx, TI(), part); !st) return Fail(st.error().Wrap("failed to create voided order item"));
      // The remaining totals are recomputed from the unit price and unit cost, matching the way
      // the split-off row gets its own. The original's status and refund columns are left alone.
      const std::int64_t left = item->Quantity - quantity;
      const auto left_units = static_cast<double>(left);
      return db::UpdateColumns(tx, TI(), db::ToParam(id),
                               {{"quantity", db::ToParam(static_cast<long long>(left))},
                                {"total_price", db::ToParam(item->UnitPrice * left_units)},
                                {"total_cost", db::ToParam(item->UnitCost * left_units)}});
    }
    // When the whole item is voided no row is added: the item itself becomes cancelled. Its
    // quantity and totals stay, and the refund columns are set to the values of this void, not
    // added to as in RefundOrderItem.
    return db::UpdateColumns(tx, TI(), db::ToParam(id),
                             {{"refund_quantity", db::ToParam(static_cast<long long>(quantity))},
                              {"refund_amount", db::ToParam(item->UnitPrice * units)},
                              {"is_partially_refunded", db::ToParam(false)},
                              {"is_fully_refunded", db::ToParam(true)},
                              {"refund_reason", db::ToParam(reason)},
                              {"refunded_at", db::ToParam(now)},
                              {"refunded_by", db::ToParam(voided_by)},
                              {"status", db::ToParam(entities::kOrderItemCancelled)}});
  });
}

constexpr std::string_view kItemDelete = "DELETE FROM order_items WHERE id = $1";
// As with orders, an id without a row counts as success. The totals stored on the order are not
// recalculated here.
Status OrderItemRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kItemDelete, db::P(id));
    return Ok();
  });
}

}  // namespace pos::repository
