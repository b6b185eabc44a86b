/*
 * Runs the life of an order: pricing and creation, additions, payment with stock deduction, bill
 * splits, voids and refunds. Changes to an existing order run in one transaction that first locks
 * the order row, so their checks and writes see a settled state and a returned error undoes the
 * whole step. Amounts are recomputed from stored prices and the outlet's tax rate, and money is
 * compared in whole cents. A payment lowers product and ingredient stock and records movements in
 * the same transaction. Rows are locked in a fixed sequence, the order first, then products, then
 * ingredients, and new code has to keep to it.
 */
#include "internal/processor/order_processor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "internal/mappers/order_mapper.hpp"
#include "internal/mappers/payment_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/money.hpp"
#include "internal/util/paging.hpp"
#include "internal/util/uuid.hpp"

namespace pos::processor {

using entities::Order;
using entities::OrderItem;

namespace {

// Keys of `from` replace the stored ones; a missing map starts empty.
void MergeMetadata(entities::Metadata& into, const db::JsonMap& from) {
  // Merges the top level only: {"a":1,"b":2} with {"b":3} becomes {"a":1,"b":3}, and a nested
  // object under a repeated key is replaced whole. When the incoming value is not an object, the
  // stored one stays untouched.
  if (!from.value.is_object()) return;
  if (!into.value.is_object()) into.value = db::Json::object();
  for (const auto& [k, v] : from.value.items()) into.value[k] = v;
}

}  // namespace

std::shared_ptr<OrderProcessorImpl> NewOrderProcessorImpl(OrderProcessorDeps deps) {
  return std::make_shared<OrderProcessorImpl>(std::move(deps));
}

Result<entities::Outlet> OrderProcessorImpl::ownOutlet(const Context& ctx, const UUID& outlet_id,
                                                       const UUID& organization_id) const {
  return OwnedBy(d_.outlets->GetByID(ctx, outlet_id), organization_id, "outlet not found");
}

// The organization is part of the lookup itself, so a customer of another organization is not
// loaded at all.
Result<entities::Customer> OrderProcessorImpl::ownCustomer(const Context& ctx, const UUID& id,
                                                         const UUID& organization_id) const {
  auto customer = d_.customers->GetByIDAndOrganization(ctx, id, organization_id);
  if (!customer) return Fail(customer.error().Wrap("customer not found or does not belong to the organization"));
  return customer;
}

// Call it with the transaction's context, as the callers here do: the row lock lasts until that
// transaction ends, and the checks made on the returned order hold for just as long.
Result<Order> OrderProcessorImpl::lockOwnOrder(const Context& ctx, const UUID& order_id,
                                               const UUID& organization_id) const {
  return OwnedBy(d_.orders->LockByID(ctx, order_id), organization_id, "order not found");
}

// Builds an order line from stored prices; the request supplies the quantity, modifiers and notes
// but no price. With a product price of 20.00, a variant modifier of 5.00 and a quantity of 3, the
// unit price is 25.00. The line has no order id yet, which the caller must set.
Result<OrderItem> OrderProcessorImpl::priceItem(const Context& ctx, const models::CreateOrderItemRequest& req,
                                                const UUID& organization_id) const {
  auto product = OwnedBy(d_.products->GetByID(ctx, req.product_id), organization_id, "product not found");
  if (!product) return Fail(product.error());
  double unit_price = product->Price;
  double unit_cost = product->Cost;
  if (req.product_variant_id) {
    auto variant = d_.variants->GetByID(ctx, *req.product_variant_id);
    if (!variant) return Fail(variant.error().Wrap("product variant not found"));
    // The variant was fetched by id alone. Tying it to the product, whose organization was checked
    // above, is what keeps out variants of other products and other organizations.
    if (variant->ProductID != req.product_id) return Fail("product variant does not belong to the specified product");
    unit_price = product->Price + variant->PriceModifier;
    // A variant without a cost of its own keeps the product's cost. With a product cost of 8.00, a
    // variant cost of 0 gives 8.00 and a variant cost of 9.50 gives 9.50. The price modifier is
    // added to the price, but this cost replaces the other.
    if (variant->Cost > 0) unit_cost = variant->Cost;
  }
  OrderItem item;
  item.ProductID = req.product_id;
  item.ProductVariantID = req.product_variant_id;
  item.Quantity = req.quantity;
  item.UnitPrice = unit_price;
  // Has to come after the quantity and the unit price are set, since the line's total is made from
  // them.
  item.CalculateTotalPrice();
  item.UnitCost = unit_cost;
  item.TotalCost = unit_cost * static_cast<double>(req.quantity);
  item.Modifiers.items = req.modifiers;
  item.Notes = req.notes;
  item.Metadata = req.metadata;
  item.Status = std::string(entities::kOrderItemPending);
  return item;
}

// Prices the lines in request order and adds up their totals and costs. The first line that fails
// ends the whole call, so a caller gets either all lines or an error. Nothing is written here.
Result<OrderProcessorImpl::PricedItems> OrderProcessorImpl::priceItems(
    const Context& ctx, const std::vector<models::CreateOrderItemRequest>& reqs, const UUID& organization_id) const {
  PricedItems priced;
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    auto item = priceItem(ctx, reqs[i], organization_id);
    if (!item) return Fail(item.error());
    // Checked line by line so that the message can point to the offending item, counted from 1:
    // the entry at index 0 is reported as item 1. The sums over all lines are checked later, in
    // PriceWithin.
    if (!util::FitsAmount(item->TotalPrice) || !util::FitsAmount(item->TotalCost)) {
      return Fail(Error(fmt::format("amounts of item {} exceed the largest storable amount ({:.2f})", i + 1,
                                    util::kMaxAmount))
                      .Wrap("validation error"));
    }
    priced.subtotal += item->TotalPrice;
    priced.cost += item->TotalCost;
    priced.items.push_back(std::move(*item));
  }
  return priced;
}

