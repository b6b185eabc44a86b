/*
 * Reads and writes payments and the order items they cover, in PostgreSQL. The repository methods
 * hand a lambda to db::Run, which supplies the transaction, and the lambda runs the SQL and turns
 * rows into entities. Reads that return whole records then fill in related rows through
 * LoadRelations or LoadItemRelations, inside the same transaction, with one statement per relation
 * however many records there are. ReadPaymentsOfOrders differs in that it works on a transaction
 * its caller already holds. The sums over an order are computed by the database and come back as a
 * single value.
 */
#include "internal/repository/payment_repository.hpp"

#include "internal/db/table.hpp"
#include "internal/db/transaction.hpp"
#include "internal/entities/order_entity.hpp"
#include "internal/entities/payment_method_entity.hpp"

namespace pos::repository {

using entities::Payment;
using entities::PaymentOrderItem;

namespace {

const db::Table<Payment>& PT() { return Payment::Table(); }
const db::Table<PaymentOrderItem>& IT() { return PaymentOrderItem::Table(); }

// The sort order matters: LoadRelations appends the items in the order they arrive, so each
// payment's list ends up oldest first, with id settling equal timestamps.
constexpr std::string_view kItemsOfPayments =
    "SELECT * FROM payment_order_items WHERE payment_id = ANY($1::uuid[]) ORDER BY created_at, id";

constexpr std::string_view kMethodsByIDs = "SELECT * FROM payment_methods WHERE id = ANY($1::uuid[])";

// Loads the payment order items and the payment method of every payment, one statement each.
void LoadRelations(pqxx::transaction_base& tx, std::vector<Payment>& payments) {
  // With no payments, neither statement is sent.
  if (payments.empty()) return;
  std::vector<UUID> method_ids;
  // Ids may repeat here. Three payments by two methods give three ids, but ANY still returns each
  // matching row once, so two rows come back.
  for (const auto& p : payments) method_ids.push_back(p.PaymentMethodID);
  std::unordered_map<UUID, std::shared_ptr<const entities::PaymentMethod>> methods;
  for (auto& m : db::ReadRows(db::Exec(tx, kMethodsByIDs, {db::UUIDArray(method_ids)}), entities::PaymentMethod::Table())) {
    // The id is copied out first because the assignment below moves m away, and its right side is
    // evaluated before the key on the left.
    const UUID id = m.ID;
    methods[id] = std::make_shared<const entities::PaymentMethod>(std::move(m));
  }
  for (auto& p : payments) {
    // Payments with the same method share one const object. If the method's row is not found,
    // PaymentMethod is left as it was.
    if (auto it = methods.find(p.PaymentMethodID); it != methods.end()) p.PaymentMethod = it->second;
  }

  std::vector<UUID> ids;
  ids.reserve(payments.size());
  for (const auto& p : payments) ids.push_back(p.ID);
  auto items = db::ReadRows(db::Exec(tx, kItemsOfPayments, {db::UUIDArray(ids)}), IT());
  std::unordered_map<UUID, Payment*> by_id;
  // These pointers lead into the caller's vector, so it must not grow, shrink or be reordered
  // until the items are handed out.
  for (auto& p : payments) by_id[p.ID] = &p;
  for (auto& item : items) {
    // Items are appended without clearing the list first, so this expects freshly read payments; a
    // second pass over the same vector would list each item twice.
    if (auto it = by_id.find(item.PaymentID); it != by_id.end()) it->second->PaymentOrderItems.push_back(std::move(item));
  }
}

}  // namespace

constexpr std::string_view kPaymentsOfOrders =
    "SELECT * FROM payments WHERE order_id = ANY($1::uuid[]) ORDER BY created_at, id";
// Returns one flat list sorted by time across all the given orders, not grouped by order, so
// payments of two orders can alternate. A caller that wants them per order has to sort them out by
// each payment's order id.
std::vector<Payment> ReadPaymentsOfOrders(pqxx::transaction_base& tx, const std::vector<UUID>& order_ids) {
  // No orders means no payments, and the database is not asked.
  if (order_ids.empty()) return {};
  auto rows = db::ReadRows(db::Exec(tx, kPaymentsOfOrders, {db::UUIDArray(order_ids)}), PT());
  LoadRelations(tx, rows);
  return rows;
}

std::shared_ptr<PaymentRepositoryImpl> NewPaymentRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<PaymentRepositoryImpl>(std::move(db));
}

// The caller's own record, not a copy, goes to db::Insert, so anything the insert sets on it is
// visible to the caller.
Status PaymentRepositoryImpl::Create(const Context& ctx, Payment& payment) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, PT(), payment); });
}

