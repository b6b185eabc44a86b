#pragma once
// The only code that reads or writes the orders, order_items and order_sequences tables.
#include <memory>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/order_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// Filter keys of List: "organization_id", "outlet_id", "user_id", "customer_id",
// "order_type", "status", "payment_status", "is_void", "is_refund" (equality),
// "date_from", "date_to" (created_at bounds) and "search" (order number ILIKE).
using OrderFilters = db::Filters;

class OrderRepository {
 public:
  virtual ~OrderRepository() = default;
  virtual Status Create(const Context& ctx, entities::Order& order) const = 0;
  virtual Result<entities::Order> GetByID(const Context& ctx, const UUID& id) const = 0;
  // Locks the order's row until the carried unit of work ends; every flow that
  // changes an order starts here and re-checks its state on what this returns.
  virtual Result<entities::Order> LockByID(const Context& ctx, const UUID& id) const = 0;
  // With the items (each with its product and variant).
  virtual Result<entities::Order> GetWithRelations(const Context& ctx, const UUID& id) const = 0;
  // Newest first, each order with the relations of GetWithRelations.
  virtual Result<db::Page<entities::Order>> List(const Context& ctx, const OrderFilters& filters, std::int64_t limit,
                                                 std::int64_t offset) const = 0;
  // Every column of the record.
  virtual Status Update(const Context& ctx, entities::Order& order) const = 0;
  // Only the columns named (and updated_at).
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  virtual Status UpdateStatusSuccess(const Context& ctx, const UUID& id, std::string_view status,
                                     std::string_view payment_status) const = 0;
  virtual Status UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const = 0;
  virtual Status UpdatePaymentStatus(const Context& ctx, const UUID& id, std::string_view payment_status) const = 0;
  virtual Status VoidOrderWithStatus(const Context& ctx, const UUID& id, std::string_view status,
                                     const std::string& reason, const UUID& voided_by) const = 0;
  virtual Status VoidOrder(const Context& ctx, const UUID& id, const std::string& reason,
                           const UUID& voided_by) const = 0;
  virtual Status RefundOrder(const Context& ctx, const UUID& id, const std::string& reason,
                             const UUID& refunded_by) const = 0;
  virtual Result<entities::Order> GetByOrderNumber(const Context& ctx, const std::string& number) const = 0;
  virtual Result<bool> ExistsByOrderNumber(const Context& ctx, const std::string& number) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // The outlet's next number of the current month; consumed whatever becomes of the order.
  virtual Result<std::string> GetNextOrderNumber(const Context& ctx, const UUID& organization_id,
                                                 const UUID& outlet_id) const = 0;
};

class OrderRepositoryImpl final : public OrderRepository {
 public:
  explicit OrderRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Order& order) const override;
  Result<entities::Order> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::Order> LockByID(const Context& ctx, const UUID& id) const override;
  Result<entities::Order> GetWithRelations(const Context& ctx, const UUID& id) const override;
  Result<db::Page<entities::Order>> List(const Context& ctx, const OrderFilters& filters, std::int64_t limit,
                                         std::int64_t offset) const override;
  Status Update(const Context& ctx, entities::Order& order) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status UpdateStatusSuccess(const Context& ctx, const UUID& id, std::string_view status,
                             std::string_view payment_status) const override;
  Status UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const override;
  Status UpdatePaymentStatus(const Context& ctx, const UUID& id, std::string_view payment_status) const override;
  Status VoidOrderWithStatus(const Context& ctx, const UUID& id, std::string_view status, const std::string& reason,
                             const UUID& voided_by) const override;
  Status VoidOrder(const Context& ctx, const UUID& id, const std::string& reason,
                   const UUID& voided_by) const override;
  Status RefundOrder(const Context& ctx, const UUID& id, const std::string& reason,
                     const UUID& refunded_by) const override;
  Result<entities::Order> GetByOrderNumber(const Context& ctx, const std::string& number) const override;
  Result<bool> ExistsByOrderNumber(const Context& ctx, const std::string& number) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<std::string> GetNextOrderNumber(const Context& ctx, const UUID& organization_id,
                                         const UUID& outlet_id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<OrderRepositoryImpl> NewOrderRepositoryImpl(std::shared_ptr<db::Pool> db);

class OrderItemRepository {
 public:
  virtual ~OrderItemRepository() = default;
  virtual Status Create(const Context& ctx, entities::OrderItem& item) const = 0;
  // All in one statement, in the order given.
  virtual Status CreateMany(const Context& ctx, std::vector<entities::OrderItem>& items) const = 0;
  virtual Result<entities::OrderItem> GetByID(const Context& ctx, const UUID& id) const = 0;
  // Whatever their status, each with its product and variant.
  virtual Result<std::vector<entities::OrderItem>> GetByOrderID(const Context& ctx, const UUID& order_id) const = 0;
  virtual Status Update(const Context& ctx, entities::OrderItem& item) const = 0;
  virtual Status UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const = 0;
  // Adds to the refunded units and amount of the item in one statement.
  virtual Status RefundOrderItem(const Context& ctx, const UUID& id, std::int64_t quantity, double amount,
                                 const std::string& reason, const UUID& refunded_by) const = 0;
  // Voids units of the item; a part of the line becomes a "cancelled" row of its own.
  virtual Status VoidOrderItem(const Context& ctx, const UUID& id, std::int64_t quantity, const std::string& reason,
                               const UUID& voided_by) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
};

class OrderItemRepositoryImpl final : public OrderItemRepository {
 public:
  explicit OrderItemRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::OrderItem& item) const override;
  Status CreateMany(const Context& ctx, std::vector<entities::OrderItem>& items) const override;
  Result<entities::OrderItem> GetByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::OrderItem>> GetByOrderID(const Context& ctx, const UUID& order_id) const override;
  Status Update(const Context& ctx, entities::OrderItem& item) const override;
  Status UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const override;
  Status RefundOrderItem(const Context& ctx, const UUID& id, std::int64_t quantity, double amount,
                         const std::string& reason, const UUID& refunded_by) const override;
  Status VoidOrderItem(const Context& ctx, const UUID& id, std::int64_t quantity, const std::string& reason,
                       const UUID& voided_by) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<OrderItemRepositoryImpl> NewOrderItemRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