namespace {

// The order's amounts and cost, refused as a validation error when one is past its column.
Result<util::OrderAmounts> PriceWithin(double subtotal, double total_cost, double tax_rate, double discount = 0) {
  auto amounts = util::PriceOrder(subtotal, tax_rate, discount);
  // The cost is looked at only when pricing succeeded, so an earlier pricing error is not
  // overwritten by this one. The cost needs its own test because PriceOrder is not given it.
  if (amounts && !util::FitsAmount(total_cost)) {
    amounts = Fail(fmt::format("order cost exceeds the largest storable amount ({:.2f})", util::kMaxAmount));
  }
  if (!amounts) return Fail(amounts.error().Wrap("validation error"));
  return amounts;
}

}  // namespace

Result<models::OrderResponse> OrderProcessorImpl::CreateOrder(const Context& ctx, const models::CreateOrderRequest& req,
                                                              const UUID& organization_id) const {
  // The outlet, the customer, the items and their amounts are checked before a
  // number is drawn. Numbers are unique per outlet and month but not gap-free:
  // the draw commits on its own, so a creation failing after it leaves a gap.
  auto outlet = ownOutlet(ctx, req.outlet_id, organization_id);
  if (!outlet) return Fail(outlet.error());
  if (req.customer_id) {
    if (auto customer = ownCustomer(ctx, *req.customer_id, organization_id); !customer) return Fail(customer.error());
  }
  auto priced = priceItems(ctx, req.order_items, organization_id);
  if (!priced) return Fail(priced.error());
  // No discount is passed, so a new order is priced with the default of 0.
  auto priced_amounts = PriceWithin(priced->subtotal, priced->cost, outlet->TaxRate);
  if (!priced_amounts) return Fail(priced_amounts.error());
  const auto& amounts = *priced_amounts;

  auto number = d_.orders->GetNextOrderNumber(ctx, organization_id, req.outlet_id);
  if (!number) return Fail(number.error().Wrap("failed to generate order number"));

  Order order;
  order.Metadata = req.metadata;
  // Merged after the request's metadata, so the explicit name wins over a "customer_name" key the
  // client may have put there.
  if (req.customer_name) MergeMetadata(order.Metadata, db::JsonMap{db::Json{{"customer_name", *req.customer_name}}});
  order.OrganizationID = organization_id;
  order.OutletID = req.outlet_id;
  order.UserID = req.user_id;
  order.CustomerID = req.customer_id;
  order.OrderNumber = *number;
  order.TableNumber = req.table_number;
  order.OrderType = req.order_type;
  order.Status = std::string(entities::kOrderStatusPending);
  order.Subtotal = amounts.subtotal;
  order.TaxAmount = amounts.tax;
  order.TotalAmount = amounts.total;
  order.TotalCost = priced->cost;
  // Nothing has been paid yet, so the whole total is still open.
  order.RemainingAmount = amounts.total;
  order.PaymentStatus = std::string(entities::kOrderPaymentPending);

  Order created;
  // The order and its lines are stored together: if the lines fail, the order row is rolled back
  // with them.
  auto st = d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    if (auto s = d_.orders->Create(tx, order); !s) return Fail(s.error().Wrap("failed to create order"));
    // The lines were priced before the order existed, and its id is read after the insert. Storing
    // them before this loop would leave them without their order.
    for (auto& item : priced->items) item.OrderID = order.ID;
    if (auto s = d_.items->CreateMany(tx, priced->items); !s) return Fail(s.error().Wrap("failed to create order item"));
    auto back = d_.orders->GetWithRelations(tx, order.ID);
    if (!back) return Fail(back.error().Wrap("failed to retrieve created order"));
    // Moved out of the transaction for the mapper below, which runs only once the transaction has
    // reported success.
    created = std::move(*back);
    return Ok();
  });
  if (!st) return Fail(st.error());
  return mappers::OrderEntityToResponse(created);
}