constexpr std::string_view kPaymentByID = "SELECT * FROM payments WHERE id = $1 ORDER BY id LIMIT 1";
// The single row is kept in a vector so that LoadRelations can serve this read as well as the list
// reads.
Result<Payment> PaymentRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<Payment> {
    auto rows = db::ReadRows(db::Exec(tx, kPaymentByID, db::P(id)), PT());
    // This must come before rows.front(), which is undefined on an empty vector. A missing payment
    // is thus an error, not a blank record.
    if (rows.empty()) return Fail(ErrRecordNotFound());
    LoadRelations(tx, rows);
    // front() yields a reference, so without the move the payment and its loaded items would be
    // copied just before rows is destroyed.
    return std::move(rows.front());
  });
}

constexpr std::string_view kPaymentsByOrder = "SELECT * FROM payments WHERE order_id = $1 ORDER BY created_at, id";
// An order without payments, or an unknown order id, gives an empty vector and not
// ErrRecordNotFound.
Result<std::vector<Payment>> PaymentRepositoryImpl::GetByOrderID(const Context& ctx, const UUID& order_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<Payment>> {
    auto rows = db::ReadRows(db::Exec(tx, kPaymentsByOrder, db::P(order_id)), PT());
    LoadRelations(tx, rows);
    return rows;
  });
}

// SUM over no rows is NULL in SQL. COALESCE turns that into 0, so an order without completed
// payments reads as a plain number.
constexpr std::string_view kTotalPaidByOrder =
    "SELECT COALESCE(SUM(amount), 0) FROM payments WHERE order_id = $1 AND status = $2";
Result<double> PaymentRepositoryImpl::GetTotalPaidByOrderID(const Context& ctx, const UUID& order_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<double> {
    double total = 0;
    db::Read(db::Exec(tx, kTotalPaidByOrder, db::P(order_id, entities::kPaymentStatusCompleted))[0][0], total);
    return total;
  });
}

// For a completed payment of 100 with nothing refunded and a refunded one of 60 with refund_amount
// 20, this gives 100 + 40 = 140, while GetTotalPaidByOrderID gives 100. Payments in other statuses
// are left out. The subtraction relies on refund_amount holding a number, since SUM skips a NULL
// difference.
constexpr std::string_view kNetPaidByOrder =
    "SELECT COALESCE(SUM(amount - refund_amount), 0) FROM payments WHERE order_id = $1 AND status IN ($2, $3)";
Result<double> PaymentRepositoryImpl::GetNetPaidByOrderID(const Context& ctx, const UUID& order_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<double> {
    double total = 0;
    // The parameters follow the placeholders: $1 is the order, $2 and $3 the two accepted
    // statuses.
    db::Read(db::Exec(tx, kNetPaidByOrder,
                      db::P(order_id, entities::kPaymentStatusCompleted, entities::kPaymentStatusRefunded))[0][0],
             total);
    return total;
  });
}

// There is no status condition, so a refund_amount counts even if the payment's status was changed
// again after the refund.
constexpr std::string_view kTotalRefundedByOrder =
    "SELECT COALESCE(SUM(refund_amount), 0) FROM payments WHERE order_id = $1";
Result<double> PaymentRepositoryImpl::GetTotalRefundedByOrderID(const Context& ctx, const UUID& order_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<double> {
    double total = 0;
    db::Read(db::Exec(tx, kTotalRefundedByOrder, db::P(order_id))[0][0], total);
    return total;
  });
}

// The stored row is not read first, so the caller passes the full refunded figure: a refund of 10
// followed by one of 15 must be sent as 25, because sending 15 leaves 15. Amount, reason, time,
// user and status go into one UpdateColumns call, which keeps them consistent with each other.
Status PaymentRepositoryImpl::RefundPayment(const Context& ctx, const UUID& id, double refund_amount,
                                            const std::string& reason, const UUID& refunded_by) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::UpdateColumns(tx, PT(), db::ToParam(id),
                             {{"refund_amount", db::ToParam(refund_amount)},
                              {"refund_reason", db::ToParam(reason)},
                              {"refunded_at", db::ToParam(Now())},
                              {"refunded_by", db::ToParam(refunded_by)},
                              {"status", db::ToParam(entities::kPaymentStatusRefunded)}});
  });
}

// db::Save writes the whole record, so a payment read earlier puts its old values back over
// changes made since. To change the status alone, use UpdateStatus.
Status PaymentRepositoryImpl::Update(const Context& ctx, Payment& payment) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, PT(), payment); });
}

// Leaves the refund columns alone. Setting the refunded status here records no refund amount, and
// GetNetPaidByOrderID would still count the payment less whatever refund_amount it already had;
// RefundPayment sets both.
Status PaymentRepositoryImpl::UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::UpdateColumns(tx, PT(), db::ToParam(id), {{"status", db::ToParam(status)}});
  });
}

constexpr std::string_view kPaymentDelete = "DELETE FROM payments WHERE id = $1";
// The number of deleted rows is not looked at, so an id without a row also returns Ok.
Status PaymentRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kPaymentDelete, db::P(id));
    return Ok();
  });
}

// --- payment order items ---------------------------------------------------

