/*
 * Declares plain data holders for both directions of the order, payment, split-bill, void and
 * refund routes. Request structs publish their JSON members through a static JsonFields table,
 * which the router binding uses to fill them; response structs are filled in code and turned into
 * JSON by ToJson. The list query has neither, since it holds raw texts that are read into filters
 * later. The structs check nothing themselves. Nested types are declared before the structs that
 * hold them, because members kept by value need a complete type.
 */
#pragma once
// HTTP bodies of the order routes.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/payment_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/db/params.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

using boost::uuids::uuid;

// Shared by order creation and by adding to an existing order, so a change here alters both
// bodies.
struct CreateOrderItemRequest {
  uuid product_id{};
  std::optional<uuid> product_variant_id;
  std::int64_t quantity = 0;
  // Optional so that a sent price of 0 stays distinct from no price: the first holds 0, the second
  // holds nothing. quantity has no such distinction, as its empty value is already 0.
  std::optional<double> unit_price;
  std::vector<db::JsonMap> modifiers;
  std::optional<std::string> notes;
  db::JsonMap metadata;

  static const router::JsonRecord<CreateOrderItemRequest>& JsonFields();
};

struct CreateOrderRequest {
  uuid outlet_id{};
  uuid user_id{};  // replaced by the caller
  std::optional<uuid> customer_id;
  std::optional<uuid> table_id;
  std::optional<std::string> table_number;
  std::string order_type;
  std::optional<std::string> notes;
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> customer_name;

  static const router::JsonRecord<CreateOrderRequest>& JsonFields();
};

struct AddToOrderRequest {
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> notes;
  db::JsonMap metadata;

  static const router::JsonRecord<AddToOrderRequest>& JsonFields();
};

// The optional members keep "not sent" apart from an empty text or a 0, so a discount_amount of 0
// can still be told from no discount given. metadata is not optional; its null value plays that
// part.
struct UpdateOrderRequest {
  std::optional<std::string> table_number;
  std::optional<std::string> status;
  std::optional<double> discount_amount;
  std::optional<std::string> notes;
  db::JsonMap metadata;

  static const router::JsonRecord<UpdateOrderRequest>& JsonFields();
};

struct SetOrderCustomerRequest {
  uuid customer_id{};

  static const router::JsonRecord<SetOrderCustomerRequest>& JsonFields();
};

// The list query as sent: texts are read into filters by ListOrdersQueryToModel.
struct ListOrdersQuery {
  // Kept as text, so a malformed id, flag or date can still be present here. An empty text that
  // was sent also differs from an absent one, whereas search below treats the two alike.
  std::optional<std::string> outlet_id, user_id, customer_id;
  std::optional<std::string> order_type, status, payment_status;
  std::optional<std::string> is_void, is_refund;
  std::optional<std::string> date_from, date_to;
  std::string search;
  std::int64_t page = 1;
  std::int64_t limit = 10;
};

struct OrderItemResponse {
  uuid id{};
  uuid order_id{};
  uuid product_id{};
  std::string product_name;
  std::optional<uuid> product_variant_id;
  std::optional<std::string> product_variant_name;
  std::int64_t quantity = 0;
  double unit_price = 0;
  double total_price = 0;
  // The element type differs from the request's db::JsonMap, so modifiers have to be converted one
  // by one when an answer is built from a request.
  std::vector<db::Json> modifiers;
  std::optional<std::string> notes;
  db::JsonMap metadata;
  std::string status;
  Time created_at{};
  Time updated_at{};
  std::string printer_type;
  std::int64_t paid_quantity = 0;

  Json ToJson() const;
};

struct OrderResponse {
  uuid id{};
  std::string order_number;
  uuid outlet_id{};
  uuid user_id{};
  std::optional<std::string> table_number;
  std::string order_type;
  std::string status;
  double subtotal = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double total_amount = 0;
  double total_cost = 0;
  double remaining_amount = 0;
  std::string payment_status;
  double refund_amount = 0;
  bool is_void = false;
  bool is_refund = false;
  std::optional<std::string> void_reason;
  // The void and refund details are optional independently of is_void and is_refund. Nothing in
  // the struct ties them together, so code that sets a flag has to fill the matching details
  // itself.
  std::optional<Time> voided_at;
  std::optional<uuid> voided_by;
  std::optional<std::string> refund_reason;
  std::optional<Time> refunded_at;
  std::optional<uuid> refunded_by;
  db::JsonMap metadata;
  Time created_at{};
  Time updated_at{};
  std::vector<OrderItemResponse> order_items;
  std::vector<PaymentResponse> payments;
  double total_paid = 0;
  std::int64_t payment_count = 0;
  std::optional<std::string> split_type;

