#pragma once
// The only code that reads or writes the payments and payment_order_items tables.
#include <boost/uuid/uuid_hash.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/entities/payment_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

class PaymentRepository {
 public:
  virtual ~PaymentRepository() = default;
  virtual Status Create(const Context& ctx, entities::Payment& payment) const = 0;
  // With the payment method and the payment order items.
  virtual Result<entities::Payment> GetByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<std::vector<entities::Payment>> GetByOrderID(const Context& ctx, const UUID& order_id) const = 0;
  // Sum of the order's completed payments; refunded ones do not count.
  virtual Result<double> GetTotalPaidByOrderID(const Context& ctx, const UUID& order_id) const = 0;
  // What the order's payments still hold: amount less refund_amount over its
  // completed and refunded payments. The balance left to pay is the total less this.
  virtual Result<double> GetNetPaidByOrderID(const Context& ctx, const UUID& order_id) const = 0;
  // Sum of refund_amount over all the order's payments.
  virtual Result<double> GetTotalRefundedByOrderID(const Context& ctx, const UUID& order_id) const = 0;
  // Replaces the stored refund amount (it does not add to it) and marks the payment refunded.
  virtual Status RefundPayment(const Context& ctx, const UUID& id, double refund_amount, const std::string& reason,
                               const UUID& refunded_by) const = 0;
  virtual Status Update(const Context& ctx, entities::Payment& payment) const = 0;
  virtual Status UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
};

class PaymentRepositoryImpl final : public PaymentRepository {
 public:
  explicit PaymentRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Payment& payment) const override;
  Result<entities::Payment> GetByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::Payment>> GetByOrderID(const Context& ctx, const UUID& order_id) const override;
  Result<double> GetTotalPaidByOrderID(const Context& ctx, const UUID& order_id) const override;
  Result<double> GetNetPaidByOrderID(const Context& ctx, const UUID& order_id) const override;
  Result<double> GetTotalRefundedByOrderID(const Context& ctx, const UUID& order_id) const override;
  Status RefundPayment(const Context& ctx, const UUID& id, double refund_amount, const std::string& reason,
                       const UUID& refunded_by) const override;
  Status Update(const Context& ctx, entities::Payment& payment) const override;
  Status UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<PaymentRepositoryImpl> NewPaymentRepositoryImpl(std::shared_ptr<db::Pool> db);

// The payments of the orders, oldest first, each with its payment order items and method:
// the payments relation that order reads load in the same statement scope.
std::vector<entities::Payment> ReadPaymentsOfOrders(pqxx::transaction_base& tx, const std::vector<UUID>& order_ids);

// Order item id -> units paid so far, over every payment of the order whatever
// its status; items no payment covered have no entry.
using PaidQuantities = std::unordered_map<UUID, std::int64_t>;

inline std::int64_t PaidUnits(const PaidQuantities& paid, const UUID& order_item_id) {
  const auto found = paid.find(order_item_id);
  return found == paid.end() ? 0 : found->second;
}

class PaymentOrderItemRepository {
 public:
  virtual ~PaymentOrderItemRepository() = default;
  virtual Status Create(const Context& ctx, entities::PaymentOrderItem& item) const = 0;
  // With its payment.
  virtual Result<entities::PaymentOrderItem> GetByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<std::vector<entities::PaymentOrderItem>> GetByPaymentID(const Context& ctx,
                                                                         const UUID& payment_id) const = 0;
  virtual Result<PaidQuantities> GetPaidQuantitiesByOrderID(const Context& ctx, const UUID& order_id) const = 0;
  virtual Status Update(const Context& ctx, entities::PaymentOrderItem& item) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
};

class PaymentOrderItemRepositoryImpl final : public PaymentOrderItemRepository {
 public:
  explicit PaymentOrderItemRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::PaymentOrderItem& item) const override;
  Result<entities::PaymentOrderItem> GetByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::PaymentOrderItem>> GetByPaymentID(const Context& ctx,
                                                                 const UUID& payment_id) const override;
  Result<PaidQuantities> GetPaidQuantitiesByOrderID(const Context& ctx, const UUID& order_id) const override;
  Status Update(const Context& ctx, entities::PaymentOrderItem& item) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<PaymentOrderItemRepositoryImpl> NewPaymentOrderItemRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
