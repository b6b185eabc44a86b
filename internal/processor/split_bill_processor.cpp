#include "internal/processor/split_bill_processor.hpp"

#include <fmt/format.h>

#include <set>

#include "internal/util/money.hpp"
#include "internal/util/uuid.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::Order;
using entities::UUID;

namespace {

// Merges the keys into the order's metadata: a key of the same name is overwritten and the others
// stay. Metadata that is not a JSON object, such as null or an array, is replaced by an empty
// object first, since string keys need an object. Nothing is saved here; updateOrderAfterSplit
// does that.
void SetMetadata(Order& order, const db::Json& keys) {
  if (!order.Metadata.value.is_object()) order.Metadata.value = db::Json::object();
  for (const auto& [k, v] : keys.items()) order.Metadata.value[k] = v;
}

std::string Text(const UUID& id) { return util::ToString(id); }

}  // namespace

std::shared_ptr<SplitBillProcessorImpl> NewSplitBillProcessorImpl(
    std::shared_ptr<const repository::OrderRepository> orders,
    std::shared_ptr<const repository::OrderItemRepository> items,
    std::shared_ptr<const repository::PaymentRepository> payments,
    std::shared_ptr<const repository::PaymentOrderItemRepository> paymentItems,
    std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<SplitBillProcessorImpl>(std::move(orders), std::move(items), std::move(payments),
                                                  std::move(paymentItems), std::move(outlets));
}

Result<entities::Payment> SplitBillProcessorImpl::createSplitPayment(const Context& ctx, const Order& order,
                                                                     const models::SplitBillRequest& req,
                                                                     std::int64_t n, double amount, std::string_view type,
                                                                     std::string description,
                                                                     db::Json metadata) const {
  entities::Payment p;
  p.OrderID = order.ID;
  p.PaymentMethodID = req.payment_method_id;
  p.Amount = amount;
  p.Status = std::string(entities::kPaymentStatusCompleted);
  // With three payments so far, n is 3 and this one is stored as split 4 of 5.
  p.SplitNumber = n + 1;
  p.SplitTotal = n + 2;
  p.SplitType = std::string(type);
  p.SplitDescription = std::move(description);
  p.Metadata.value = std::move(metadata);
  // The same object is returned after the insert, and the callers take the payment's ID from it
  // for the metadata, the item rows and the answer.
  if (auto st = payments_->Create(ctx, p); !st) return Fail(st.error().Wrap("failed to create split payment"));
  return p;
}

Status SplitBillProcessorImpl::updateOrderAfterSplit(const Context& ctx, Order& order, double paid,
                                                     double amount) const {
  order.RemainingAmount = util::FromCents(util::Cents(order.TotalAmount) - util::Cents(paid) - util::Cents(amount));
  // Whole cents: an exact last split settles the order.
  if (util::Cents(order.TotalAmount) <= util::Cents(paid + amount)) {
    order.PaymentStatus = std::string(entities::kOrderPaymentCompleted);
    order.Status = std::string(entities::kOrderStatusCompleted);
    order.RemainingAmount = 0;
  } else {
    order.PaymentStatus = std::string(entities::kOrderPaymentPartial);
  }
  if (auto st = orders_->Update(ctx, order); !st) return Fail(st.error().Wrap("failed to update order"));
  return Ok();
}

Result<models::SplitBillResponse> SplitBillProcessorImpl::SplitByAmount(const Context& ctx, Order& order,
                                                                        const models::SplitBillRequest& req,
                                                                        const SplitCustomer& customer,
                                                                        std::int64_t payments_so_far) const {
  // A refunded payment still holds what was not given back.
  auto paid = payments_->GetNetPaidByOrderID(ctx, order.ID);
  if (!paid) return Fail(paid.error().Wrap("failed to get total paid amount"));
  const double remaining = order.TotalAmount - *paid;
  if (util::Cents(remaining) < util::Cents(req.amount)) {
    return Fail(fmt::format("split amount {:.2f} cannot exceed remaining balance {:.2f}", req.amount, remaining));
  }
  auto payment = createSplitPayment(ctx, order, req, payments_so_far, req.amount, entities::kSplitTypeAmount,
                                    "Split payment for customer", db::Json{{"split_type", "AMOUNT"}});
  if (!payment) return Fail(payment.error());
  SetMetadata(order, db::Json{{"last_split_payment_id", Text(payment->ID)},
                              {"last_split_customer_id", Text(req.customer_id.value_or(UUID{}))},
                              {"last_split_amount", req.amount},
                              {"last_split_type", "AMOUNT"}});
  if (auto st = updateOrderAfterSplit(ctx, order, *paid, req.amount); !st) return Fail(st.error());

  models::SplitBillResponse out;
  out.payment_id = payment->ID;
  out.order_id = order.ID;
  out.customer_id = req.customer_id.value_or(UUID{});
  out.type = "AMOUNT";
  out.amount = payment->Amount;
  out.message = fmt::format("Successfully split payment by amount {:.2f} for customer {}. Remaining balance: {:.2f}",
                            req.amount, customer.name, order.RemainingAmount);
  return out;
}