namespace {

// No sort order is needed, as the rows go into a map keyed by id.
constexpr std::string_view kPaymentsByIDs = "SELECT * FROM payments WHERE id = ANY($1::uuid[])";

constexpr std::string_view kOrderItemsByIDs = "SELECT * FROM order_items WHERE id = ANY($1::uuid[])";

// Loads each item's payment (without its own relations) and order item.
void LoadItemRelations(pqxx::transaction_base& tx, std::vector<PaymentOrderItem>& items) {
  // Covers a payment without items, for which GetByPaymentID passes an empty vector.
  if (items.empty()) return;
  std::vector<UUID> payment_ids, order_item_ids;
  for (const auto& i : items) {
    payment_ids.push_back(i.PaymentID);
    order_item_ids.push_back(i.OrderItemID);
  }
  // Items of the same payment end up pointing at one shared const Payment, so a payment covering
  // five items is read and stored once.
  std::unordered_map<UUID, std::shared_ptr<const Payment>> payments;
  for (auto& p : db::ReadRows(db::Exec(tx, kPaymentsByIDs, {db::UUIDArray(payment_ids)}), PT())) {
    // Copied before the move for the same reason as in LoadRelations.
    const UUID id = p.ID;
    payments[id] = std::make_shared<const Payment>(std::move(p));
  }
  std::unordered_map<UUID, std::shared_ptr<const entities::OrderItem>> order_items;
  for (auto& oi : db::ReadRows(db::Exec(tx, kOrderItemsByIDs, {db::UUIDArray(order_item_ids)}),
                               entities::OrderItem::Table())) {
    const UUID id = oi.ID;
    order_items[id] = std::make_shared<const entities::OrderItem>(std::move(oi));
  }
  for (auto& i : items) {
    // The two lookups are independent: an item whose payment or order item is not found keeps that
    // pointer as it was and still gets the other.
    if (auto it = payments.find(i.PaymentID); it != payments.end()) i.Payment = it->second;
    if (auto it = order_items.find(i.OrderItemID); it != order_items.end()) i.OrderItem = it->second;
  }
}

}  // namespace

std::shared_ptr<PaymentOrderItemRepositoryImpl> NewPaymentOrderItemRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<PaymentOrderItemRepositoryImpl>(std::move(db));
}

Status PaymentOrderItemRepositoryImpl::Create(const Context& ctx, PaymentOrderItem& item) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, IT(), item); });
}

constexpr std::string_view kPaymentItemByID =
    "SELECT * FROM payment_order_items WHERE id = $1 ORDER BY id LIMIT 1";
Result<PaymentOrderItem> PaymentOrderItemRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<PaymentOrderItem> {
    auto rows = db::ReadRows(db::Exec(tx, kPaymentItemByID, db::P(id)), IT());
    // Guards the front() below, as in the payment lookup.
    if (rows.empty()) return Fail(ErrRecordNotFound());
    LoadItemRelations(tx, rows);
    return std::move(rows.front());
  });
}

constexpr std::string_view kPaymentItemsByPayment =
    "SELECT * FROM payment_order_items WHERE payment_id = $1 ORDER BY created_at, id";
// A payment without items, or an unknown payment id, gives an empty vector, not an error.
Result<std::vector<PaymentOrderItem>> PaymentOrderItemRepositoryImpl::GetByPaymentID(const Context& ctx,
                                                                                    const UUID& payment_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<PaymentOrderItem>> {
    auto rows = db::ReadRows(db::Exec(tx, kPaymentItemsByPayment, db::P(payment_id)), IT());
    LoadItemRelations(tx, rows);
    return rows;
  });
}

// The join is needed because the query reaches the order through payments.order_id. If one payment
// covers 2 units of an order item and another covers 1, the result has a single row for it with 3.
constexpr std::string_view kPaidQuantitiesByOrder =
    "SELECT poi.order_item_id, SUM(poi.quantity) as total_quantity FROM payment_order_items poi "
    "JOIN payments p ON poi.payment_id = p.id WHERE p.order_id = $1 GROUP BY poi.order_item_id";
Result<PaidQuantities> PaymentOrderItemRepositoryImpl::GetPaidQuantitiesByOrderID(const Context& ctx,
                                                                                  const UUID& order_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<PaidQuantities> {
    PaidQuantities out;
    for (const auto& row : db::Exec(tx, kPaidQuantitiesByOrder, db::P(order_id))) {
      UUID item{};
      std::int64_t quantity = 0;
      db::Read(row[0], item);
      db::Read(row[1], quantity);
      // Plain assignment is enough: GROUP BY yields one row per order item, so no earlier entry is
      // overwritten.
      out[item] = quantity;
    }
    return out;
  });
}

Status PaymentOrderItemRepositoryImpl::Update(const Context& ctx, PaymentOrderItem& item) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, IT(), item); });
}

constexpr std::string_view kPaymentItemDelete = "DELETE FROM payment_order_items WHERE id = $1";
// Removes only the item row and, as with payments, returns Ok when the id matches nothing.
Status PaymentOrderItemRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kPaymentItemDelete, db::P(id));
    return Ok();
  });
}

}  // namespace pos::repository
