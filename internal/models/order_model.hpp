#pragma once
// The order records between service and processor.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/constants/error_codes.hpp"
#include "internal/db/params.hpp"
#include "internal/models/payment_model.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

using boost::uuids::uuid;

struct CreateOrderItemRequest {
  // The braces matter: in Boost versions where uuid is a plain aggregate, leaving them out would
  // leave random bytes instead of the nil id.
  uuid product_id{};
  std::optional<uuid> product_variant_id;
  // Starts at 0, so a quantity that was never set can be caught by a check for positive values.
  std::int64_t quantity = 0;
  std::optional<double> unit_price;  // checked, never used: prices come from the catalog
  std::vector<db::Json> modifiers;
  std::optional<std::string> notes;
  db::JsonMap metadata;
};

struct CreateOrderRequest {
  uuid outlet_id{};
  uuid user_id{};
  std::optional<uuid> customer_id;
  std::optional<uuid> table_id;
  std::optional<std::string> table_number;
  // Free text as far as the type goes; Validate must be called to learn whether it is a known
  // order type. It looks at this member and nothing else.
  std::string order_type;
  std::optional<std::string> notes;
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> customer_name;
  db::JsonMap metadata;  // no route fills it

  // The order types the system names.
  bool Validate() const { return constants::IsValidOrderType(order_type); }
};

// Has no order id, so the order to extend must be passed beside it. The items have the same form
// as at creation.
struct AddToOrderRequest {
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> notes;
  db::JsonMap metadata;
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
  double unit_cost = 0;
  double total_cost = 0;
  double refund_amount = 0;
  // Quantity and amount are separate members, as are the two refund flags below. Nothing here
  // keeps them consistent, so code that changes one must update the others.
  std::int64_t refund_quantity = 0;
  bool is_partially_refunded = false;
  bool is_fully_refunded = false;
  std::vector<db::Json> modifiers;
  std::optional<std::string> notes;
  db::JsonMap metadata;
  std::string status;
  Time created_at{};
  Time updated_at{};
  std::string printer_type;
  // Counts paid units, not money, so an item can be partly paid: 2 of a quantity of 5 leaves 3
  // open.
  std::int64_t paid_quantity = 0;
};

struct OrderResponse {
  uuid id{};
  uuid organization_id{};
  uuid outlet_id{};
  uuid user_id{};
  std::optional<uuid> customer_id;
  std::string order_number;
  std::optional<std::string> table_number;
  std::string order_type;
  std::string status;
  double subtotal = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double total_amount = 0;
  double total_cost = 0;
  // Stored beside total_amount and total_paid and not worked out on reading, so it must be set
  // again whenever either changes.
  double remaining_amount = 0;
  std::string payment_status;
  double refund_amount = 0;
  bool is_void = false;
  bool is_refund = false;
  std::optional<std::string> void_reason;
  // The time, user and reason of a void are optional because an order that was never voided has
  // none; the refund members follow the same pattern.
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
};

// Returns the added items apart from the whole order, so a caller can act on the new lines without
// comparing order_items before and after.
struct AddToOrderResponse {
  uuid order_id{};
  std::string order_number;
  std::vector<OrderItemResponse> added_items;
  OrderResponse updated_order;
};

struct ListOrdersRequest {
  uuid organization_id{};
  std::optional<uuid> outlet_id;
  std::optional<uuid> user_id;
  std::optional<uuid> customer_id;
  std::optional<std::string> order_type;
  std::optional<std::string> status;
  std::optional<std::string> payment_status;
  // Unset applies no condition, while false asks for orders that are not void; a plain bool could
  // not express both.
  std::optional<bool> is_void;
  std::optional<bool> is_refund;
  std::optional<Time> date_from;
  std::optional<Time> date_to;
  std::string search;
  std::int64_t page = 1;
  std::int64_t limit = 10;
};

struct ListOrdersResponse {
  std::vector<OrderResponse> orders;
  std::vector<PaymentResponse> payments;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  // Does not follow from total_count and limit by itself; the code that fills the page must
  // compute it.
  std::int64_t total_pages = 0;
};

// Unset members can be told from given ones, so a discount of 0 is a real value and not "no
// change".
struct UpdateOrderRequest {
  std::optional<std::string> table_number;
  std::optional<std::string> status;
  std::optional<double> discount_amount;
  std::optional<std::string> notes;
  db::JsonMap metadata;
};

struct SetOrderCustomerRequest {
  uuid customer_id{};
};

struct SetOrderCustomerResponse {
  uuid order_id{};
  uuid customer_id{};
  std::string message;
};

// Payments, split bills, voids and refunds.

struct PaymentOrderItemRequest {
  // Ties part of a payment to one order item, by money and by number of units.
  uuid order_item_id{};
  double amount = 0;
  std::int64_t quantity = 0;
};

// split_type is not carried: settling payments have none.
struct CreatePaymentRequest {
  uuid order_id{};
  uuid payment_method_id{};
  double amount = 0;
  std::optional<std::string> transaction_id;
  // Both split numbers are 0 unless set, which tells a payment outside a split from part 1 of 2,
  // for example.
  std::int64_t split_number = 0;
  std::int64_t split_total = 0;
  std::optional<std::string> split_description;
  std::vector<PaymentOrderItemRequest> payment_order_items;
  db::JsonMap metadata;
};

struct SplitBillItemRequest {
  uuid order_item_id{};
  std::int64_t quantity = 0;
};

// One record for both kinds of split: by item, described by items, or by amount, described by
// amount. type says which of them to read.
struct SplitBillRequest {
  uuid order_id{};
  uuid organization_id{};
  uuid payment_method_id{};
  std::optional<uuid> customer_id;
  std::string type;
  std::vector<SplitBillItemRequest> items;
  double amount = 0;

  // The comparison is exact. With "item" or "" both tests are false, so callers must handle that
  // third case and not take "not item" to mean "amount".
  bool IsItem() const { return type == "ITEM"; }
  bool IsAmount() const { return type == "AMOUNT"; }
};

struct SplitBillItemResponse {
  uuid order_item_id{};
  double amount = 0;
};

struct SplitBillResponse {
  uuid payment_id{};
  uuid order_id{};
  // Optional in the request but plain here, so it holds the nil id when no customer is filled in.
  uuid customer_id{};
  std::string type;
  double amount = 0;
  std::vector<SplitBillItemResponse> items;
  std::string message;
};

struct VoidItemRequest {
  uuid order_item_id{};
  std::int64_t quantity = 0;
};

// Holds a list of items with quantities beside type, so a void can name single units: quantity 1
// of an item ordered 3 times.
struct VoidOrderRequest {
  uuid order_id{};
  std::string reason;
  std::string type;
  std::vector<VoidItemRequest> items;
};

struct RefundOrderItemRequest {
  uuid order_item_id{};
  // Quantity and amount are each optional, so a refund line can give either, both or neither; the
  // reader must check before dereferencing.
  std::optional<std::int64_t> refund_quantity;
  std::optional<double> refund_amount;
  std::optional<std::string> reason;
};

// Can carry an amount for the order, a list of items, or both. An empty order_items means no item
// was named.
struct RefundOrderRequest {
  std::optional<std::string> reason;
  std::optional<double> refund_amount;
  std::vector<RefundOrderItemRequest> order_items;
};

}  // namespace pos::models
