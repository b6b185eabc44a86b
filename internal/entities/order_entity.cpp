#include "internal/entities/order_entity.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "internal/db/table.hpp"
#include "internal/util/json_read.hpp"

namespace pos::entities {

Result<Modifiers> Modifiers::Scan(const db::JsonMap::ScanValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return Modifiers{};
  const auto* bytes = std::get_if<std::string>(&v);
  if (!bytes) return Fail("type assertion to []byte failed");
  auto j = util::ReadJson(*bytes);
  if (!j) return Fail("invalid JSON in modifiers column");
  Modifiers m;
  if (j->is_null()) return m;
  if (!j->is_array()) return Fail("JSON in modifiers column is not a list");
  m.items.reserve(j->size());
  for (auto& e : *j) m.items.push_back(std::move(e));
  return m;
}

// Starting from an explicit array makes an empty list come out as "[]"; a default Json would be
// written as "null".
db::Param ToParam(const Modifiers& m) {
  db::Json list = db::Json::array();
  for (const auto& e : m.items) list.push_back(e);
  return list.dump();
}

void Read(const pqxx::field& f, Modifiers& out) {
  db::JsonMap::ScanValue v;
  // A NULL field leaves v in its default state, which keeps it distinct from zero-length text, as
  // that would fail to parse.
  if (!f.is_null()) v = std::string(f.c_str(), f.size());
  auto m = Modifiers::Scan(v);
  // Read returns nothing, so a failed scan leaves as an exception, with out untouched. Inside
  // db::RunIn it becomes an error value without marking the transaction aborted, since it is not a
  // pqxx::failure.
  if (!m) throw std::runtime_error(m.error().message());
  out = std::move(*m);
}

// The widths are minimums: 2025, 3 and 1234567 give "ORD/202503/1234567". Numbers of one month
// therefore sort correctly as text only up to 999999.
std::string FormatOrderNumber(int year, int month, std::int64_t sequence) {
  return fmt::format("ORD/{:04d}{:02d}/{:06d}", year, month, sequence);
}

namespace {

// This hook takes the place of the generic one in the orders table, so it has to call BeforeCreate
// itself or a nil id would stay nil.
void BeforeCreateOrder(Order& o) {
  BeforeCreate(o);
  if (o.OrderNumber.empty()) {
    // Used only when the caller set no number. Fractions of a second are dropped, so 1700000000.9
    // gives "ORD/1700000000", without the month part that FormatOrderNumber writes.
    const auto secs = std::chrono::floor<std::chrono::seconds>(Now()).time_since_epoch().count();
    o.OrderNumber = fmt::format("ORD/{}", secs);
  }
}

}  // namespace

const db::Table<Order>& Order::Table() {
  using O = Order;
  // OrderItems and Payments have no entry, so they are not part of the row. GetTotalPaid and
  // IsFullyPaid depend on Payments having been loaded first.
  static const db::Table<O> t{
      "orders",
      {
          db::Col("id", &O::ID, db::Expression()),
          db::Col("organization_id", &O::OrganizationID),
          db::Col("outlet_id", &O::OutletID),
          db::Col("user_id", &O::UserID),
          db::Col("customer_id", &O::CustomerID),
          db::Col("order_number", &O::OrderNumber),
          db::Col("table_number", &O::TableNumber),
          db::Col("order_type", &O::OrderType),
          db::Col("status", &O::Status, db::Literal("pending")),
          db::Col("subtotal", &O::Subtotal),
          db::Col("tax_amount", &O::TaxAmount),
          db::Col("discount_amount", &O::DiscountAmount, db::Literal("0.00")),
          db::Col("total_amount", &O::TotalAmount),
          db::Col("total_cost", &O::TotalCost, db::Literal("0.00")),
          db::Col("remaining_amount", &O::RemainingAmount, db::Literal("0.00")),
          db::Col("payment_status", &O::PaymentStatus, db::Literal("pending")),
          db::Col("refund_amount", &O::RefundAmount, db::Literal("0.00")),
          db::Col("is_void", &O::IsVoid, db::Literal("false")),
          db::Col("is_refund", &O::IsRefund, db::Literal("false")),
          db::Col("void_reason", &O::VoidReason),
          db::Col("voided_at", &O::VoidedAt),
          db::Col("voided_by", &O::VoidedBy),
          db::Col("refund_reason", &O::RefundReason),
          db::Col("refunded_at", &O::RefundedAt),
          db::Col("refunded_by", &O::RefundedBy),
          db::Col("metadata", &O::Metadata),
          db::CreatedAt("created_at", &O::CreatedAt),
          db::UpdatedAt("updated_at", &O::UpdatedAt),
      },
      BeforeCreateOrder,
  };
  return t;
}

const db::Table<OrderItem>& OrderItem::Table() {
  using I = OrderItem;
  // The literal for modifiers is the same "[]" that ToParam writes for an empty list, so keep the
  // two alike.
  static const db::Table<I> t{
      "order_items",
      {
          db::Col("id", &I::ID, db::Expression()),
          db::Col("order_id", &I::OrderID),
          db::Col("product_id", &I::ProductID),
          db::Col("product_variant_id", &I::ProductVariantID),
          db::Col("quantity", &I::Quantity),
          db::Col("unit_price", &I::UnitPrice),
          db::Col("total_price", &I::TotalPrice),
          db::Col("unit_cost", &I::UnitCost, db::Literal("0.00")),
          db::Col("total_cost", &I::TotalCost, db::Literal("0.00")),
          db::Col("refund_amount", &I::RefundAmount, db::Literal("0.00")),
          db::Col("refund_quantity", &I::RefundQuantity, db::Literal("0")),
          db::Col("is_partially_refunded", &I::IsPartiallyRefunded, db::Literal("false")),
          db::Col("is_fully_refunded", &I::IsFullyRefunded, db::Literal("false")),
          db::Col("refund_reason", &I::RefundReason),
          db::Col("refunded_at", &I::RefundedAt),
          db::Col("refunded_by", &I::RefundedBy),
          db::Col("modifiers", &I::Modifiers, db::Literal("[]")),
          db::Col("notes", &I::Notes),
          db::Col("metadata", &I::Metadata),
          db::Col("status", &I::Status, db::Literal("pending")),
          db::CreatedAt("created_at", &I::CreatedAt),
          db::UpdatedAt("updated_at", &I::UpdatedAt),
      },
      BeforeCreate<I>,
  };
  return t;
}

const db::Table<OrderSequence>& OrderSequence::Table() {
  using S = OrderSequence;
  // The literal 0 matches a fresh SequenceNumber and means that no number has been handed out yet.
  // Nothing here advances the counter.
  static const db::Table<S> t{
      "order_sequences",
      {
          db::Col("id", &S::ID, db::Expression()),
          db::Col("organization_id", &S::OrganizationID),
          db::Col("outlet_id", &S::OutletID),
          db::Col("year", &S::Year),
          db::Col("month", &S::Month),
          db::Col("sequence_number", &S::SequenceNumber, db::Literal("0")),
          db::CreatedAt("created_at", &S::CreatedAt),
          db::UpdatedAt("updated_at", &S::UpdatedAt),
      },
      BeforeCreate<S>,
  };
  return t;
}

}  // namespace pos::entities
