/*
 * Declares the order operations as an abstract interface, together with one implementation that
 * reaches storage through a bundle of shared pointers. Operations are const and answer with a
 * Result or a Status, so an outcome travels in the return value or through the repositories, not
 * in processor fields. Private helpers split the work into pricing request lines, loading an
 * entity on behalf of an organization, and adjusting inventory for a payment. The dependencies are
 * fixed at construction and shared by every call on the object.
 */
#pragma once
// Business rules of orders: pricing from the catalog, tax from the outlet,
// numbering, additions, completion and the customer of an order.
#include <memory>
#include <string>

#include "internal/db/transaction.hpp"
#include "internal/repository/ingredient_repository.hpp"
#include "internal/repository/inventory_movement_repository.hpp"
#include "internal/repository/inventory_repository.hpp"
#include "internal/repository/payment_method_repository.hpp"
#include "internal/repository/product_recipe_repository.hpp"
#include "internal/models/order_model.hpp"
#include "internal/repository/customer_repository.hpp"
#include "internal/repository/order_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/payment_repository.hpp"
#include "internal/repository/product_repository.hpp"
#include "internal/repository/product_variant_repository.hpp"
#include "internal/processor/split_bill_processor.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// Callers can hold this type without knowing the implementation. Most operations take
// organization_id as a separate argument, so the tenant is stated by the caller and not read from
// the request body. A new operation that touches an order by id needs the same argument if it is
// to use the ownership helpers of the implementation.
class OrderProcessor {
 public:
  // Virtual so that deleting an implementation through a pointer to this interface runs the
  // derived destructor and releases its dependencies.
  virtual ~OrderProcessor() = default;
  virtual Result<models::OrderResponse> CreateOrder(const Context& ctx, const models::CreateOrderRequest& req,
                                                    const UUID& organization_id) const = 0;
  virtual Result<models::AddToOrderResponse> AddToOrder(const Context& ctx, const UUID& order_id,
                                                        const models::AddToOrderRequest& req,
                                                        const UUID& organization_id) const = 0;
  virtual Result<models::OrderResponse> GetOrderByID(const Context& ctx, const UUID& order_id,
                                                     const UUID& organization_id) const = 0;
  // Unlike its neighbours it has no organization_id parameter, so a caller has to put the scope of
  // the listing into ctx or req.
  virtual Result<models::ListOrdersResponse> ListOrders(const Context& ctx,
                                                        const models::ListOrdersRequest& req) const = 0;
  virtual Result<models::OrderResponse> UpdateOrder(const Context& ctx, const UUID& order_id,
                                                    const models::UpdateOrderRequest& req,
                                                    const UUID& organization_id) const = 0;
  virtual Result<models::SetOrderCustomerResponse> SetOrderCustomer(const Context& ctx, const UUID& order_id,
                                                                    const models::SetOrderCustomerRequest& req,
                                                                    const UUID& organization_id) const = 0;
  // Payments, split bills, voids and refunds.
  virtual Result<models::PaymentResponse> CreatePayment(const Context& ctx, const models::CreatePaymentRequest& req,
                                                        const UUID& organization_id) const = 0;
  // payment_id, refunded_by and organization_id share one type, so swapped arguments still
  // compile; check the order at each call. Only a Status comes back, so a caller that needs the
  // refunded state has to read it again.
  virtual Status RefundPayment(const Context& ctx, const UUID& payment_id, double refund_amount,
                               const std::string& reason, const UUID& refunded_by,
                               const UUID& organization_id) const = 0;
  virtual Result<models::SplitBillResponse> SplitBill(const Context& ctx, const models::SplitBillRequest& req) const = 0;
  // The acting user is passed beside the request, which keeps the identity of who voids separate
  // from what the request asks for.
  virtual Status VoidOrder(const Context& ctx, const models::VoidOrderRequest& req, const UUID& user_id,
                           const UUID& organization_id) const = 0;
  // Addressed by order, with the details in req, whereas RefundPayment names a single payment and
  // takes a bare amount.
  virtual Status RefundOrder(const Context& ctx, const UUID& order_id, const models::RefundOrderRequest& req,
                             const UUID& refunded_by, const UUID& organization_id) const = 0;
};

// An aggregate, so member order matters to positional initialization: insert new members at the
// end or use named assignment. A caller that supplies just the first eight, orders through tx,
// still compiles and leaves the remaining seven null.
struct OrderProcessorDeps {
  std::shared_ptr<const repository::OrderRepository> orders;
  std::shared_ptr<const repository::OrderItemRepository> items;
  std::shared_ptr<const repository::OutletRepository> outlets;
  std::shared_ptr<const repository::ProductRepository> products;
  std::shared_ptr<const repository::ProductVariantRepository> variants;
  std::shared_ptr<const repository::PaymentRepository> payments;
  std::shared_ptr<const repository::CustomerRepository> customers;
  std::shared_ptr<const db::TxManager> tx;
  // Payments, split bills, voids and refunds.
  std::shared_ptr<const repository::PaymentOrderItemRepository> paymentItems = nullptr;
  std::shared_ptr<const repository::PaymentMethodRepository> paymentMethods = nullptr;
  std::shared_ptr<const repository::InventoryRepository> inventory = nullptr;
  std::shared_ptr<const repository::InventoryMovementRepository> movements = nullptr;
  std::shared_ptr<const repository::ProductRecipeRepository> recipes = nullptr;
  std::shared_ptr<const repository::IngredientRepository> ingredients = nullptr;
  // Another processor and not a repository, so it must be built before this bundle is filled.
  std::shared_ptr<const SplitBillProcessor> splits = nullptr;
};

