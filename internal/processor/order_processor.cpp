#include "internal/processor/order_processor.hpp"

#include "internal/mappers/order_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::processor {

using entities::Order;
using entities::OrderItem;

namespace {

struct PricedItems {
  std::vector<OrderItem> items;
  double subtotal = 0;
  double cost = 0;
};

// Keys of `from` replace the stored ones; a missing map starts empty.
void MergeMetadata(entities::Metadata& into, const db::JsonMap& from) {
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
  auto outlet = d_.outlets->GetByID(ctx, outlet_id);
  if (!outlet) return Fail(outlet.error().Wrap("outlet not found"));
  if (outlet->OrganizationID != organization_id) return Fail(ErrRecordNotFound().Wrap("outlet not found"));
  return outlet;
}

Result<Order> OrderProcessorImpl::lockOwnOrder(const Context& ctx, const UUID& order_id,
                                               const UUID& organization_id) const {
  auto order = d_.orders->LockByID(ctx, order_id);
  if (!order) return Fail(order.error().Wrap("order not found"));
  if (order->OrganizationID != organization_id) return Fail(ErrRecordNotFound().Wrap("order not found"));
  return order;
}

Result<OrderItem> OrderProcessorImpl::priceItem(const Context& ctx, const models::CreateOrderItemRequest& req,
                                                const UUID& organization_id) const {
  auto product = d_.products->GetByID(ctx, req.product_id);
  if (!product) return Fail(product.error().Wrap("product not found"));
  if (product->OrganizationID != organization_id) return Fail(ErrRecordNotFound().Wrap("product not found"));
  double unit_price = product->Price;
  double unit_cost = product->Cost;
  if (req.product_variant_id) {
    auto variant = d_.variants->GetByID(ctx, *req.product_variant_id);
    if (!variant) return Fail(variant.error().Wrap("product variant not found"));
    if (variant->ProductID != req.product_id) return Fail("product variant does not belong to the specified product");
    unit_price = product->Price + variant->PriceModifier;
    if (variant->Cost > 0) unit_cost = variant->Cost;
  }
  OrderItem item;
  item.ProductID = req.product_id;
  item.ProductVariantID = req.product_variant_id;
  item.Quantity = req.quantity;
  item.UnitPrice = unit_price;
  item.CalculateTotalPrice();
  item.UnitCost = unit_cost;
  item.TotalCost = unit_cost * static_cast<double>(req.quantity);
  item.Modifiers.items = req.modifiers;
  item.Notes = req.notes;
  item.Metadata = req.metadata;
  item.Status = std::string(entities::kOrderItemPending);
  return item;
}

Result<models::OrderResponse> OrderProcessorImpl::CreateOrder(const Context& ctx, const models::CreateOrderRequest& req,
                                                              const UUID& organization_id) const {
  // The outlet is checked before a number is drawn, so no counter row is made
  // for an outlet that is missing or not the caller's.
  auto outlet = ownOutlet(ctx, req.outlet_id, organization_id);
  if (!outlet) return Fail(outlet.error());
  auto number = d_.orders->GetNextOrderNumber(ctx, organization_id, req.outlet_id);
  if (!number) return Fail(number.error().Wrap("failed to generate order number"));

  PricedItems priced;
  for (const auto& r : req.order_items) {
    auto item = priceItem(ctx, r, organization_id);
    if (!item) return Fail(item.error());
    priced.subtotal += item->TotalPrice;
    priced.cost += item->TotalCost;
    priced.items.push_back(std::move(*item));
  }
  const double tax = outlet->TaxRate * priced.subtotal;
  const double total = priced.subtotal + tax;

  Order order;
  order.Metadata = req.metadata;
  if (req.customer_name) MergeMetadata(order.Metadata, db::JsonMap{db::Json{{"customer_name", *req.customer_name}}});
  order.OrganizationID = organization_id;
  order.OutletID = req.outlet_id;
  order.UserID = req.user_id;
  order.OrderNumber = *number;
  order.TableNumber = req.table_number;
  order.OrderType = req.order_type;
  order.Status = std::string(entities::kOrderStatusPending);
  order.Subtotal = priced.subtotal;
  order.TaxAmount = tax;
  order.TotalAmount = total;
  order.TotalCost = priced.cost;
  order.RemainingAmount = total;
  order.PaymentStatus = std::string(entities::kOrderPaymentPending);

  Order created;
  auto st = d_.tx->WithTransaction(ctx, [&](const Context& tx) -> Status {
    if (auto s = d_.orders->Create(tx, order); !s) return Fail(s.error().Wrap("failed to create order"));
    for (auto& item : priced.items) item.OrderID = order.ID;
    if (auto s = d_.items->CreateMany(tx, priced.items); !s) return Fail(s.error().Wrap("failed to create order item"));
    auto back = d_.orders->GetWithRelations(tx, order.ID);
    if (!back) return Fail(back.error().Wrap("failed to retrieve created order"));
    created = std::move(*back);
    return Ok();
  });
  if (!st) return Fail(st.error());
  return mappers::OrderEntityToResponse(created);
}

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