// Adds lines to an open order and prices the whole order again. Under the lock it checks the
// state, prices the new lines, works out totals and the open amount, then writes the order, the
// lines and the answer. An error at any step undoes all of it.
Result<models::AddToOrderResponse> OrderProcessorImpl::AddToOrder(const Context& ctx, const UUID& order_id,
                                                                  const models::AddToOrderRequest& req,
                                                                  const UUID& organization_id) const {
  models::AddToOrderResponse out;
  auto st = d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    // Under the row lock: a concurrent addition or payment waits, and the
    // checks below see what it committed.
    auto order = lockOwnOrder(tx, order_id, organization_id);
    if (!order) return Fail(order.error());
    if (order->IsVoid) return Fail("cannot modify voided order");
    if (order->PaymentStatus == entities::kOrderPaymentCompleted) return Fail("cannot modify fully paid order");
    auto outlet = d_.outlets->GetByID(tx, order->OutletID);
    if (!outlet) return Fail(outlet.error().Wrap("outlet not found"));

    auto priced = priceItems(tx, req.order_items, organization_id);
    if (!priced) return Fail(priced.error());
    for (auto& item : priced->items) item.OrderID = order->ID;
    // Cost is carried forward by adding the new lines to the stored sum; existing lines are not
    // read or priced again.
    const double total_cost = order->TotalCost + priced->cost;
    auto priced_amounts =
        PriceWithin(order->Subtotal + priced->subtotal, total_cost, outlet->TaxRate, order->DiscountAmount);
    if (!priced_amounts) return Fail(priced_amounts.error());
    const auto& amounts = *priced_amounts;
    auto paid = d_.payments->GetNetPaidByOrderID(tx, order->ID);
    if (!paid) return Fail(paid.error().Wrap("failed to get total paid amount"));
    // Subtracted in whole cents and held at 0 or above. A new total of 150.00 with 60.00 paid
    // gives 15000 - 6000 = 9000 cents, so 90.00 stays open; with 160.00 paid the result would be
    // negative and becomes 0.
    const double remaining = util::FromCents(std::max<std::int64_t>(0, util::Cents(amounts.total) - util::Cents(*paid)));

    db::Filters sets{{"subtotal", db::ToParam(amounts.subtotal)},
                     {"total_cost", db::ToParam(total_cost)},
                     {"tax_amount", db::ToParam(amounts.tax)},
                     {"total_amount", db::ToParam(amounts.total)},
                     {"remaining_amount", db::ToParam(remaining)}};
    // The metadata column is written just when the request carries an object, and then with the
    // stored keys merged in, so keys the request does not mention survive.
    if (req.metadata.value.is_object()) {
      MergeMetadata(order->Metadata, req.metadata);
      sets.emplace_back("metadata", db::ToParam(order->Metadata));
    }
    if (auto s = d_.orders->UpdateColumns(tx, order->ID, sets); !s) return Fail(s.error().Wrap("failed to update order"));
    if (auto s = d_.items->CreateMany(tx, priced->items); !s) return Fail(s.error().Wrap("failed to create order item"));
    auto back = d_.orders->GetWithRelations(tx, order->ID);
    if (!back) return Fail(back.error().Wrap("failed to retrieve updated order"));

    out.order_id = order_id;
    out.order_number = back->OrderNumber;
    // Lists the lines of this request alone, while updated_order below carries the order as read
    // back after the additions.
    for (const auto& item : priced->items) out.added_items.push_back(mappers::OrderItemEntityToResponse(item));
    out.updated_order = mappers::OrderEntityToResponse(*back);
    return Ok();
  });
  if (!st) return Fail(st.error());
  return out;
}

Result<models::OrderResponse> OrderProcessorImpl::GetOrderByID(const Context& ctx, const UUID& order_id,
                                                               const UUID& organization_id) const {
  auto order = OwnedBy(d_.orders->GetWithRelations(ctx, order_id), organization_id, "order not found");
  if (!order) return Fail(order.error());
  return mappers::OrderEntityToResponse(*order);
}

Result<models::ListOrdersResponse> OrderProcessorImpl::ListOrders(const Context& ctx,
                                                                  const models::ListOrdersRequest& req) const {
  // The organization is the first filter and is always present. A foreign outlet, user or customer
  // id in the request therefore narrows the list further and cannot widen it.
  repository::OrderFilters f{{"organization_id", db::ToParam(req.organization_id)}};
  // Optional filters are added only when the request has them. For flags such as is_void this
  // matters: an absent flag means both kinds, while a given false asks for orders that are not
  // void.
  auto add = [&](const char* key, db::Param v) { f.emplace_back(key, std::move(v)); };
  if (req.outlet_id) add("outlet_id", db::ToParam(*req.outlet_id));
  if (req.user_id) add("user_id", db::ToParam(*req.user_id));
  if (req.customer_id) add("customer_id", db::ToParam(*req.customer_id));
  if (req.order_type) add("order_type", db::ToParam(*req.order_type));
  if (req.status) add("status", db::ToParam(*req.status));
  if (req.payment_status) add("payment_status", db::ToParam(*req.payment_status));
  if (req.is_void) add("is_void", db::ToParam(*req.is_void));
  if (req.is_refund) add("is_refund", db::ToParam(*req.is_refund));
  if (req.date_from) add("date_from", db::ToParam(*req.date_from));
  if (req.date_to) add("date_to", db::ToParam(*req.date_to));
  if (!req.search.empty()) add("search", db::ToParam(req.search));

  // The one-based or zero-based reading of the page is left to PageOffset; the limit is passed on
  // as given.
  auto page = d_.orders->List(ctx, f, req.limit, util::PageOffset(req.page, req.limit));
  if (!page) return Fail(page.error().Wrap("failed to list orders"));
  models::ListOrdersResponse out;
  out.orders.reserve(page->rows.size());
  for (const auto& o : page->rows) {
    out.orders.push_back(mappers::OrderEntityToResponse(o));
    // Refers to the payments of the response just appended and is used before the next append. The
    // flat list thus follows the order of the page, with the payments of one order side by side.
    const auto& payments = out.orders.back().payments;
    out.payments.insert(out.payments.end(), payments.begin(), payments.end());
  }
  out.total_count = page->total;
  out.page = req.page;
  out.limit = req.limit;
  // Worked out from the count of all matching orders, not from the rows on this page.
  out.total_pages = util::TotalPages(page->total, req.limit);
  return out;
}

Result<models::OrderResponse> OrderProcessorImpl::UpdateOrder(const Context& ctx, const UUID& order_id,
                                                              const models::UpdateOrderRequest&,
                                                              const UUID& organization_id) const {
  Order done;
  auto st = d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    auto order = lockOwnOrder(tx, order_id, organization_id);
    if (!order) return Fail(order.error());
    // Tested under the lock that VoidOrder also takes, so a void cannot land between this check
    // and the status change.
    if (order->IsVoid) return Fail("cannot modify voided order");
    if (auto s = d_.orders->UpdateStatusSuccess(tx, order_id, entities::kOrderStatusCompleted,
                                                entities::kOrderPaymentCompleted);
        !s) {
      return Fail(s.error().Wrap("failed to update order"));
    }
    auto back = d_.orders->GetWithRelations(tx, order_id);
    if (!back) return Fail(back.error().Wrap("failed to retrieve updated order"));
    done = std::move(*back);
    return Ok();
  });
  if (!st) return Fail(st.error());
  return mappers::OrderEntityToResponse(done);
}

