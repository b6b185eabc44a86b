/*
 * Builds an order's answer record from its row together with the loaded items and payments. The
 * plain columns are copied first, then one pass over the payments gathers the paid total, the
 * payment count, the split type and the units paid per item. The items are converted after that
 * pass because they look up their paid units in its result.
 */
#include "internal/mappers/order_mapper.hpp"

#include <boost/uuid/uuid_hash.hpp>

#include <unordered_map>

#include "internal/mappers/payment_mapper.hpp"

namespace pos::mappers {

models::OrderItemResponse OrderItemEntityToResponse(const entities::OrderItem& i) {
  models::OrderItemResponse r;
  r.id = i.ID;
  r.order_id = i.OrderID;
  r.product_id = i.ProductID;
  // Product and variant are checked separately, since either may not be loaded; the ids are copied
  // regardless.
  if (i.Product) {
    r.product_name = i.Product->Name;
    r.printer_type = i.Product->PrinterType;
  }
  r.product_variant_id = i.ProductVariantID;
  if (i.ProductVariant) r.product_variant_name = i.ProductVariant->Name;
  r.quantity = i.Quantity;
  r.unit_price = i.UnitPrice;
  r.total_price = i.TotalPrice;
  r.unit_cost = i.UnitCost;
  r.total_cost = i.TotalCost;
  r.refund_amount = i.RefundAmount;
  r.refund_quantity = i.RefundQuantity;
  r.is_partially_refunded = i.IsPartiallyRefunded;
  r.is_fully_refunded = i.IsFullyRefunded;
  // Takes the list out of its column wrapper.
  r.modifiers = i.Modifiers.items;
  r.notes = i.Notes;
  r.metadata = i.Metadata;
  r.status = i.Status;
  r.created_at = i.CreatedAt;
  r.updated_at = i.UpdatedAt;
  return r;
}

models::OrderResponse OrderEntityToResponse(const entities::Order& o) {
  models::OrderResponse r;
  r.id = o.ID;
  r.organization_id = o.OrganizationID;
  r.outlet_id = o.OutletID;
  r.user_id = o.UserID;
  r.customer_id = o.CustomerID;
  r.order_number = o.OrderNumber;
  r.table_number = o.TableNumber;
  r.order_type = o.OrderType;
  r.status = o.Status;
  r.subtotal = o.Subtotal;
  r.tax_amount = o.TaxAmount;
  r.discount_amount = o.DiscountAmount;
  r.total_amount = o.TotalAmount;
  r.total_cost = o.TotalCost;
  r.remaining_amount = o.RemainingAmount;
  r.payment_status = o.PaymentStatus;
  r.refund_amount = o.RefundAmount;
  r.is_void = o.IsVoid;
  r.is_refund = o.IsRefund;
  r.void_reason = o.VoidReason;
  r.voided_at = o.VoidedAt;
  r.voided_by = o.VoidedBy;
  r.refund_reason = o.RefundReason;
  r.refunded_at = o.RefundedAt;
  r.refunded_by = o.RefundedBy;
  r.metadata = o.Metadata;
  r.created_at = o.CreatedAt;
  r.updated_at = o.UpdatedAt;

  // Units paid count every payment's items, refunded payments included.
  std::unordered_map<entities::UUID, std::int64_t> paid;
  for (const auto& p : o.Payments) {
    // Only completed payments add to total_paid, but every payment counts. With a completed
    // payment of 60 and another of 40 in a different status, 60 is added and payment_count goes up
    // by 2.
    if (p.Status == entities::kPaymentStatusCompleted) r.total_paid += p.Amount;
    ++r.payment_count;
    // The first payment that has a split type and more than one part decides for the whole order;
    // later ones don't replace it. A payment with SplitTotal 1 is not taken as a split.
    if (!r.split_type && p.SplitType && p.SplitTotal > 1) r.split_type = p.SplitType;
    // A missing key starts at 0, so payments covering 2 and then 1 units of the same item leave 3
    // under its id.
    for (const auto& pi : p.PaymentOrderItems) paid[pi.OrderItemID] += pi.Quantity;
  }
  r.order_items.reserve(o.OrderItems.size());
  for (const auto& i : o.OrderItems) {
    auto item = OrderItemEntityToResponse(i);
    // An item that no payment refers to isn't in the map and keeps the paid_quantity it was
    // created with.
    if (auto it = paid.find(i.ID); it != paid.end()) item.paid_quantity = it->second;
    r.order_items.push_back(std::move(item));
  }
  r.payments.reserve(o.Payments.size());
  for (const auto& p : o.Payments) r.payments.push_back(PaymentEntityToResponse(p));
  return r;
}

}  // namespace pos::mappers
