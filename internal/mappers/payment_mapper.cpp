/*
 * Takes a payment, with the order items it covers, from row to internal record and from record to
 * HTTP body. The method's name and type are read from the linked row in the first step only; the
 * second copies what the record holds. OrderEntityToResponse uses the first step for each payment
 * of an order.
 */
#include "internal/mappers/payment_mapper.hpp"

#include "internal/entities/payment_method_entity.hpp"

namespace pos::mappers {

models::PaymentResponse PaymentEntityToResponse(const entities::Payment& p) {
  models::PaymentResponse r;
  r.id = p.ID;
  r.order_id = p.OrderID;
  r.payment_method_id = p.PaymentMethodID;
  // The id is copied even when the method isn't loaded, so a filled payment_method_id doesn't
  // promise a name or type.
  if (p.PaymentMethod) {
    r.payment_method_name = p.PaymentMethod->Name;
    r.payment_method_type = p.PaymentMethod->Type;
  }
  r.amount = p.Amount;
  r.status = p.Status;
  r.transaction_id = p.TransactionID;
  r.split_number = p.SplitNumber;
  r.split_total = p.SplitTotal;
  r.split_type = p.SplitType;
  r.split_description = p.SplitDescription;
  r.refund_amount = p.RefundAmount;
  r.refund_reason = p.RefundReason;
  r.refunded_at = p.RefundedAt;
  r.refunded_by = p.RefundedBy;
  r.metadata = p.Metadata;
  r.created_at = p.CreatedAt;
  r.updated_at = p.UpdatedAt;
  for (const auto& i : p.PaymentOrderItems) {
    // The values go in by position. The row's Quantity is not among them; OrderEntityToResponse
    // sums it into each item's paid_quantity instead.
    r.payment_order_items.push_back({i.ID, i.PaymentID, i.OrderItemID, i.Amount, i.CreatedAt, i.UpdatedAt});
  }
  return r;
}

contract::PaymentResponse PaymentModelToContract(const models::PaymentResponse& p) {
  contract::PaymentResponse r;
  r.id = p.id;
  r.order_id = p.order_id;
  r.payment_method_id = p.payment_method_id;
  r.payment_method_name = p.payment_method_name;
  r.payment_method_type = p.payment_method_type;
  r.amount = p.amount;
  r.status = p.status;
  r.transaction_id = p.transaction_id;
  r.split_number = p.split_number;
  r.split_total = p.split_total;
  r.split_type = p.split_type;
  r.split_description = p.split_description;
  r.refund_amount = p.refund_amount;
  r.refund_reason = p.refund_reason;
  r.refunded_at = p.refunded_at;
  r.refunded_by = p.refunded_by;
  r.metadata = p.metadata;
  r.created_at = p.created_at;
  r.updated_at = p.updated_at;
  // Items keep the order they were loaded in, and a payment without items yields an empty list.
  for (const auto& i : p.payment_order_items) {
    // Filled by position too, so a change to the item's members must be matched here and in
    // PaymentEntityToResponse.
    r.payment_order_items.push_back({i.id, i.payment_id, i.order_item_id, i.amount, i.created_at, i.updated_at});
  }
  return r;
}

}  // namespace pos::mappers