Result<models::SetOrderCustomerResponse> OrderProcessorImpl::SetOrderCustomer(
    const Context& ctx, const UUID& order_id, const models::SetOrderCustomerRequest& req,
    const UUID& organization_id) const {
  models::SetOrderCustomerResponse out;
  auto st = d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    auto order = lockOwnOrder(tx, order_id, organization_id);
    if (!order) return Fail(order.error());
    // Any status other than pending refuses the change, so the customer is fixed once a payment
    // has completed the order.
    if (order->Status != entities::kOrderStatusPending) return Fail("customer can only be set for pending orders");
    // The customer is looked up within the same organization as the order. Its name is also needed
    // for the message below.
    auto customer = ownCustomer(tx, req.customer_id, organization_id);
    if (!customer) return Fail(customer.error());
    // Only the customer is written: the amounts and statuses stay as stored.
    if (auto s = d_.orders->UpdateColumns(tx, order_id, {{"customer_id", db::ToParam(req.customer_id)}}); !s) {
      return Fail(s.error().Wrap("failed to update order with customer"));
    }
    out.order_id = order_id;
    out.customer_id = req.customer_id;
    out.message = "Customer '" + customer->Name + "' successfully set for order";
    return Ok();
  });
  if (!st) return Fail(st.error());
  return out;
}

// --- payments, payment refunds and stock deduction --------------------------

namespace {

bool IsCancelled(const OrderItem& item) { return item.Status == entities::kOrderItemCancelled; }

// Refuses a request naming an item twice, by the first repeated id.
template <class List>
Status EachItemOnce(const List& items) {
  // For the ids A, B, A the third insert finds A present and the error names A. An empty list
  // passes, so callers that need at least one item have to test for that themselves.
  std::set<UUID> seen;
  for (const auto& it : items) {
    if (!seen.insert(it.order_item_id).second) {
      return Fail("order item " + util::ToString(it.order_item_id) + " is listed more than once");
    }
  }
  return Ok();
}

// The item when it is one of the order's lines.
Result<OrderItem> ItemOfOrder(const Context& ctx, const repository::OrderItemRepository& items, const UUID& item_id,
                              const UUID& order_id) {
  auto item = items.GetByID(ctx, item_id);
  if (!item) return Fail(item.error().Wrap("order item not found"));
  // Item ids come from the request. The caller has already confirmed that the order belongs to the
  // organization, so this comparison also keeps out items of other organizations.
  if (item->OrderID != order_id) return Fail("order item does not belong to this order");
  return item;
}

// What every payment of the order brought in, refunded ones included: the cap
// of all refunds of the order together.
double AmountPaid(const std::vector<entities::Payment>& payments) {
  double sum = 0;
  for (const auto& p : payments) sum += p.Amount;
  return sum;
}

}  // namespace

Result<entities::PaymentMethod> OrderProcessorImpl::ownPaymentMethod(const Context& ctx, const UUID& id,
                                                                     const UUID& organization_id) const {
  return OwnedBy(d_.paymentMethods->GetByID(ctx, id), organization_id, "payment method not found");
}

// Records a payment, marks the order completed and paid, and deducts stock, all in one
// transaction. The three belong together: a failure while deducting stock takes back the payment
// and the status as well, so the request leaves no half-finished sale.
Result<models::PaymentResponse> OrderProcessorImpl::CreatePayment(const Context& ctx,
                                                                  const models::CreatePaymentRequest& req,
                                                                  const UUID& organization_id) const {
  entities::Payment created;
  auto st = d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    // Under the order's row lock: a second payment of the order waits here and
    // then finds it paid, so stock is lowered once.
    auto order = lockOwnOrder(tx, req.order_id, organization_id);
    if (!order) return Fail(order.error());
    if (order->IsVoid) return Fail("cannot process payment for voided order");
    // This is the test that stops a repeated payment. It has to read the order under the lock,
    // because a copy read earlier could still say unpaid.
    if (order->PaymentStatus == entities::kOrderPaymentCompleted) return Fail("order is already fully paid");
    auto method = ownPaymentMethod(tx, req.payment_method_id, organization_id);
    if (!method) return Fail(method.error());

    entities::Payment payment;
    payment.OrderID = order->ID;
    payment.PaymentMethodID = req.payment_method_id;
    payment.Amount = req.amount;
    payment.Status = std::string(entities::kPaymentStatusCompleted);
    payment.TransactionID = req.transaction_id;
    payment.SplitNumber = req.split_number;
    payment.SplitTotal = req.split_total;
    payment.SplitDescription = req.split_description;
    payment.Metadata = req.metadata;
    if (auto s = d_.payments->Create(tx, payment); !s) {
      return Fail(s.error().Wrap("failed to create payment").Wrap("failed to create payment"));
    }
    if (auto s = d_.orders->UpdateStatusSuccess(tx, order->ID, entities::kOrderStatusCompleted,
                                                entities::kOrderPaymentCompleted);
        !s) {
      return Fail(s.error().Wrap("failed to update order status").Wrap("failed to update order status"));
    }
    // Needs the payment's id, which the movements refer to, so it follows the insert. The order
    // passed in is the copy read before the status change; its ids and number, which are what is
    // used, are the same.
    if (auto s = processInventoryAdjustments(tx, *order, payment); !s) {
      return Fail(s.error().Wrap("failed to process inventory adjustments"));
    }
    // Read back inside the unit of work: once it is committed the answer is
    // a success, and a read after the commit could still fail.
    auto back = d_.payments->GetByID(tx, payment.ID);
    if (!back) return Fail(back.error().Wrap("failed to retrieve created payment"));
    created = std::move(*back);
    return Ok();
  });
  if (!st) return Fail(st.error());
  return mappers::PaymentEntityToResponse(created);
}