Result<models::SplitBillResponse> SplitBillProcessorImpl::SplitByItem(const Context& ctx, Order& order,
                                                                      const models::SplitBillRequest& req,
                                                                      const SplitCustomer& customer,
                                                                      std::int64_t payments_so_far) const {
  const std::string order_id = Text(order.ID);
  if (req.items.empty()) return Fail("split bill request must contain at least one item");
  auto outlet = outlets_->GetByID(ctx, order.OutletID);
  if (!outlet) return Fail(outlet.error().Wrap("outlet not found for order " + order_id));
  auto paid = payments_->GetNetPaidByOrderID(ctx, order.ID);
  if (!paid) return Fail(paid.error().Wrap("failed to get total paid amount for order " + order_id));
  auto quantities = paymentItems_->GetPaidQuantitiesByOrderID(ctx, order.ID);
  if (!quantities) {
    return Fail(quantities.error().Wrap("failed to get paid quantities").Wrap("failed to get paid quantities for order " +
                                                                               order_id));
  }

  struct Line {
    entities::OrderItem item;
    std::int64_t quantity = 0;
    std::int64_t paid_before = 0;
    double amount = 0;
  };
  std::vector<Line> lines;
  std::set<UUID> seen;
  for (const auto& r : req.items) {
    const std::string item_id = Text(r.order_item_id);
    // Each line once: a repeated line would be checked twice against the same paid count.
    if (!seen.insert(r.order_item_id).second) return Fail("order item " + item_id + " is listed more than once");
    auto item = items_->GetByID(ctx, r.order_item_id);
    if (!item) return Fail(item.error().Wrap("order item " + item_id + " not found"));
    if (item->OrderID != order.ID) return Fail("order item " + item_id + " does not belong to order " + order_id);
    if (item->Status == entities::kOrderItemCancelled) {
      return Fail("order item " + item_id + " is cancelled and cannot be paid");
    }
    if (r.quantity <= 0) return Fail("requested quantity must be greater than 0 for order item " + item_id);
    const std::int64_t already = repository::PaidUnits(*quantities, r.order_item_id);
    const std::int64_t available = item->Quantity - already;
    if (r.quantity > available) {
      return Fail(fmt::format("requested quantity {} for order item {} exceeds available quantity {} (total: {}, "
                              "already paid: {})",
                              r.quantity, item_id, available, item->Quantity, already));
    }
    lines.push_back({std::move(*item), r.quantity, already, 0});
  }

  // Each line and the split as a whole are taxed as an order is: the tax rounded
  // to cents once, the amount made of the rounded parts.
  const double rate = outlet->TaxRate;
  double subtotal = 0;
  db::Json split_quantities = db::Json::object();
  for (auto& l : lines) {
    const double units = static_cast<double>(l.quantity);
    l.amount = util::PriceOrder(units * l.item.UnitPrice, rate).total;
    subtotal += units * l.item.UnitPrice;
    split_quantities[Text(l.item.ID)] = db::Json{
        {"quantity", l.quantity}, {"unit_price", l.item.UnitPrice}, {"total_amount", units * l.item.UnitPrice}};
  }
  const double amount = util::PriceOrder(subtotal, rate).total;
  const double remaining = order.TotalAmount - *paid;
  if (util::Cents(remaining) < util::Cents(amount)) {
    return Fail(fmt::format("split amount {:.2f} cannot exceed remaining balance {:.2f}", amount, remaining));
  }

  auto payment = createSplitPayment(ctx, order, req, payments_so_far, amount, entities::kSplitTypeItem,
                                    "Split payment by items for customer: " + customer.name,
                                    db::Json{{"split_type", "ITEM"},
                                             {"customer_id", Text(req.customer_id.value_or(UUID{}))},
                                             {"customer_name", customer.name}});
  if (!payment) return Fail(payment.error());
  for (const auto& l : lines) {
    entities::PaymentOrderItem poi;
    poi.PaymentID = payment->ID;
    poi.OrderItemID = l.item.ID;
    poi.Quantity = l.quantity;
    poi.Amount = l.amount;
    if (auto st = paymentItems_->Create(ctx, poi); !st) return Fail(st.error().Wrap("failed to create payment order item"));
    if (l.quantity + l.paid_before >= l.item.Quantity) {
      if (auto st = items_->UpdateStatus(ctx, l.item.ID, entities::kOrderItemPaid); !st) {
        return Fail(st.error().Wrap("failed to update order item status to paid"));
      }
    }
  }
  SetMetadata(order, db::Json{{"last_split_payment_id", Text(payment->ID)},
                              {"last_split_customer_id", Text(req.customer_id.value_or(UUID{}))},
                              {"last_split_customer_name", customer.name},
                              {"last_split_amount", amount},
                              {"last_split_type", "ITEM"},
                              {"last_split_quantities", split_quantities}});
  if (auto st = updateOrderAfterSplit(ctx, order, *paid, amount); !st) return Fail(st.error());

  models::SplitBillResponse out;
  out.payment_id = payment->ID;
  out.order_id = order.ID;
  out.customer_id = req.customer_id.value_or(UUID{});
  out.type = "ITEM";
  out.amount = amount;
  for (const auto& l : lines) out.items.push_back({l.item.ID, l.amount});
  out.message = fmt::format("Successfully split payment by items ({:.2f}) for customer {}. Remaining balance: {:.2f}",
                            amount, customer.name, order.RemainingAmount);
  return out;
}

}  // namespace pos::processor
