/*
 * Checks requests for orders, payments, bill splits, voids and refunds, passes the accepted ones
 * to the order processor, and keeps table occupancy in step with the outcome. The request checks
 * need no lookup and stop at the first problem, whose text goes back to the caller before the
 * processor is asked for anything. A processor failure comes back wrapped with the step that
 * failed. Occupying or releasing a table follows a successful processor call, and a failure there
 * is only logged, so the caller still gets the order or payment.
 */
#include "internal/service/order_service.hpp"

#include <fmt/format.h>

#include "internal/logger/logger.hpp"
#include "internal/util/money.hpp"
#include "internal/util/uuid.hpp"

namespace pos::service {
namespace {

// Quantities and amounts past what their columns hold are refused here, before
// anything is priced, written or numbered.
std::string AtMostAmount(std::string_view what) { return fmt::format("{} must be at most {:.2f}", what, util::kMaxAmount); }

// Returns the text for the first bad item, or nullopt when the list passes. Items are counted from
// 1 in the texts, so a fault at index 2 reads "item 3". An empty list passes, which is why both
// callers test for emptiness themselves.
std::optional<std::string> CheckItems(const std::vector<models::CreateOrderItemRequest>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto n = i + 1;
    if (items[i].product_id.is_nil()) return fmt::format("product ID is required for item {}", n);
    if (items[i].quantity <= 0) return fmt::format("quantity must be greater than zero for item {}", n);
    if (items[i].quantity > util::kMaxItemQuantity) {
      return fmt::format("quantity must be at most {} for item {}", util::kMaxItemQuantity, n);
    }
    // The price is optional: an absent one skips the test and an explicit 0 passes.
    if (items[i].unit_price && *items[i].unit_price < 0) return fmt::format("unit price cannot be negative for item {}", n);
  }
  return std::nullopt;
}

// The order of the tests decides which text a request with several problems gets. The items come
// last, once the list is known not to be empty.
std::optional<std::string> CheckCreate(const models::CreateOrderRequest& r, const UUID& organization_id) {
  if (organization_id.is_nil()) return "organization ID is required";
  if (r.outlet_id.is_nil()) return "outlet ID is required";
  if (r.user_id.is_nil()) return "user ID is required";
  // Leaving the table out means an order without one. A nil id that was sent is refused, since
  // CreateOrder takes any present id as a table to look up.
  if (r.table_id && r.table_id->is_nil()) return "table ID cannot be nil if provided";
  if (r.order_items.empty()) return "order must have at least one item";
  return CheckItems(r.order_items);
}

// Returning the bare unexpected lets one helper serve methods with different Result types. Errors
// made with plain Fail, such as "invalid order ID", lack the "validation error" prefix.
std::unexpected<Error> Invalid(std::string why) { return Fail(Error(std::move(why)).Wrap("validation error")); }

}  // namespace

std::shared_ptr<OrderServiceImpl> NewOrderService(std::shared_ptr<const processor::OrderProcessor> processor,
                                                  std::shared_ptr<const repository::TableRepositoryInterface> tables) {
  return std::make_shared<OrderServiceImpl>(std::move(processor), std::move(tables));
}

// Reads the table without reserving it, so a pass here is only a snapshot. Another order can take
// the table before this one is created, and occupyTableWithOrder has to cope with that.
Status OrderServiceImpl::validateTable(const Context& ctx, const UUID& table_id, const UUID& outlet_id,
                                       const UUID& organization_id) const {
  auto table = tables_->GetByID(ctx, table_id);
  if (!table) return Fail(table.error().Wrap("table not found"));
  // A table of another organization is answered as not found, so its existence isn't given away.
  // This must stay ahead of the outlet and status tests, whose texts admit that the table exists.
  if (table->OrganizationID != organization_id) return Fail(ErrRecordNotFound().Wrap("table not found"));
  if (table->OutletID != outlet_id) return Fail("table does not belong to the specified outlet");
  if (!table->CanBeOccupied()) {
    return Fail("table is not available for occupation (current status: " + table->Status + ")");
  }
  return Ok();
}