// Lowers product and ingredient stock for a paid order and records a movement for each change. It
// first reads the lines, recipes and ingredients, then locks the product rows, writes them,
// updates the ingredients, and stores the movements last. It opens no transaction itself: it must
// run in the caller's, or the row locks would not last until the writes.
Status OrderProcessorImpl::processInventoryAdjustments(const Context& ctx, const Order& order,
                                                       const entities::Payment& payment) const {
  auto all = d_.items->GetByOrderID(ctx, order.ID);
  if (!all) return Fail(all.error().Wrap("failed to get order items for inventory adjustment"));
  // Cancelled lines were not sold.
  std::vector<OrderItem> items;
  for (auto& it : *all) {
    if (!IsCancelled(it)) items.push_back(std::move(it));
  }

  const std::string order_ref = "Order: " + order.OrderNumber + ", Payment: " + util::ToString(payment.ID);
  // Fills the fields that product and ingredient movements share, so both kinds point to the same
  // order, payment and user.
  auto base = [&](entities::InventoryMovement& m) {
    m.OrganizationID = order.OrganizationID;
    m.OutletID = order.OutletID;
    m.ReferenceType = std::string(entities::kReferencePayment);
    m.ReferenceID = payment.ID;
    m.PaymentID = payment.ID;
    m.OrderID = order.ID;
    m.UserID = order.UserID;
  };

  // One ingredient used by one order line. Uses are not summed, so an ingredient shared by two
  // lines appears twice and gets a movement for each line.
  struct Consumption {
    UUID ingredient_id{};
    double amount = 0;
  };
  std::vector<entities::InventoryMovement> product_moves, ingredient_moves;
  std::vector<Consumption> consumed;
  // Recipes and ingredients are read before any stock row is locked: every
  // payment of a product queues on its row, so the row is held only for the
  // writes.
  for (const auto& it : items) {
    const auto qty = static_cast<double>(it.Quantity);
    const std::string product_failure = "failed to prepare ingredient recipe data for product " + util::ToString(it.ProductID);
    // A product without recipe lines adds nothing here; its own stock is still lowered further
    // down.
    auto lines = d_.recipes->GetByProductAndVariantID(ctx, it.ProductID, it.ProductVariantID, order.OrganizationID);
    if (!lines) return Fail(lines.error().Wrap("failed to get product recipes").Wrap(product_failure));
    // The product may not have been loaded with the line. The name then stays empty, which affects
    // the note text and nothing else.
    const std::string product_name = it.Product ? it.Product->Name : std::string();
    for (const auto& line : *lines) {
      auto ingredient = d_.ingredients->GetByID(ctx, line.IngredientID, order.OrganizationID);
      // An ingredient named by a recipe but not found fails the whole payment instead of being
      // skipped.
      if (!ingredient) {
        return Fail(ingredient.error()
                        .Wrap("failed to get ingredient")
                        .Wrap("failed to prepare ingredient recipe item")
                        .Wrap(product_failure));
      }
      // A recipe quantity of 0.2 on a line of 3 units uses 0.6. The movement then records a
      // quantity of -0.6, while its total cost stays positive at 0.6 times the ingredient's
      // present cost.
      const double use = line.Quantity * qty;
      entities::InventoryMovement im;
      base(im);
      im.ItemID = line.IngredientID;
      im.ItemType = std::string(entities::kItemTypeIngredient);
      im.MovementType = std::string(entities::kMovementIngredient);
      im.Quantity = -use;
      // The cost is copied into the movement, so a later change of the ingredient's cost does not
      // alter this record.
      im.UnitCost = ingredient->Cost;
      im.TotalCost = use * ingredient->Cost;
      im.Reason = "Ingredient consumption from order payment";
      im.Notes = order_ref + ", Product: " + product_name;
      im.Metadata.value = db::Json{{"order_item_id", util::ToString(it.ID)},
                                   {"product_id", util::ToString(it.ProductID)},
                                   {"ingredient_id", util::ToString(line.IngredientID)},
                                   {"recipe_quantity", line.Quantity},
                                   {"order_quantity", it.Quantity}};
      ingredient_moves.push_back(std::move(im));
      consumed.push_back({line.IngredientID, use});
    }
  }

  // Stock rows are locked in product id order, so payments of different orders
  // sharing products cannot deadlock. A pair without a row gets one (quantity
  // 0) through the repository's pair-locked creation.
  std::map<UUID, entities::Inventory> rows;
  // The map does two jobs: it sorts the product ids for the locking loop, and it folds lines of
  // the same product into one entry, so a product's row is fetched once.
  for (const auto& it : items) rows.try_emplace(it.ProductID);
  for (auto& [product_id, row] : rows) {
    auto found = d_.inventory->GetByProductAndOutletForUpdate(ctx, product_id, order.OutletID);
    // Only a missing row is created. Any other error skips this branch and is returned just below.
    if (!found && found.error().is(ErrorKind::NotFound)) {
      found = d_.inventory->AdjustQuantity(ctx, product_id, order.OutletID, 0);
    }
    if (!found) {
      return Fail(found.error().Wrap("failed to prepare product inventory update for product " +
                                     util::ToString(product_id)));
    }
    row = std::move(*found);
  }

  for (const auto& it : items) {
    auto& row = rows.at(it.ProductID);
    // Works on the shared row, so lines of one product build on each other: with 10 in stock,
    // lines of 3 and 4 leave 7 and then 3. The subtraction is done in long long so that it cannot
    // overflow an int before the result is clamped.
    row.Quantity = entities::ClampedQuantity(static_cast<long long>(row.Quantity) - it.Quantity);
    const auto qty = static_cast<double>(it.Quantity);

    entities::InventoryMovement m;
    base(m);
    m.ItemID = it.ProductID;
    m.ItemType = std::string(entities::kItemTypeProduct);
    m.MovementType = std::string(entities::kMovementSale);
    m.Quantity = -qty;
    m.NewQuantity = row.Quantity;
    // Derived from the new quantity, so the figures of successive lines join up: the lines of 3
    // and 4 above record 10 to 7 and then 7 to 3.
    m.PreviousQuantity = row.Quantity + qty;
    // Taken from the order line, where it was fixed when the line was priced, unlike the
    // ingredient movements, which use the ingredient's present cost.
    m.UnitCost = it.UnitCost;
    m.TotalCost = qty * it.UnitCost;
    m.Reason = "Sale from order payment";
    m.Notes = order_ref;
    m.Metadata.value = db::Json{{"order_item_id", util::ToString(it.ID)}};
    product_moves.push_back(std::move(m));
  }

  if (!rows.empty()) {
    std::vector<entities::Inventory> write;
    write.reserve(rows.size());
    // Walking the map hands the rows over once per product and in id order, holding the quantity
    // left after the last line.
    for (auto& [id, row] : rows) write.push_back(row);
    if (auto s = d_.inventory->BulkUpdate(ctx, write); !s) {
      return Fail(s.error().Wrap("failed to bulk update product inventory"));
    }
  }
  // Ingredient rows in id order, for the same reason as the stock rows.
  std::stable_sort(consumed.begin(), consumed.end(),
                   [](const Consumption& a, const Consumption& b) { return a.ingredient_id < b.ingredient_id; });
  // Passes differences, not new stock levels, so two uses of the same ingredient add up: 0.6 and
  // 0.4 lower it by 1.0 in two updates.
  for (const auto& c : consumed) {
    if (auto s = d_.ingredients->UpdateStock(ctx, c.ingredient_id, -c.amount, order.OrganizationID); !s) {
      return Fail(s.error());
    }
  }

  std::vector<entities::InventoryMovement> moves = std::move(product_moves);
  // Product movements come first and ingredient movements after them, and both go to the same
  // table in one call.
  moves.insert(moves.end(), std::make_move_iterator(ingredient_moves.begin()),
               std::make_move_iterator(ingredient_moves.end()));
  // An order whose lines are all cancelled has no movements, so the insert is skipped and the
  // payment still succeeds.
  if (!moves.empty()) {
    if (auto s = d_.movements->CreateInBatches(ctx, moves, 100); !s) {
      return Fail(s.error().Wrap("failed to bulk create inventory movements"));
    }
  }
  return Ok();
}