class OrderProcessorImpl final : public OrderProcessor {
 public:
  // Taken by value and moved into place, so a caller passing a temporary pays for no reference
  // count changes. The pointers are stored as given, without a null check, so a missing dependency
  // does not show up here.
  explicit OrderProcessorImpl(OrderProcessorDeps deps) : d_(std::move(deps)) {}

  Result<models::OrderResponse> CreateOrder(const Context& ctx, const models::CreateOrderRequest& req,
                                            const UUID& organization_id) const override;
  Result<models::AddToOrderResponse> AddToOrder(const Context& ctx, const UUID& order_id,
                                                const models::AddToOrderRequest& req,
                                                const UUID& organization_id) const override;
  Result<models::OrderResponse> GetOrderByID(const Context& ctx, const UUID& order_id,
                                             const UUID& organization_id) const override;
  Result<models::ListOrdersResponse> ListOrders(const Context& ctx, const models::ListOrdersRequest& req) const override;
  Result<models::OrderResponse> UpdateOrder(const Context& ctx, const UUID& order_id,
                                            const models::UpdateOrderRequest& req,
                                            const UUID& organization_id) const override;
  Result<models::SetOrderCustomerResponse> SetOrderCustomer(const Context& ctx, const UUID& order_id,
                                                            const models::SetOrderCustomerRequest& req,
                                                            const UUID& organization_id) const override;
  Result<models::PaymentResponse> CreatePayment(const Context& ctx, const models::CreatePaymentRequest& req,
                                                const UUID& organization_id) const override;
  Status RefundPayment(const Context& ctx, const UUID& payment_id, double refund_amount, const std::string& reason,
                       const UUID& refunded_by, const UUID& organization_id) const override;
  Result<models::SplitBillResponse> SplitBill(const Context& ctx, const models::SplitBillRequest& req) const override;
  Status VoidOrder(const Context& ctx, const models::VoidOrderRequest& req, const UUID& user_id,
                   const UUID& organization_id) const override;
  Status RefundOrder(const Context& ctx, const UUID& order_id, const models::RefundOrderRequest& req,
                     const UUID& refunded_by, const UUID& organization_id) const override;

 private:
  // Carries the priced lines and their totals together so they come from the same pass. The zero
  // initializers give the sums a defined start, and an empty list goes with totals of 0. Two lines
  // priced 10 and 5 with costs 6 and 2 give subtotal 15 and cost 8. The sums are binary doubles,
  // where 0.1 + 0.2 is not exactly 0.3, so avoid comparing them with ==.
  struct PricedItems {
    std::vector<entities::OrderItem> items;
    double subtotal = 0;
    double cost = 0;
  };
  // Turns one requested line into an order item entity, or an error in its place; priceItems deals
  // with the whole list.
  Result<entities::OrderItem> priceItem(const Context& ctx, const models::CreateOrderItemRequest& req,
                                        const UUID& organization_id) const;
  // The lines priced in request order, with their summed prices and costs.
  Result<PricedItems> priceItems(const Context& ctx, const std::vector<models::CreateOrderItemRequest>& reqs,
                                 const UUID& organization_id) const;
  // Returns the whole outlet, not a yes or no, so the caller can go on to use its settings without
  // loading it a second time.
  Result<entities::Outlet> ownOutlet(const Context& ctx, const UUID& outlet_id, const UUID& organization_id) const;
  // The order locked for the unit of work; another organization's is missing.
  Result<entities::Order> lockOwnOrder(const Context& ctx, const UUID& order_id, const UUID& organization_id) const;
  Result<entities::PaymentMethod> ownPaymentMethod(const Context& ctx, const UUID& id,
                                                   const UUID& organization_id) const;
  // The customer when it is one of the organization's; the one check of every order flow naming a customer.
  Result<entities::Customer> ownCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const;
  // Both arguments are const, so nothing is written back into the order or payment the caller
  // holds. The Status is the sole direct sign of failure and has to be checked.
  Status processInventoryAdjustments(const Context& ctx, const entities::Order& order,
                                     const entities::Payment& payment) const;

  // Shared ownership keeps the dependencies alive as long as the processor. Since the methods are
  // const they cannot reassign these pointers, and a copied processor uses the same underlying
  // objects.
  OrderProcessorDeps d_;
};

// Returns the concrete type, which converts implicitly to a shared pointer to OrderProcessor where
// just the interface is wanted.
std::shared_ptr<OrderProcessorImpl> NewOrderProcessorImpl(OrderProcessorDeps deps);

}  // namespace pos::processor