// Returns nothing because the order already exists by now: a table that can't be taken ends in a
// warning, and the order stays as created.
void OrderServiceImpl::occupyTableWithOrder(const Context& ctx, const UUID& table_id,
                                            const models::OrderResponse& order) const {
  // Conditional: a table a concurrent creation took meanwhile stays with that order.
  auto seated = tables_->OccupyIfFree(ctx, table_id, order.organization_id, order.id, Now());
  // OccupyIfFree has two ways to miss: the call itself fails, or it succeeds with false because
  // the table was no longer free. Both are folded into one failure, so that a single log line
  // covers them.
  std::optional<Error> failure;
  if (!seated) {
    failure = seated.error().Wrap("failed to occupy table");
  } else if (!*seated) {
    failure = Error("table is not available for occupation").Wrap("failed to occupy table");
  }
  if (failure) {
    logger::Stdout(fmt::format("Warning: failed to occupy table {} with order {}: {}", util::ToString(table_id),
                               util::ToString(order.id), failure->message()));
  }
}

Result<models::OrderResponse> OrderServiceImpl::CreateOrder(const Context& ctx, const models::CreateOrderRequest& req,
                                                            const UUID& organization_id) const {
  if (auto why = CheckCreate(req, organization_id)) return Invalid(*why);
  // Runs before the processor so that an order for an unusable table is refused with nothing
  // created.
  if (req.table_id) {
    if (auto st = validateTable(ctx, *req.table_id, req.outlet_id, organization_id); !st) {
      return Fail(st.error().Wrap("table validation failed"));
    }
  }
  auto order = orderProcessor_->CreateOrder(ctx, req, organization_id);
  if (!order) return Fail(order.error().Wrap("failed to create order"));
  // The table is linked to the order's id, which exists only once the processor has returned.
  if (req.table_id) occupyTableWithOrder(ctx, *req.table_id, *order);
  return order;
}

Result<models::AddToOrderResponse> OrderServiceImpl::AddToOrder(const Context& ctx, const UUID& order_id,
                                                                const models::AddToOrderRequest& req,
                                                                const UUID& organization_id) const {
  if (order_id.is_nil()) return Fail("invalid order ID");
  // CheckItems accepts an empty list, so this test has to stand beside it.
  if (req.order_items.empty()) return Invalid("must add at least one item");
  if (auto why = CheckItems(req.order_items)) return Invalid(*why);
  auto res = orderProcessor_->AddToOrder(ctx, order_id, req, organization_id);
  if (!res) return Fail(res.error().Wrap("failed to add items to order"));
  return res;
}

Result<models::OrderResponse> OrderServiceImpl::GetOrderByID(const Context& ctx, const UUID& order_id,
                                                             const UUID& organization_id) const {
  if (order_id.is_nil()) return Fail("invalid order ID");
  auto order = orderProcessor_->GetOrderByID(ctx, order_id, organization_id);
  if (!order) return Fail(order.error().Wrap("failed to get order"));
  return order;
}

Result<models::ListOrdersResponse> OrderServiceImpl::ListOrders(const Context& ctx,
                                                                const models::ListOrdersRequest& req) const {
  if (req.page <= 0) return Invalid("page must be greater than zero");
  // Both ends are allowed, and a value outside is refused rather than clamped: 100 passes, 101
  // fails.
  if (req.limit < 1 || req.limit > 100) return Invalid("limit must be between 1 and 100");
  auto res = orderProcessor_->ListOrders(ctx, req);
  if (!res) return Fail(res.error().Wrap("failed to list orders"));
  return res;
}