// Refunds a single payment, in part or in full, under two caps: the amount of that payment, and
// what is left of the money paid for the whole order. It then adds the refund to the order's
// running total.
Status OrderProcessorImpl::RefundPayment(const Context& ctx, const UUID& payment_id, double refund_amount,
                                         const std::string& reason, const UUID& refunded_by,
                                         const UUID& organization_id) const {
  return d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    // This first read serves to find the order to lock. Its status and amount may be out of date
    // by the time the lock is granted.
    auto found = d_.payments->GetByID(tx, payment_id);
    if (!found) return Fail(found.error().Wrap("payment not found"));
    // The order's lock serialises every refund of its payments; the payment is
    // read again under it.
    auto order = d_.orders->LockByID(tx, found->OrderID);
    // The payment's organization is known through its order, so ownership can be tested only now.
    // The text matches the one for an unknown payment id.
    if (!order || order->OrganizationID != organization_id) return Fail(ErrRecordNotFound().Wrap("payment not found"));
    auto payment = d_.payments->GetByID(tx, payment_id);
    if (!payment) return Fail(payment.error().Wrap("payment not found"));
    if (!payment->CanBeRefunded()) return Fail("payment is not completed, cannot refund");
    // Compared in cents because sums of doubles carry rounding noise: 0.1 + 0.2 is slightly more
    // than 0.3 as a double, but both are 30 cents.
    if (util::Cents(refund_amount) > util::Cents(payment->Amount)) {
      return Fail("refund amount cannot exceed payment amount");
    }
    auto payments = d_.payments->GetByOrderID(tx, order->ID);
    if (!payments) return Fail(payments.error().Wrap("failed to get existing payments"));
    // The second cap counts earlier refunds of the order. With payments of 50.00 and 30.00 and
    // 40.00 already refunded, a refund of 45.00 on the first payment passes the check above but
    // fails here, as 85.00 is more than 80.00.
    if (util::Cents(order->RefundAmount) + util::Cents(refund_amount) > util::Cents(AmountPaid(*payments))) {
      return Fail("refund amount cannot exceed amount paid for the order");
    }
    if (auto s = d_.payments->RefundPayment(tx, payment_id, refund_amount, reason, refunded_by); !s) {
      return Fail(s.error().Wrap("failed to refund payment").Wrap("failed to process refund"));
    }
    // The new total is written as a value, not as an increment. That is correct because the order
    // was read under the lock that the other refunds also take.
    const double total = util::FromCents(util::Cents(order->RefundAmount) + util::Cents(refund_amount));
    if (auto s = d_.orders->UpdateColumns(tx, order->ID, {{"refund_amount", db::ToParam(total)}}); !s) {
      return Fail(s.error().Wrap("failed to update order refund amount").Wrap("failed to update order refund amount"));
    }
    return Ok();
  });
}

