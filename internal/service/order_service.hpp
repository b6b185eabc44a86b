/*
 * Declares the order operations as an abstract class and the implementation that joins an order
 * processor with a table repository. Calls that produce data return a Result and the others a
 * Status, so callers must test for an error before using the value. The private methods form the
 * table side: one validates a table before creation, one occupies it afterwards, and the rest
 * release it once an order is paid or voided. The service holds no order data of its own between
 * calls; both collaborators are set at construction.
 */
#pragma once
// Order request checks before the rules run, and the table seating after creation.
#include <memory>
#include <string>

#include "internal/processor/order_processor.hpp"
#include "internal/repository/table_repository.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// The interface callers can depend on without knowing about tables: none of its signatures shows
// that a call may also occupy or release one.
class OrderService {
 public:
  virtual ~OrderService() = default;
  virtual Result<models::OrderResponse> CreateOrder(const Context& ctx, const models::CreateOrderRequest& req,
                                                    const UUID& organization_id) const = 0;
  virtual Result<models::AddToOrderResponse> AddToOrder(const Context& ctx, const UUID& order_id,
                                                        const models::AddToOrderRequest& req,
                                                        const UUID& organization_id) const = 0;
  virtual Result<models::OrderResponse> GetOrderByID(const Context& ctx, const UUID& order_id,
                                                     const UUID& organization_id) const = 0;
  // Has no separate organization argument, unlike most calls here; the request goes to the
  // processor unchanged, so a restriction to one organization cannot be added by this service.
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
  // Refunds one payment by its own id, while RefundOrder below works on an order and can name
  // single items.
  virtual Status RefundPayment(const Context& ctx, const UUID& payment_id, double refund_amount,
                               const std::string& reason, const UUID& refunded_by,
                               const UUID& organization_id) const = 0;
  // The organization is a field of the request here, and the implementation also uses it to read
  // the order again for the table release, so it must be filled in before the call.
  virtual Result<models::SplitBillResponse> SplitBill(const Context& ctx, const models::SplitBillRequest& req) const = 0;
  virtual Status VoidOrder(const Context& ctx, const models::VoidOrderRequest& req, const UUID& user_id,
                           const UUID& organization_id) const = 0;
  virtual Status RefundOrder(const Context& ctx, const UUID& order_id, const models::RefundOrderRequest& req,
                             const UUID& refunded_by, const UUID& organization_id) const = 0;
};

// Adds no locking: the methods are const and only read the two pointers. When two calls want the
// same table, the conditional occupy in the repository decides between them.
class OrderServiceImpl final : public OrderService {
 public:
  // Takes over both pointers as given. The release path accepts a null table repository and then
  // does nothing.
  OrderServiceImpl(std::shared_ptr<const processor::OrderProcessor> processor,
                   std::shared_ptr<const repository::TableRepositoryInterface> tables)
      : orderProcessor_(std::move(processor)), tables_(std::move(tables)) {}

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
  // Only checks, and reserves nothing: an Ok answer can be out of date by the time the order
  // exists, which is why the later occupy step tests again.
  Status validateTable(const Context& ctx, const UUID& table_id, const UUID& outlet_id,
                       const UUID& organization_id) const;
  // Returns void on purpose of its position in the flow: the order already exists, so a failure
  // here is printed and must not undo or hide it.
  void occupyTableWithOrder(const Context& ctx, const UUID& table_id, const models::OrderResponse& order) const;

  // Creates and changes orders and payments. It must succeed before a table is occupied or
  // released.
  std::shared_ptr<const processor::OrderProcessor> orderProcessor_;
  // Source of the table checks and target of the seating changes. It points to const, so occupying
  // and releasing are const methods of the repository and change stored tables, not the object.
  std::shared_ptr<const repository::TableRepositoryInterface> tables_;
  // Settling flows: a failure of the release after commit is only printed.
  Status handleTableReleaseOnPayment(const Context& ctx, const UUID& order_id, const UUID& organization_id) const;
  // Takes no organization id, since the table is found by the order id alone and the order is not
  // read again.
  Status handleTableReleaseOnVoid(const Context& ctx, const UUID& order_id) const;
  // Common end of both release paths. The amount is the order total after a completed payment and
  // 0 after a void.
  Status releaseTableOfOrder(const Context& ctx, const UUID& order_id, double payment_amount) const;
};

// Builds the service with shared ownership of both collaborators, so they live at least as long as
// it does.
std::shared_ptr<OrderServiceImpl> NewOrderService(std::shared_ptr<const processor::OrderProcessor> processor,
                                                  std::shared_ptr<const repository::TableRepositoryInterface> tables);

}  // namespace pos::service