Result<models::OrderResponse> OrderServiceImpl::UpdateOrder(const Context& ctx, const UUID& order_id,
                                                            const models::UpdateOrderRequest& req,
                                                            const UUID& organization_id) const {
  // Only a discount that was sent is tested; an absent one goes through untouched and 0 is
  // accepted.
  if (req.discount_amount && *req.discount_amount < 0) return Invalid("discount amount cannot be negative");
  auto order = orderProcessor_->UpdateOrder(ctx, order_id, req, organization_id);
  if (!order) return Fail(order.error().Wrap("failed to update order"));
  return order;
}

Result<models::SetOrderCustomerResponse> OrderServiceImpl::SetOrderCustomer(const Context& ctx, const UUID& order_id,
                                                                            const models::SetOrderCustomerRequest& req,
                                                                            const UUID& organization_id) const {
  if (order_id.is_nil()) return Fail("invalid order ID");
  if (organization_id.is_nil()) return Fail("invalid organization ID");
  // A nil customer is refused, so this call can't be used to take the customer off an order.
  if (req.customer_id.is_nil()) return Invalid("customer ID is required");
  auto res = orderProcessor_->SetOrderCustomer(ctx, order_id, req, organization_id);
  if (!res) return Fail(res.error().Wrap("failed to set customer for order"));
  return res;
}

// --- payments, split bills, voids and refunds --------------------------------

namespace {

// Checks the payment as a whole first, then its optional breakdown into order items, which has to
// add up to the payment amount.
std::optional<std::string> CheckPayment(const models::CreatePaymentRequest& r) {
  if (r.order_id.is_nil()) return "order ID is required";
  if (r.payment_method_id.is_nil()) return "payment method ID is required";
  if (r.amount <= 0) return "payment amount must be greater than zero";
  if (!util::FitsAmount(r.amount)) return AtMostAmount("payment amount");
  if (!util::FitsQuantity(r.split_number)) return fmt::format("split number must be at most {}", util::kMaxQuantity);
  if (!util::FitsQuantity(r.split_total)) return fmt::format("split total must be at most {}", util::kMaxQuantity);
  // Without a breakdown the sum rule must not run: the sum would be 0, and a plain payment of
  // 50.00 would be refused.
  if (r.payment_order_items.empty()) return std::nullopt;
  // Added up in whole cents, because doubles drift: 0.1 + 0.2 isn't equal to 0.3, while 10 + 20
  // cents is exactly 30.
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < r.payment_order_items.size(); ++i) {
    const auto& it = r.payment_order_items[i];
    if (it.order_item_id.is_nil()) return fmt::format("order item ID is required for payment item {}", i + 1);
    if (it.amount <= 0) return fmt::format("payment item amount must be greater than zero for item {}", i + 1);
    if (!util::FitsAmount(it.amount)) return AtMostAmount(fmt::format("payment item amount for item {}", i + 1));
    sum += util::Cents(it.amount);
  }
  // The match is exact, with no tolerance: items of 30.00 and 19.50 against a payment of 50.00
  // give 4950 and 5000 cents and are refused.
  if (sum != util::Cents(r.amount)) return "sum of payment item amounts must equal total payment amount";
  return std::nullopt;
}

// The split type decides which fields count: the items and their quantities for ITEM, the amount
// for AMOUNT. Fields of the type not chosen aren't looked at.
std::optional<std::string> CheckSplit(const models::SplitBillRequest& r) {
  if (r.order_id.is_nil()) return "order ID is required";
  if (r.payment_method_id.is_nil()) return "payment ID is required";
  if (!r.IsItem() && !r.IsAmount()) return "split type must be either ITEM or AMOUNT";
  if (r.IsItem()) {
    if (r.items.empty()) return "items are required when splitting by ITEM";
    for (std::size_t i = 0; i < r.items.size(); ++i) {
      if (r.items[i].order_item_id.is_nil()) return fmt::format("order item ID is required for item {}", i + 1);
      if (r.items[i].quantity <= 0) return fmt::format("quantity must be greater than zero for item {}", i + 1);
      if (r.items[i].quantity > util::kMaxQuantity) {
        return fmt::format("quantity must be at most {} for item {}", util::kMaxQuantity, i + 1);
      }
    }
  }
  if (r.IsAmount() && r.amount <= 0) return "amount must be greater than zero when splitting by AMOUNT";
  if (r.IsAmount() && !util::FitsAmount(r.amount)) return AtMostAmount("amount");
  return std::nullopt;
}