// Takes one part of a split bill. This method checks the order, the split type, the payment method
// and the customer, then leaves the amounts and the payment to the splitter, which works inside
// the same transaction.
Result<models::SplitBillResponse> OrderProcessorImpl::SplitBill(const Context& ctx,
                                                              const models::SplitBillRequest& req) const {
  models::SplitBillResponse out;
  auto st = d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    // Under the order's row lock: concurrent splits see each other's payments
    // and never take more than the total or more units than a line has.
    auto order = lockOwnOrder(tx, req.order_id, req.organization_id);
    if (!order) return Fail(order.error());
    if (order->IsVoid) return Fail("cannot split voided order");
    if (order->PaymentStatus == entities::kOrderPaymentCompleted) return Fail("cannot split fully paid order");
    auto payments = d_.payments->GetByOrderID(tx, order->ID);
    if (!payments) return Fail(payments.error().Wrap("failed to get existing payments"));
    for (const auto& p : *payments) {
      // Payments without a split type, or with a split total of 1 or less, do not fix the type for
      // the order and are passed over.
      if (!p.SplitType || p.SplitTotal <= 1) continue;
      const std::string_view kind = req.IsItem() ? entities::kSplitTypeItem : entities::kSplitTypeAmount;
      if (*p.SplitType != kind) {
        return Fail("order already has " + *p.SplitType +
                    " split payments. Subsequent payments must use the same split type");
      }
      // The first real split payment decides. Later ones had to pass this same test when they were
      // made, so looking at one is enough.
      break;
    }
    auto method = ownPaymentMethod(tx, req.payment_method_id, order->OrganizationID);
    if (!method) return Fail(method.error());
    // Stays empty when the request names no customer; the splitters receive it either way.
    SplitCustomer customer;
    if (req.customer_id) {
      auto found = ownCustomer(tx, *req.customer_id, order->OrganizationID);
      if (!found) return Fail(found.error());
      customer = {found->ID, found->Name};
    }
    // Counts all earlier payments of the order, including those the loop above passed over.
    const auto so_far = static_cast<std::int64_t>(payments->size());
    // Starts as the error, so a request that is neither by amount nor by item falls through both
    // branches and returns this message.
    Result<models::SplitBillResponse> res = Fail("invalid split type: must be AMOUNT or ITEM");
    if (req.IsAmount()) {
      res = d_.splits->SplitByAmount(tx, *order, req, customer, so_far);
    } else if (req.IsItem()) {
      res = d_.splits->SplitByItem(tx, *order, req, customer, so_far);
    }
    if (!res) return Fail(res.error());
    out = std::move(*res);
    return Ok();
  });
  if (!st) return Fail(st.error());
  return out;
}

// --- voids and order refunds -------------------------------------------------

Status OrderProcessorImpl::VoidOrder(const Context& ctx, const models::VoidOrderRequest& req, const UUID& user_id,
                                     const UUID& organization_id) const {
  // Checks and writes share one transaction. If the third of four items is refused, the voids
  // already made for the first two are rolled back.
  return d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    auto order = lockOwnOrder(tx, req.order_id, organization_id);
    if (!order) return Fail(order.error());
    if (order->IsVoid) return Fail("order is already voided");
    if (order->PaymentStatus == entities::kOrderPaymentCompleted) return Fail("cannot void fully paid order");
    // Shared by two paths: a request to void everything, and an item void that leaves no active
    // line. The argument keeps their error texts apart.
    auto void_all = [&](std::string_view failure) -> Status {
      if (auto s = d_.orders->VoidOrderWithStatus(tx, order->ID, entities::kOrderStatusCancelled, req.reason, user_id);
          !s) {
        return Fail(s.error().Wrap(failure));
      }
      return Ok();
    };
    if (req.type == "ALL") return void_all("failed to void order");
    if (req.type != "ITEM") return Fail("invalid void type: must be 'ALL' or 'ITEM'");
    if (req.items.empty()) return Fail("items list is required when voiding specific items");
    if (auto st = EachItemOnce(req.items); !st) return Fail(st.error());

    // Read once before the loop. Voiding units changes the order lines and not what was paid for,
    // and the order lock holds off new payments.
    auto paid_units = d_.paymentItems->GetPaidQuantitiesByOrderID(tx, order->ID);
    if (!paid_units) return Fail(paid_units.error().Wrap("failed to get paid quantities"));

    double voided_amount = 0, voided_cost = 0;
    for (std::size_t i = 0; i < req.items.size(); ++i) {
      const auto& r = req.items[i];
      const auto n = i + 1;
      auto item = ItemOfOrder(tx, *d_.items, r.order_item_id, order->ID);
      if (!item) return Fail(item.error());
      // Voiding cancelled units again would lower the totals twice.
      if (IsCancelled(*item)) return Fail(fmt::format("order item {} is already cancelled", n));
      if (r.quantity > item->Quantity) return Fail(fmt::format("void quantity cannot exceed original quantity for item {}", n));
      // Units an item split paid for stay sold: a void would keep their money
      // on a cancelled line and leave the rest of the order unpayable.
      const std::int64_t paid = repository::PaidUnits(*paid_units, item->ID);
      // A line of 5 units with 2 paid for has 3 that can go. A void of 4 passes the test above,
      // since 4 is not more than 5, and is refused here.
      if (r.quantity > item->Quantity - paid) {
        return Fail(fmt::format("void quantity {} for item {} exceeds unpaid quantity {} (total: {}, already paid: {})",
                                r.quantity, n, item->Quantity - paid, item->Quantity, paid));
      }
      if (auto s = d_.items->VoidOrderItem(tx, item->ID, r.quantity, req.reason, user_id); !s) {
        return Fail(s.error().Wrap(fmt::format("failed to void order item {}", n)));
      }
      // Uses the prices stored on the line when it was ordered, so a later change of the product's
      // price does not distort the new subtotal.
      voided_amount += static_cast<double>(r.quantity) * item->UnitPrice;
      voided_cost += static_cast<double>(r.quantity) * item->UnitCost;
    }
    auto outlet = d_.outlets->GetByID(tx, order->OutletID);
    if (!outlet) return Fail(outlet.error().Wrap("outlet not found"));
    // The tax is worked out anew from the reduced subtotal with the outlet's present rate, and the
    // discount is passed in unchanged.
    auto priced = util::PriceOrder(order->Subtotal - voided_amount, outlet->TaxRate, order->DiscountAmount);
    if (!priced) return Fail(priced.error());
    const auto& amounts = *priced;
    // The order must still be worth what its payments hold.
    auto net_paid = d_.payments->GetNetPaidByOrderID(tx, order->ID);
    if (!net_paid) return Fail(net_paid.error().Wrap("failed to get total paid amount"));
    // With 60.00 paid, a void that brings the total to 55.00 is refused, while one that leaves
    // exactly 60.00 is accepted. The test applies only when some money is held. Since it comes
    // after the item voids, its error relies on the rollback to undo them.
    if (util::Cents(*net_paid) > 0 && util::Cents(amounts.total) < util::Cents(*net_paid)) {
      return Fail(fmt::format("void would bring the order total to {:.2f}, below the {:.2f} already paid",
                              amounts.total, *net_paid));
    }
    order->Subtotal = amounts.subtotal;
    order->TotalCost -= voided_cost;
    order->TaxAmount = amounts.tax;
    order->TotalAmount = amounts.total;
    if (auto s = d_.orders->Update(tx, *order); !s) return Fail(s.error().Wrap("failed to update order totals"));
    // Read again because the loop has changed the lines; the copies it used show their state
    // before the void.
    auto left = d_.items->GetByOrderID(tx, order->ID);
    if (!left) return Fail(left.error().Wrap("failed to get remaining order items"));
    // Lines cancelled by earlier requests count too, so the void that takes the last active line
    // also cancels the order. The totals have been written by then.
    if (std::all_of(left->begin(), left->end(), IsCancelled)) {
      return void_all("failed to void order after all items voided");
    }
    return Ok();
  });
}

