#pragma once
// Payments taken against an order, and the order-item units a split payment by
// items paid.
#include <cstdint>
#include <memory>
#include <vector>

#include "internal/entities/entity_common.hpp"
#include "internal/entities/payment_method_entity.hpp"

namespace pos::entities {

// PaymentTransactionStatus. "pending" is only the column default: payments are
// created "completed" and become "refunded"; nothing sets them back.
inline constexpr std::string_view kPaymentStatusPending = "pending";
inline constexpr std::string_view kPaymentStatusCompleted = "completed";
inline constexpr std::string_view kPaymentStatusRefunded = "refunded";

// SplitType of split-bill payments; settling payments have none.
inline constexpr std::string_view kSplitTypeAmount = "AMOUNT";
inline constexpr std::string_view kSplitTypeItem = "ITEM";

struct Payment;
struct OrderItem;  // order_entity.hpp, which includes this header

struct PaymentOrderItem {
  UUID ID{};
  UUID PaymentID{};
  UUID OrderItemID{};
  std::int64_t Quantity = 0;
  double Amount = 0;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded only where an operation says so.
  std::shared_ptr<const entities::Payment> Payment;
  std::shared_ptr<const entities::OrderItem> OrderItem;

  static std::string_view TableName() { return "payment_order_items"; }
  static const db::Table<PaymentOrderItem>& Table();
};

struct Payment {
  UUID ID{};
  UUID OrderID{};
  UUID PaymentMethodID{};
  double Amount = 0;
  std::string Status;
  std::optional<std::string> TransactionID;
  std::int64_t SplitNumber = 0;
  std::int64_t SplitTotal = 0;
  std::optional<std::string> SplitType;
  std::optional<std::string> SplitDescription;
  double RefundAmount = 0;
  std::optional<std::string> RefundReason;
  std::optional<Time> RefundedAt;
  std::optional<UUID> RefundedBy;
  entities::Metadata Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded only where an operation says so.
  std::shared_ptr<const entities::PaymentMethod> PaymentMethod;
  std::vector<PaymentOrderItem> PaymentOrderItems;

  bool CanBeRefunded() const { return Status == kPaymentStatusCompleted; }
  bool IsSuccessful() const { return Status == kPaymentStatusCompleted; }

  static std::string_view TableName() { return "payments"; }
  static const db::Table<Payment>& Table();
};

}  // namespace pos::entities
