/*
 * Ties the order, payment, split bill, void and refund bodies to their JSON keys and writes the
 * order and split bill answers. Each JsonFields hands out one static table, built at its first
 * call and shared by later ones. The answers nest: a list or add answer runs List, which calls
 * ToJson on each row, and an order does the same for its items and payments. Missing values follow
 * two styles, an explicit null or no key at all, and a client can see the difference.
 */
#include "internal/contract/order_contract.hpp"

#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {
namespace {

// True only for an object with at least one key: {"a":1} passes, while null, {} and [1] do not.
// The type test is needed because empty() alone would let a filled array or a number through.
bool HasEntries(const db::JsonMap& m) { return m.value.is_object() && !m.value.empty(); }

template <class T>
Json List(const std::vector<T>& rows) {
  // Starts as an array and not as a default Json, so that no rows give [] instead of null. The
  // rows keep their order.
  Json out = Json::array();
  for (const auto& r : rows) out.push_back(r.ToJson());
  return out;
}

}  // namespace

const router::JsonRecord<CreateOrderItemRequest>& CreateOrderItemRequest::JsonFields() {
  using R = CreateOrderItemRequest;
  // Both CreateOrderRequest and AddToOrderRequest hold a vector of this item, so a key added here
  // concerns both bodies.
  static const auto r = router::JsonRecord<R>("CreateOrderItemRequest")
                            .Field("product_id", &R::product_id)
                            .Field("product_variant_id", &R::product_variant_id)
                            .Field("quantity", &R::quantity)
                            .Field("unit_price", &R::unit_price)
                            .Field("modifiers", &R::modifiers)
                            .Field("notes", &R::notes)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<CreateOrderRequest>& CreateOrderRequest::JsonFields() {
  using R = CreateOrderRequest;
  // table_id and table_number are separate keys, so a body may carry either, both or neither.
  static const auto r = router::JsonRecord<R>("CreateOrderRequest")
                            .Field("outlet_id", &R::outlet_id)
                            .Field("user_id", &R::user_id)
                            .Field("customer_id", &R::customer_id)
                            .Field("table_id", &R::table_id)
                            .Field("table_number", &R::table_number)
                            .Field("order_type", &R::order_type)
                            .Field("notes", &R::notes)
                            .Field("order_items", &R::order_items)
                            .Field("customer_name", &R::customer_name);
  return r;
}

const router::JsonRecord<AddToOrderRequest>& AddToOrderRequest::JsonFields() {
  using R = AddToOrderRequest;
  // notes and metadata exist at two levels of this body: here for the request as a whole, and
  // again inside each entry of order_items.
  static const auto r = router::JsonRecord<R>("AddToOrderRequest")
                            .Field("order_items", &R::order_items)
                            .Field("notes", &R::notes)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<UpdateOrderRequest>& UpdateOrderRequest::JsonFields() {
  using R = UpdateOrderRequest;
  // Items, customer and every amount but the discount have no key here, so this body cannot reach
  // them. The customer is set through SetOrderCustomerRequest instead.
  static const auto r = router::JsonRecord<R>("UpdateOrderRequest")
                            .Field("table_number", &R::table_number)
                            .Field("status", &R::status)
                            .Field("discount_amount", &R::discount_amount)
                            .Field("notes", &R::notes)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<SetOrderCustomerRequest>& SetOrderCustomerRequest::JsonFields() {
  using R = SetOrderCustomerRequest;
  static const auto r = router::JsonRecord<R>("SetOrderCustomerRequest").Field("customer_id", &R::customer_id);
  return r;
}

Json OrderItemResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["order_id"] = util::ToString(order_id);
  j["product_id"] = util::ToString(product_id);
  j["product_name"] = product_name;
  // A missing variant gives null here, while its name on the next line loses the key: such an item
  // has "product_variant_id": null and no product_variant_name.
  j["product_variant_id"] = product_variant_id ? Json(util::ToString(*product_variant_id)) : Json();
  if (product_variant_name) j["product_variant_name"] = *product_variant_name;
  j["quantity"] = quantity;
  j["unit_price"] = Number(unit_price);
  j["total_price"] = Number(total_price);
  // An item without modifiers answers [], so this key is always present, unlike notes and metadata
  // below.
  Json mods = Json::array();
  for (const auto& m : modifiers) mods.push_back(m);
  j["modifiers"] = std::move(mods);
  if (notes) j["notes"] = *notes;
  if (HasEntries(metadata)) j["metadata"] = metadata.value;
  j["status"] = status;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  j["printer_type"] = printer_type;
  j["paid_quantity"] = paid_quantity;
  return j;
}

Json OrderResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["order_number"] = order_number;
  j["outlet_id"] = util::ToString(outlet_id);
  j["user_id"] = util::ToString(user_id);
  // Null for an order without a table number; the key itself is always written.
  j["table_number"] = table_number ? Json(*table_number) : Json();
  j["order_type"] = order_type;
  j["status"] = status;
  // Amounts go through Number instead of going in as raw doubles. Do the same for a new amount, or
  // it may be written differently from its neighbours.
  j["subtotal"] = Number(subtotal);
  j["tax_amount"] = Number(tax_amount);
  j["discount_amount"] = Number(discount_amount);
  j["total_amount"] = Number(total_amount);
  j["total_cost"] = Number(total_cost);
  j["remaining_amount"] = Number(remaining_amount);
  j["payment_status"] = payment_status;
  j["refund_amount"] = Number(refund_amount);
  j["is_void"] = is_void;
  j["is_refund"] = is_refund;
  // Each void and refund detail depends on its own member, not on is_void or is_refund. A voided
  // order with only void_reason set writes that key and leaves out voided_at and voided_by.
  if (void_reason) j["void_reason"] = *void_reason;
  if (voided_at) j["voided_at"] = FormatRFC3339(*voided_at);
  if (voided_by) j["voided_by"] = util::ToString(*voided_by);
  if (refund_reason) j["refund_reason"] = *refund_reason;
  if (refunded_at) j["refunded_at"] = FormatRFC3339(*refunded_at);
  if (refunded_by) j["refunded_by"] = util::ToString(*refunded_by);
  // Keeps the key in the body with null, where an item's unset notes drop theirs.
  j["notes"] = Json();
  if (HasEntries(metadata)) j["metadata"] = metadata.value;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  // Empty lists lose their keys here, so an answer without "payments" does not say whether there
  // were none or they were not filled in. payment_count and total_paid are members of their own
  // and are written either way.
  if (!order_items.empty()) j["order_items"] = List(order_items);
  if (!payments.empty()) j["payments"] = List(payments);
  j["total_paid"] = Number(total_paid);
  j["payment_count"] = payment_count;
  if (split_type) j["split_type"] = *split_type;
  return j;
}

Json AddToOrderResponse::ToJson() const {
  // A brace list of pairs that each begin with a string becomes a JSON object, not an array.
  // added_items is [] when nothing was added, whereas order_items inside updated_order would be
  // missing.
  return Json{{"order_id", util::ToString(order_id)},
              {"order_number", order_number},
              {"added_items", List(added_items)},
              {"updated_order", updated_order.ToJson()}};
}

Json ListOrdersResponse::ToJson() const {
  // payments is a list of its own beside the orders, and an order may carry payments as well. A
  // page without rows still has both keys, each with [].
  return Json{{"orders", List(orders)},       {"payments", List(payments)}, {"total_count", total_count},
              {"page", page},                 {"limit", limit},             {"total_pages", total_pages}};
}

Json SetOrderCustomerResponse::ToJson() const {
  return Json{{"order_id", util::ToString(order_id)},
              {"customer_id", util::ToString(customer_id)},
              {"message", message}};
}

// Payments, split bills, voids and refunds.

const router::JsonRecord<PaymentOrderItemRequest>& PaymentOrderItemRequest::JsonFields() {
  using R = PaymentOrderItemRequest;
  // Names an order item with an amount of money, where the split bill item further down names one
  // with a quantity.
  static const auto r = router::JsonRecord<R>("PaymentOrderItemRequest")
                            .Field("order_item_id", &R::order_item_id)
                            .Field("amount", &R::amount);
  return r;
}

const router::JsonRecord<CreatePaymentRequest>& CreatePaymentRequest::JsonFields() {
  using R = CreatePaymentRequest;
  // The split keys are bound one by one, and the table does not link them: split_number can arrive
  // without split_total.
  static const auto r = router::JsonRecord<R>("CreatePaymentRequest")
                            .Field("order_id", &R::order_id)
                            .Field("payment_method_id", &R::payment_method_id)
                            .Field("amount", &R::amount)
                            .Field("transaction_id", &R::transaction_id)
                            .Field("split_number", &R::split_number)
                            .Field("split_total", &R::split_total)
                            .Field("split_type", &R::split_type)
                            .Field("split_description", &R::split_description)
                            .Field("payment_order_items", &R::payment_order_items)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<RefundPaymentRequest>& RefundPaymentRequest::JsonFields() {
  using R = RefundPaymentRequest;
  static const auto r = router::JsonRecord<R>("RefundPaymentRequest")
                            .Field("refund_amount", &R::refund_amount)
                            .Field("reason", &R::reason);
  return r;
}

const router::JsonRecord<SplitBillItemRequest>& SplitBillItemRequest::JsonFields() {
  using R = SplitBillItemRequest;
  static const auto r = router::JsonRecord<R>("SplitBillItemRequest")
                            .Field("order_item_id", &R::order_item_id)
                            .Field("quantity", &R::quantity);
  return r;
}

const router::JsonRecord<SplitBillRequest>& SplitBillRequest::JsonFields() {
  using R = SplitBillRequest;
  // The items bound here carry quantities, but those of SplitBillResponse carry amounts, so the
  // conversion has to take place between the two.
  static const auto r = router::JsonRecord<R>("SplitBillRequest")
                            .Field("order_id", &R::order_id)
                            .Field("organization_id", &R::organization_id)
                            .Field("payment_method_id", &R::payment_method_id)
                            .Field("customer_id", &R::customer_id)
                            .Field("type", &R::type)
                            .Field("items", &R::items)
                            .Field("amount", &R::amount);
  return r;
}

Json SplitBillResponse::ToJson() const {
  Json j;
  j["payment_id"] = util::ToString(payment_id);
  j["order_id"] = util::ToString(order_id);
  j["customer_id"] = util::ToString(customer_id);
  j["type"] = type;
  // Put in as a plain double, as are the item amounts below, without the Number step the order
  // totals take.
  j["amount"] = amount;
  if (!items.empty()) {
    Json list = Json::array();
    // Built in place because SplitBillItemResponse has no ToJson, which List would need.
    for (const auto& it : items) list.push_back(Json{{"order_item_id", util::ToString(it.order_item_id)}, {"amount", it.amount}});
    j["items"] = std::move(list);
  }
  j["message"] = message;
  return j;
}

const router::JsonRecord<VoidItemRequest>& VoidItemRequest::JsonFields() {
  using R = VoidItemRequest;
  static const auto r = router::JsonRecord<R>("VoidItemRequest")
                            .Field("order_item_id", &R::order_item_id)
                            .Field("quantity", &R::quantity);
  return r;
}

const router::JsonRecord<VoidOrderRequest>& VoidOrderRequest::JsonFields() {
  using R = VoidOrderRequest;
  static const auto r = router::JsonRecord<R>("VoidOrderRequest")
                            .Field("order_id", &R::order_id)
                            .Field("reason", &R::reason)
                            .Field("type", &R::type)
                            .Field("items", &R::items);
  return r;
}

const router::JsonRecord<RefundOrderItemRequest>& RefundOrderItemRequest::JsonFields() {
  using R = RefundOrderItemRequest;
  static const auto r = router::JsonRecord<R>("RefundOrderItemRequest")
                            .Field("order_item_id", &R::order_item_id)
                            .Field("refund_quantity", &R::refund_quantity)
                            .Field("refund_amount", &R::refund_amount)
                            .Field("reason", &R::reason);
  return r;
}

const router::JsonRecord<RefundOrderRequest>& RefundOrderRequest::JsonFields() {
  using R = RefundOrderRequest;
  // reason and refund_amount occur both here and in each entry of order_items, and the two levels
  // stay apart: {"refund_amount": 10, "order_items": [{"refund_amount": 4}]} has 10 for the order
  // and 4 for the item.
  static const auto r = router::JsonRecord<R>("RefundOrderRequest")
                            .Field("reason", &R::reason)
                            .Field("refund_amount", &R::refund_amount)
                            .Field("order_items", &R::order_items);
  return r;
}

}  // namespace pos::contract
