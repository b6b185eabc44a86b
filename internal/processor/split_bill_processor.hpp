#pragma once
// Split bills: one completed payment per split, by an amount or by units of
// items, with the order's balance and statuses following. The order processor
// makes the common checks under the order's row lock and calls these inside
// the same unit of work.
#include <cstdint>
#include <memory>
#include <string>

#include "internal/models/order_model.hpp"
#include "internal/repository/order_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/payment_repository.hpp"

namespace pos::processor {

// The customer a split is made for; nil id and empty name when none was named.
struct SplitCustomer {
  entities::UUID id{};
  std::string name;
};

class SplitBillProcessor {
 public:
  virtual ~SplitBillProcessor() = default;
  virtual Result<models::SplitBillResponse> SplitByAmount(const appcontext::Context& ctx, entities::Order& order,
                                                          const models::SplitBillRequest& req,
                                                          const SplitCustomer& customer,
                                                          std::int64_t payments_so_far) const = 0;
  virtual Result<models::SplitBillResponse> SplitByItem(const appcontext::Context& ctx, entities::Order& order,
                                                        const models::SplitBillRequest& req,
                                                        const SplitCustomer& customer,
                                                        std::int64_t payments_so_far) const = 0;
};

class SplitBillProcessorImpl final : public SplitBillProcessor {
 public:
  SplitBillProcessorImpl(std::shared_ptr<const repository::OrderRepository> orders,
                         std::shared_ptr<const repository::OrderItemRepository> items,
                         std::shared_ptr<const repository::PaymentRepository> payments,
                         std::shared_ptr<const repository::PaymentOrderItemRepository> paymentItems,
                         std::shared_ptr<const repository::OutletRepository> outlets)
      : orders_(std::move(orders)),
        items_(std::move(items)),
        payments_(std::move(payments)),
        paymentItems_(std::move(paymentItems)),
        outlets_(std::move(outlets)) {}

  Result<models::SplitBillResponse> SplitByAmount(const appcontext::Context& ctx, entities::Order& order,
                                                  const models::SplitBillRequest& req,
                                                  const SplitCustomer& customer,
                                                  std::int64_t payments_so_far) const override;
  Result<models::SplitBillResponse> SplitByItem(const appcontext::Context& ctx, entities::Order& order,
                                                const models::SplitBillRequest& req,
                                                const SplitCustomer& customer,
                                                std::int64_t payments_so_far) const override;

 private:
  // The split payment n + 1 of n + 2, n being the order's payments so far
  // (as the order processor read them under the order's lock).
  Result<entities::Payment> createSplitPayment(const appcontext::Context& ctx, const entities::Order& order,
                                               const models::SplitBillRequest& req, std::int64_t n, double amount,
                                               std::string_view type, std::string description,
                                               db::Json metadata) const;
  // The balance and statuses after a split of `amount` on top of `paid`; saves the order.
  Status updateOrderAfterSplit(const appcontext::Context& ctx, entities::Order& order, double paid,
                               double amount) const;

  std::shared_ptr<const repository::OrderRepository> orders_;
  std::shared_ptr<const repository::OrderItemRepository> items_;
  std::shared_ptr<const repository::PaymentRepository> payments_;
  std::shared_ptr<const repository::PaymentOrderItemRepository> paymentItems_;
  std::shared_ptr<const repository::OutletRepository> outlets_;
};

std::shared_ptr<SplitBillProcessorImpl> NewSplitBillProcessorImpl(
    std::shared_ptr<const repository::OrderRepository> orders,
    std::shared_ptr<const repository::OrderItemRepository> items,
    std::shared_ptr<const repository::PaymentRepository> payments,
    std::shared_ptr<const repository::PaymentOrderItemRepository> paymentItems,
    std::shared_ptr<const repository::OutletRepository> outlets);

}  // namespace pos::processor