    PricedItems priced;
    for (const auto& r : req.order_items) {
      auto item = priceItem(tx, r, organization_id);
      if (!item) return Fail(item.error());
      item->OrderID = order->ID;
      priced.subtotal += item->TotalPrice;
      priced.cost += item->TotalCost;
      priced.items.push_back(std::move(*item));
    }
    const double subtotal = order->Subtotal + priced.subtotal;
    const double total_cost = order->TotalCost + priced.cost;
    const double tax = outlet->TaxRate * subtotal;
    const double total = subtotal + tax - order->DiscountAmount;
    auto paid = d_.payments->GetTotalPaidByOrderID(tx, order->ID);
    if (!paid) return Fail(paid.error().Wrap("failed to get total paid amount"));
    const double remaining = total - *paid > 0 ? total - *paid : 0;

    db::Filters sets{{"subtotal", db::ToParam(subtotal)},
                     {"total_cost", db::ToParam(total_cost)},
                     {"tax_amount", db::ToParam(tax)},
                     {"total_amount", db::ToParam(total)},
                     {"remaining_amount", db::ToParam(remaining)}};
    if (req.metadata.value.is_object()) {
      MergeMetadata(order->Metadata, req.metadata);
      sets.emplace_back("metadata", db::ToParam(order->Metadata));
    }
    if (auto s = d_.orders->UpdateColumns(tx, order->ID, sets); !s) return Fail(s.error().Wrap("failed to update order"));
    if (auto s = d_.items->CreateMany(tx, priced.items); !s) return Fail(s.error().Wrap("failed to create order item"));
    auto back = d_.orders->GetWithRelations(tx, order->ID);
    if (!back) return Fail(back.error().Wrap("failed to retrieve updated order"));

    out.order_id = order_id;
    out.order_number = back->OrderNumber;
    for (const auto& item : priced.items) out.added_items.push_back(mappers::OrderItemEntityToResponse(item));
    out.updated_order = mappers::OrderEntityToResponse(*back);
    return Ok();
  });
  if (!st) return Fail(st.error());
  return out;
}

Result<models::OrderResponse> OrderProcessorImpl::GetOrderByID(const Context& ctx, const UUID& order_id,
                                                               const UUID& organization_id) const {
  auto order = d_.orders->GetWithRelations(ctx, order_id);
  if (!order) return Fail(order.error().Wrap("order not found"));
  if (order->OrganizationID != organization_id) return Fail(ErrRecordNotFound().Wrap("order not found"));
  return mappers::OrderEntityToResponse(*order);
}

Result<models::ListOrdersResponse> OrderProcessorImpl::ListOrders(const Context& ctx,
                                                                  const models::ListOrdersRequest& req) const {
  repository::OrderFilters f{{"organization_id", db::ToParam(req.organization_id)}};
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

  const int limit = static_cast<int>(req.limit);
  auto page = d_.orders->List(ctx, f, limit, util::PageOffset(req.page, limit));
  if (!page) return Fail(page.error().Wrap("failed to list orders"));
  models::ListOrdersResponse out;
  out.orders.reserve(page->rows.size());
  for (const auto& o : page->rows) {
    out.orders.push_back(mappers::OrderEntityToResponse(o));
    const auto& payments = out.orders.back().payments;
    out.payments.insert(out.payments.end(), payments.begin(), payments.end());
  }
  out.total_count = page->total;
  out.page = req.page;
  out.limit = req.limit;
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
    if (order->Status != entities::kOrderStatusPending) return Fail("customer can only be set for pending orders");
    auto customer = d_.customers->GetByIDAndOrganization(tx, req.customer_id, organization_id);
    if (!customer) return Fail(customer.error().Wrap("customer not found or does not belong to the organization"));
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

}  // namespace pos::processor
