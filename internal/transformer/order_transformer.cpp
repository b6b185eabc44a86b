/*
 * Copies order, payment, split bill, void and refund records between their HTTP form and their
 * internal form. Requests go one way and answers the other, with small shared helpers for item
 * lists, single items and optional query texts. The functions keep no state and report no errors:
 * a query text that cannot be read just leaves its filter unset, and amounts, statuses and types
 * are copied without being checked. Larger answers are built from smaller ones, so a change to the
 * item or order conversion shows in several responses.
 */
#include "internal/transformer/order_transformer.hpp"

#include "internal/mappers/payment_mapper.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/date_util.hpp"
#include "internal/util/uuid.hpp"

namespace pos::transformer {
namespace {

// Shared by order creation and by adding to an existing order, so both read item lines alike.
// Order and duplicates are kept: two lines for the same product stay two lines.
std::vector<models::CreateOrderItemRequest> ItemsToModel(const std::vector<contract::CreateOrderItemRequest>& items) {
  std::vector<models::CreateOrderItemRequest> out;
  out.reserve(items.size());
  for (const auto& i : items) {
    models::CreateOrderItemRequest m;
    m.product_id = i.product_id;
    m.product_variant_id = i.product_variant_id;
    m.quantity = i.quantity;
    m.unit_price = i.unit_price;
    m.modifiers.reserve(i.modifiers.size());
    // The body wraps each modifier in a record; the internal item keeps just the wrapped value.
    for (const auto& mod : i.modifiers) m.modifiers.push_back(mod.value);
    m.notes = i.notes;
    m.metadata = i.metadata;
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<boost::uuids::uuid> IdOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return util::ParseUUID(*text);
}

// The result has three states: unset means no filter, while a parsed false is a filter of its own
// that asks for orders where the flag is not set.
std::optional<bool> TruthOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return router::ParseBoolText(*text);
}

// An empty text counts as absent, so a query such as "status=" does not become a filter for an
// empty status. Other texts pass unchanged, even ones that name no known status.
std::optional<std::string> TextOrNone(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Fields are assigned one by one, so a field added to both records still compiles without a line
// here but reaches the client with its default value.
contract::OrderItemResponse ItemToContract(const models::OrderItemResponse& i) {
  contract::OrderItemResponse r;
  r.id = i.id;
  r.order_id = i.order_id;
  r.product_id = i.product_id;
  r.product_name = i.product_name;
  r.product_variant_id = i.product_variant_id;
  r.product_variant_name = i.product_variant_name;
  r.quantity = i.quantity;
  r.unit_price = i.unit_price;
  r.total_price = i.total_price;
  r.modifiers = i.modifiers;
  r.notes = i.notes;
  r.metadata = i.metadata;
  r.status = i.status;
  r.created_at = i.created_at;
  r.updated_at = i.updated_at;
  r.printer_type = i.printer_type;
  r.paid_quantity = i.paid_quantity;
  return r;
}

}  // namespace

models::CreateOrderRequest CreateOrderRequestToModel(const contract::CreateOrderRequest& req) {
  models::CreateOrderRequest m;
  m.outlet_id = req.outlet_id;
  m.table_id = req.table_id;
  m.table_number = req.table_number;
  m.order_type = req.order_type;
  m.notes = req.notes;
  m.order_items = ItemsToModel(req.order_items);
  m.customer_id = req.customer_id;
  m.customer_name = req.customer_name;
  return m;
}

models::AddToOrderRequest AddToOrderRequestToModel(const contract::AddToOrderRequest& req) {
  // The values are matched to the fields by position, so their order must follow the declaration
  // in models::AddToOrderRequest; swapping neighbours of the same type would compile and mix up
  // the data.
  return {ItemsToModel(req.order_items), req.notes, req.metadata};
}

models::UpdateOrderRequest UpdateOrderRequestToModel(const contract::UpdateOrderRequest& req) {
  // Positional as well: reordering the fields of models::UpdateOrderRequest requires the same
  // change here.
  return {req.table_number, req.status, req.discount_amount, req.notes, req.metadata};
}

models::ListOrdersRequest ListOrdersQueryToModel(const contract::ListOrdersQuery& q) {
  models::ListOrdersRequest m;
  m.outlet_id = IdOrNone(q.outlet_id);
  m.user_id = IdOrNone(q.user_id);
  m.customer_id = IdOrNone(q.customer_id);
  m.order_type = TextOrNone(q.order_type);
  m.status = TextOrNone(q.status);
  m.payment_status = TextOrNone(q.payment_status);
  m.is_void = TruthOrNone(q.is_void);
  m.is_refund = TruthOrNone(q.is_refund);
  // An empty side is a success with no point, so one-sided ranges work: "05-03-2024" with an empty
  // date_to sets date_from to 2024-03-04 17:00 UTC, midnight in Jakarta, and leaves date_to unset.
  // With "05-03-2024" and "2024-03-06" the parse fails, the block is skipped and the orders are
  // not limited by date.
  if (auto range = util::ParseDateRangeToJakartaTime(q.date_from.value_or(""), q.date_to.value_or(""))) {
    m.date_from = range->first;
    m.date_to = range->second;
  }
  // Search text and paging go through as they came; no bounds are applied to page or limit at this
  // point.
  m.search = q.search;
  m.page = q.page;
  m.limit = q.limit;
  return m;
}

// Also used for the updated order in AddToOrderModelToContract and for each row of
// ListOrdersModelToContract.
contract::OrderResponse OrderModelToContract(const models::OrderResponse& o) {
  contract::OrderResponse r;
  r.id = o.id;
  r.order_number = o.order_number;
  r.outlet_id = o.outlet_id;
  r.user_id = o.user_id;
  r.table_number = o.table_number;
  r.order_type = o.order_type;
  r.status = o.status;
  r.subtotal = o.subtotal;
  r.tax_amount = o.tax_amount;
  r.discount_amount = o.discount_amount;
  r.total_amount = o.total_amount;
  r.total_cost = o.total_cost;
  r.remaining_amount = o.remaining_amount;
  r.payment_status = o.payment_status;
  r.refund_amount = o.refund_amount;
  r.is_void = o.is_void;
  r.is_refund = o.is_refund;
  r.void_reason = o.void_reason;
  r.voided_at = o.voided_at;
  r.voided_by = o.voided_by;
  r.refund_reason = o.refund_reason;
  r.refunded_at = o.refunded_at;
  r.refunded_by = o.refunded_by;
  r.metadata = o.metadata;
  r.created_at = o.created_at;
  r.updated_at = o.updated_at;
  r.order_items.reserve(o.order_items.size());
  for (const auto& i : o.order_items) r.order_items.push_back(ItemToContract(i));
  r.payments.reserve(o.payments.size());
  for (const auto& p : o.payments) r.payments.push_back(mappers::PaymentModelToContract(p));
  // The paid total and the payment count come from the internal record; they are not worked out
  // from the payments copied just above.
  r.total_paid = o.total_paid;
  r.payment_count = o.payment_count;
  r.split_type = o.split_type;
  return r;
}

contract::AddToOrderResponse AddToOrderModelToContract(const models::AddToOrderResponse& res) {
  contract::AddToOrderResponse r;
  r.order_id = res.order_id;
  r.order_number = res.order_number;
  // Holds just the lines reported as added, while updated_order below carries the order with its
  // own item list.
  for (const auto& i : res.added_items) r.added_items.push_back(ItemToContract(i));
  r.updated_order = OrderModelToContract(res.updated_order);
  return r;
}

contract::ListOrdersResponse ListOrdersModelToContract(const models::ListOrdersResponse& res) {
  contract::ListOrdersResponse r;
  for (const auto& o : res.orders) r.orders.push_back(OrderModelToContract(o));
  // These payments form a list of their own beside the orders; each order also brings the payments
  // from its own record.
  for (const auto& p : res.payments) r.payments.push_back(mappers::PaymentModelToContract(p));
  // The count is taken over, not derived from the rows: a page with 20 of 45 orders still reports
  // 45.
  r.total_count = res.total_count;
  r.page = res.page;
  r.limit = res.limit;
  r.total_pages = res.total_pages;
  return r;
}

// Payments, split bills, voids and refunds.

models::CreatePaymentRequest CreatePaymentRequestToModel(const contract::CreatePaymentRequest& req) {
  models::CreatePaymentRequest out;
  out.order_id = req.order_id;
  out.payment_method_id = req.payment_method_id;
  out.amount = req.amount;
  out.transaction_id = req.transaction_id;
  // An absent split number or total becomes 0, so later code cannot tell a missing value from a 0
  // that was sent.
  out.split_number = req.split_number.value_or(0);
  out.split_total = req.split_total.value_or(0);
  out.split_description = req.split_description;
  out.metadata = req.metadata;
  for (const auto& it : req.payment_order_items) out.payment_order_items.push_back({it.order_item_id, it.amount, 0});
  return out;
}

models::SplitBillRequest SplitBillRequestToModel(const contract::SplitBillRequest& req) {
  models::SplitBillRequest out;
  out.order_id = req.order_id;
  out.organization_id = req.organization_id;
  out.payment_method_id = req.payment_method_id;
  out.customer_id = req.customer_id;
  out.type = req.type;
  out.amount = req.amount;
  // Items are asked for by quantity, whereas the answer in SplitBillModelToContract lists them by
  // amount. Whether items or amount suit the given type is not checked here.
  for (const auto& it : req.items) out.items.push_back({it.order_item_id, it.quantity});
  return out;
}

contract::SplitBillResponse SplitBillModelToContract(const models::SplitBillResponse& res) {
  contract::SplitBillResponse out;
  out.payment_id = res.payment_id;
  out.order_id = res.order_id;
  out.customer_id = res.customer_id;
  out.type = res.type;
  out.amount = res.amount;
  for (const auto& it : res.items) out.items.push_back({it.order_item_id, it.amount});
  out.message = res.message;
  return out;
}

models::VoidOrderRequest VoidOrderRequestToModel(const contract::VoidOrderRequest& req) {
  models::VoidOrderRequest out;
  out.order_id = req.order_id;
  out.reason = req.reason;
  out.type = req.type;
  // An empty item list stays empty and the type is copied beside it; neither is derived from the
  // other.
  for (const auto& it : req.items) out.items.push_back({it.order_item_id, it.quantity});
  return out;
}

// No order id is read from the body here, so the order to refund has to be named by other means.
models::RefundOrderRequest RefundOrderRequestToModel(const contract::RefundOrderRequest& req) {
  models::RefundOrderRequest out;
  out.reason = req.reason;
  out.refund_amount = req.refund_amount;
  for (const auto& it : req.order_items) {
    // Each line carries its own amount and reason next to the overall ones; the line amounts are
    // not summed or compared with refund_amount.
    out.order_items.push_back({it.order_item_id, it.refund_quantity, it.refund_amount, it.reason});
  }
  return out;
}

}  // namespace pos::transformer
