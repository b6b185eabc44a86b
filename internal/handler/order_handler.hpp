#pragma once
// HTTP side of the order routes. Every failure answers one error with a word
// code ("invalid_id", "invalid_request", ...), which the status table maps to 500.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/order_service.hpp"
#include "internal/validator/order_validator.hpp"

namespace pos::handler {

class OrderHandler {
 public:
  OrderHandler(std::shared_ptr<const service::OrderService> service,
               std::shared_ptr<const validator::OrderValidator> validator)
      : orderService_(std::move(service)), orderValidator_(std::move(validator)) {}

  void CreateOrder(router::Context& c) const;
  void AddToOrder(router::Context& c) const;
  void GetOrderByID(router::Context& c) const;
  void ListOrders(router::Context& c) const;
  void UpdateOrder(router::Context& c) const;
  void SetOrderCustomer(router::Context& c) const;
  // Payments, split bills, voids and refunds.
  void CreatePayment(router::Context& c) const;
  void RefundPayment(router::Context& c) const;
  void SplitBill(router::Context& c) const;
  void VoidOrder(router::Context& c) const;
  void RefundOrder(router::Context& c) const;

 private:
  std::shared_ptr<const service::OrderService> orderService_;
  std::shared_ptr<const validator::OrderValidator> orderValidator_;
};

std::shared_ptr<OrderHandler> NewOrderHandler(std::shared_ptr<const service::OrderService> service,
                                              std::shared_ptr<const validator::OrderValidator> validator);

}  // namespace pos::handler