// Refunds a paid order either by one amount for the order or item by item, and then marks it
// refunded. Payment refunds and order refunds draw on the same running total, so the two together
// are held to one cap.
Status OrderProcessorImpl::RefundOrder(const Context& ctx, const UUID& order_id, const models::RefundOrderRequest& req,
                                       const UUID& refunded_by, const UUID& organization_id) const {
  return d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    // Under the order's lock, as payment refunds are: all refunds of an order
    // together stay within what it was paid.
    auto order = lockOwnOrder(tx, order_id, organization_id);
    if (!order) return Fail(order.error());
    // An order can go through this call once, even if the first refund was a partial one, because
    // the mark set at the end closes it.
    if (order->IsRefund) return Fail("order is already refunded");
    if (order->PaymentStatus != entities::kOrderPaymentCompleted) return Fail("order is not paid, cannot refund");
    // Covers both an absent and an empty reason. The optional is dereferenced only in the branch
    // where it is known to hold text.
    const std::string reason = req.reason.value_or("").empty() ? "No reason provided" : *req.reason;

    double refund = 0;
    // An explicit amount takes precedence: the item list is then not read, and the lines keep
    // their refund figures.
    if (req.refund_amount) {
      if (util::Cents(*req.refund_amount) > util::Cents(order->TotalAmount)) {
        return Fail("refund amount cannot exceed order total");
      }
      refund = *req.refund_amount;
    } else {
      if (auto st = EachItemOnce(req.order_items); !st) return Fail(st.error());
      for (const auto& r : req.order_items) {
        auto item = ItemOfOrder(tx, *d_.items, r.order_item_id, order->ID);
        if (!item) return Fail(item.error());
        if (IsCancelled(*item) || item->IsFullyRefunded) {
          return Fail("order item " + util::ToString(item->ID) + " is already cancelled or fully refunded");
        }
        // A missing or zero quantity stands for the line's full quantity, not for what is left of
        // it.
        const std::int64_t qty = r.refund_quantity.value_or(0) > 0 ? *r.refund_quantity : item->Quantity;
        // Units refunded earlier are taken off first. On a line of 3 with 1 already refunded, a
        // request for 2 is accepted and a request for 3 is refused.
        if (qty > item->Quantity - item->RefundQuantity) return Fail("refund quantity cannot exceed original quantity");
        // An amount given for the item is used as it is. Without one, 2 units at 12.50 refund
        // 25.00.
        const double amount = r.refund_amount ? *r.refund_amount : static_cast<double>(qty) * item->UnitPrice;
        // The item's own reason wins, and an absent or empty one falls back to the reason settled
        // for the order.
        const std::string item_reason = r.reason.value_or("").empty() ? reason : *r.reason;
        if (auto s = d_.items->RefundOrderItem(tx, item->ID, qty, amount, item_reason, refunded_by); !s) {
          return Fail(s.error().Wrap("failed to refund order item"));
        }
        refund += amount;
      }
    }
    auto payments = d_.payments->GetByOrderID(tx, order->ID);
    if (!payments) return Fail(payments.error().Wrap("failed to get existing payments"));
    const double total = util::FromCents(util::Cents(order->RefundAmount) + util::Cents(refund));
    // Checks the sum of old and new refunds after the item refunds have been written, so a refusal
    // here depends on the transaction to undo them. For an order paid 80.00 with 30.00 refunded,
    // 50.00 more is accepted and 50.01 is not.
    if (util::Cents(total) > util::Cents(AmountPaid(*payments))) {
      return Fail("refund amount cannot exceed amount paid for the order");
    }
    // The amount and the refunded mark are two writes in one transaction, so an order is not left
    // marked without its amount or the other way round.
    if (auto s = d_.orders->UpdateColumns(tx, order->ID, {{"refund_amount", db::ToParam(total)}}); !s) {
      return Fail(s.error().Wrap("failed to update order refund amount"));
    }
    if (auto s = d_.orders->RefundOrder(tx, order->ID, reason, refunded_by); !s) {
      return Fail(s.error().Wrap("failed to mark order as refunded"));
    }
    return Ok();
  });
}

}  // namespace pos::processor