// A refund names either one amount or a list of items. The first two tests leave exactly one of
// them, so for an amount refund the loop below has nothing to walk.
std::optional<std::string> CheckRefundOrder(const models::RefundOrderRequest& r) {
  if (!r.refund_amount && r.order_items.empty()) return "must specify either refund amount or order items to refund";
  if (r.refund_amount && !r.order_items.empty()) return "cannot specify both refund amount and order items";
  if (r.refund_amount && *r.refund_amount <= 0) return "refund amount must be greater than zero";
  if (r.refund_amount && !util::FitsAmount(*r.refund_amount)) return AtMostAmount("refund amount");
  for (std::size_t i = 0; i < r.order_items.size(); ++i) {
    const auto& it = r.order_items[i];
    if (it.order_item_id.is_nil()) return fmt::format("order item ID is required for item {}", i + 1);
    // Quantity and amount are both optional on an item, and only those sent are tested.
    if (it.refund_quantity && *it.refund_quantity < 0) return fmt::format("refund quantity cannot be negative for item {}", i + 1);
    if (it.refund_amount && *it.refund_amount < 0) return fmt::format("refund amount cannot be negative for item {}", i + 1);
    if (it.refund_quantity && *it.refund_quantity > util::kMaxQuantity) {
      return fmt::format("refund quantity must be at most {} for item {}", util::kMaxQuantity, i + 1);
    }
    if (it.refund_amount && !util::FitsAmount(*it.refund_amount)) {
      return AtMostAmount(fmt::format("refund amount for item {}", i + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

// No table holding the order is no failure.
Status OrderServiceImpl::releaseTableOfOrder(const Context& ctx, const UUID& order_id, double payment_amount) const {
  if (!tables_) return Ok();
  auto table = tables_->GetByOrderID(ctx, order_id);
  if (!table) {
    // Orders taken without a table come through here too when they are paid or voided, so a
    // missing table must not turn into a logged warning. Other lookup failures are still reported.
    if (table.error().is(ErrorKind::NotFound)) return Ok();
    return Fail(table.error().Wrap("failed to release table"));
  }
  if (auto st = tables_->ReleaseTable(ctx, table->ID, payment_amount); !st) {
    return Fail(st.error().Wrap("failed to release table"));
  }
  return Ok();
}

// Reads the order afresh after the payment to see its current payment status. A bill paid in parts
// keeps its table until the payment that completes it.
Status OrderServiceImpl::handleTableReleaseOnPayment(const Context& ctx, const UUID& order_id,
                                                     const UUID& organization_id) const {
  auto order = orderProcessor_->GetOrderByID(ctx, order_id, organization_id);
  if (!order) return Fail(order.error().Wrap("failed to get order"));
  if (order->payment_status != entities::kOrderPaymentCompleted) return Ok();
  // Hands over the order's total, not the last payment: with a total of 100 paid as 60 and then
  // 40, the release gets 100.
  return releaseTableOfOrder(ctx, order_id, order->total_amount);
}

// No payment goes with a void, so the release gets an amount of 0, and the order need not be read
// again.
Status OrderServiceImpl::handleTableReleaseOnVoid(const Context& ctx, const UUID& order_id) const {
  return releaseTableOfOrder(ctx, order_id, 0);
}

Result<models::PaymentResponse> OrderServiceImpl::CreatePayment(const Context& ctx,
                                                                const models::CreatePaymentRequest& req,
                                                                const UUID& organization_id) const {
  if (auto why = CheckPayment(req)) return Invalid(*why);
  auto payment = orderProcessor_->CreatePayment(ctx, req, organization_id);
  if (!payment) return Fail(payment.error().Wrap("failed to create payment"));
  // The payment has gone through by now. Returning this error would make it look failed, and a
  // caller who tried again could pay twice.
  if (auto st = handleTableReleaseOnPayment(ctx, req.order_id, organization_id); !st) {
    logger::Stdout(fmt::format("Warning: failed to handle table release for order {}: {}", util::ToString(req.order_id),
                               st.error().message()));
  }
  return payment;
}

// Takes loose arguments instead of a request, and its refusals carry no "validation error" prefix.
// Whether the payment covers the refund isn't tested here, and the table is left alone.
Status OrderServiceImpl::RefundPayment(const Context& ctx, const UUID& payment_id, double refund_amount,
                                       const std::string& reason, const UUID& refunded_by,
                                       const UUID& organization_id) const {
  if (payment_id.is_nil()) return Fail("invalid payment ID");
  if (refund_amount <= 0) return Fail("refund amount must be greater than zero");
  if (!util::FitsAmount(refund_amount)) return Fail(AtMostAmount("refund amount"));
  if (refunded_by.is_nil()) return Fail("invalid user ID");
  auto st = orderProcessor_->RefundPayment(ctx, payment_id, refund_amount, reason, refunded_by, organization_id);
  if (!st) return Fail(st.error().Wrap("failed to refund payment"));
  return Ok();
}

// The organization comes from the request itself, not from a separate argument as in
// CreatePayment, so the caller must fill it in. It also scopes the order lookup that decides on
// the table's release.
Result<models::SplitBillResponse> OrderServiceImpl::SplitBill(const Context& ctx,
                                                              const models::SplitBillRequest& req) const {
  if (auto why = CheckSplit(req)) return Invalid(*why);
  auto res = orderProcessor_->SplitBill(ctx, req);
  if (!res) return Fail(res.error().Wrap("failed to split bill"));
  if (auto st = handleTableReleaseOnPayment(ctx, req.order_id, req.organization_id); !st) {
    logger::Stdout(fmt::format("Warning: failed to handle table release for order {} after split bill: {}",
                               util::ToString(req.order_id), st.error().message()));
  }
  return res;
}

Status OrderServiceImpl::VoidOrder(const Context& ctx, const models::VoidOrderRequest& req, const UUID& user_id,
                                   const UUID& organization_id) const {
  if (req.order_id.is_nil()) return Fail("invalid order ID");
  if (user_id.is_nil()) return Fail("invalid user ID");
  auto st = orderProcessor_->VoidOrder(ctx, req, user_id, organization_id);
  if (!st) return Fail(st.error().Wrap("failed to void order"));
  // Follows the void, so a void that fails leaves the table with its order.
  if (auto rel = handleTableReleaseOnVoid(ctx, req.order_id); !rel) {
    logger::Stdout(fmt::format("Warning: failed to handle table release for voided order {}: {}",
                               util::ToString(req.order_id), rel.error().message()));
  }
  return Ok();
}

// Tests the ids first, then the shape of the refund. Table occupancy isn't touched.
Status OrderServiceImpl::RefundOrder(const Context& ctx, const UUID& order_id, const models::RefundOrderRequest& req,
                                     const UUID& refunded_by, const UUID& organization_id) const {
  if (order_id.is_nil()) return Fail("invalid order ID");
  if (refunded_by.is_nil()) return Fail("invalid user ID");
  if (auto why = CheckRefundOrder(req)) return Invalid(*why);
  auto st = orderProcessor_->RefundOrder(ctx, order_id, req, refunded_by, organization_id);
  if (!st) return Fail(st.error().Wrap("failed to refund order"));
  return Ok();
}

}  // namespace pos::service