  // notes is always null: an order has none.
  Json ToJson() const;
};

// The order's id and number appear here and again inside updated_order. Neither copy is derived
// from the other, so both must be filled from the same order.
struct AddToOrderResponse {
  uuid order_id{};
  std::string order_number;
  std::vector<OrderItemResponse> added_items;
  OrderResponse updated_order;

  Json ToJson() const;
};

// Not built on FlatPage, which carries a single row list: this answer has payments beside the
// orders.
struct ListOrdersResponse {
  std::vector<OrderResponse> orders;
  std::vector<PaymentResponse> payments;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson() const;
};

struct SetOrderCustomerResponse {
  uuid order_id{};
  uuid customer_id{};
  std::string message;

  Json ToJson() const;
};

// Payments, split bills, voids and refunds.

struct PaymentOrderItemRequest {
  uuid order_item_id{};
  double amount = 0;

  static const router::JsonRecord<PaymentOrderItemRequest>& JsonFields();
};

struct CreatePaymentRequest {
  uuid order_id{};
  uuid payment_method_id{};
  double amount = 0;
  std::optional<std::string> transaction_id;
  // Both are optional, so a payment that is not part of a split carries no number at all instead
  // of 0 of 0.
  std::optional<std::int64_t> split_number;
  std::optional<std::int64_t> split_total;
  std::optional<std::string> split_type;
  std::optional<std::string> split_description;
  std::vector<PaymentOrderItemRequest> payment_order_items;
  db::JsonMap metadata;

  static const router::JsonRecord<CreatePaymentRequest>& JsonFields();
};

struct RefundPaymentRequest {
  double refund_amount = 0;
  std::optional<std::string> reason;

  static const router::JsonRecord<RefundPaymentRequest>& JsonFields();
};

struct SplitBillItemRequest {
  uuid order_item_id{};
  std::int64_t quantity = 0;

  static const router::JsonRecord<SplitBillItemRequest>& JsonFields();
};

struct SplitBillRequest {
  uuid order_id{};
  uuid organization_id{};  // replaced by the caller's
  uuid payment_method_id{};
  std::optional<uuid> customer_id;
  std::string type;
  std::vector<SplitBillItemRequest> items;
  double amount = 0;

  static const router::JsonRecord<SplitBillRequest>& JsonFields();
};

// Has no ToJson of its own, so SplitBillResponse::ToJson has to write these members, and FlatList
// cannot be used for rows of this type.
struct SplitBillItemResponse {
  uuid order_item_id{};
  double amount = 0;
};

struct SplitBillResponse {
  uuid payment_id{};
  uuid order_id{};
  // Not optional, unlike customer_id in the request: when no customer is set, it stays the nil
  // UUID.
  uuid customer_id{};
  std::string type;
  double amount = 0;
  std::vector<SplitBillItemResponse> items;  // left out when empty
  std::string message;

  Json ToJson() const;
};

struct VoidItemRequest {
  uuid order_item_id{};
  std::int64_t quantity = 0;

  static const router::JsonRecord<VoidItemRequest>& JsonFields();
};

struct VoidOrderRequest {
  uuid order_id{};
  std::string reason;
  std::string type;
  std::vector<VoidItemRequest> items;

  static const router::JsonRecord<VoidOrderRequest>& JsonFields();
};

struct RefundOrderItemRequest {
  uuid order_item_id{};
  // Quantity and amount are separate optionals, so an item may carry either, both or neither. Code
  // that reads them has to handle all four cases.
  std::optional<std::int64_t> refund_quantity;
  std::optional<double> refund_amount;
  std::optional<std::string> reason;

  static const router::JsonRecord<RefundOrderItemRequest>& JsonFields();
};

struct RefundOrderRequest {
  std::optional<std::string> reason;
  std::optional<double> refund_amount;
  std::vector<RefundOrderItemRequest> order_items;

  static const router::JsonRecord<RefundOrderRequest>& JsonFields();
};

}  // namespace pos::contract
