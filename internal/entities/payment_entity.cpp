#include "internal/entities/payment_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<Payment>& Payment::Table() {
  using P = Payment;
  // The two split defaults together read as part 1 of 1, a payment that is not divided.
  // PaymentMethod and PaymentOrderItems come from other tables, so they have no column here.
  static const db::Table<P> t{
      "payments",
      {
          db::Col("id", &P::ID, db::Expression()),
          db::Col("order_id", &P::OrderID),
          db::Col("payment_method_id", &P::PaymentMethodID),
          db::Col("amount", &P::Amount),
          db::Col("status", &P::Status, db::Literal("pending")),
          db::Col("transaction_id", &P::TransactionID),
          db::Col("split_number", &P::SplitNumber, db::Literal("1")),
          db::Col("split_total", &P::SplitTotal, db::Literal("1")),
          db::Col("split_type", &P::SplitType),
          db::Col("split_description", &P::SplitDescription),
          db::Col("refund_amount", &P::RefundAmount, db::Literal("0.00")),
          db::Col("refund_reason", &P::RefundReason),
          db::Col("refunded_at", &P::RefundedAt),
          db::Col("refunded_by", &P::RefundedBy),
          db::Col("metadata", &P::Metadata),
          db::CreatedAt("created_at", &P::CreatedAt),
          db::UpdatedAt("updated_at", &P::UpdatedAt),
      },
      BeforeCreate<P>,
  };
  return t;
}

const db::Table<PaymentOrderItem>& PaymentOrderItem::Table() {
  using I = PaymentOrderItem;
  // Payment and OrderItem are loaded objects; only their ids are stored.
  static const db::Table<I> t{
      "payment_order_items",
      {
          db::Col("id", &I::ID, db::Expression()),
          db::Col("payment_id", &I::PaymentID),
          db::Col("order_item_id", &I::OrderItemID),
          db::Col("quantity", &I::Quantity, db::Literal("0")),
          db::Col("amount", &I::Amount),
          db::CreatedAt("created_at", &I::CreatedAt),
          db::UpdatedAt("updated_at", &I::UpdatedAt),
      },
      BeforeCreate<I>,
  };
  return t;
}

}  // namespace pos::entities
