#pragma once
// Orders, their items and the per-outlet monthly counters their numbers come from.
#include <cstdint>
#include <vector>

#include "internal/entities/entity_common.hpp"
#include "internal/entities/payment_entity.hpp"
#include "internal/entities/product_entity.hpp"

namespace pqxx {
class field;
}  // namespace pqxx

namespace pos::entities {

// OrderStatus
inline constexpr std::string_view kOrderStatusPending = "pending";
inline constexpr std::string_view kOrderStatusCompleted = "completed";
inline constexpr std::string_view kOrderStatusCancelled = "cancelled";

// PaymentStatus of an order (what is still owed), not of a payment row.
inline constexpr std::string_view kOrderPaymentPending = "pending";
inline constexpr std::string_view kOrderPaymentPartial = "partial";
inline constexpr std::string_view kOrderPaymentCompleted = "completed";

// OrderItemStatus
inline constexpr std::string_view kOrderItemPending = "pending";
inline constexpr std::string_view kOrderItemPaid = "paid";
inline constexpr std::string_view kOrderItemCancelled = "cancelled";

// The options chosen for an item: a list of JSON objects, stored as sent.
struct Modifiers {
  std::vector<db::Json> items;
  bool operator==(const Modifiers&) const = default;

  // NULL gives an empty list, bytes are decoded as JSON, anything else fails.
  static Result<Modifiers> Scan(const db::JsonMap::ScanValue& v);
};
db::Param ToParam(const Modifiers& m);
void Read(const pqxx::field& f, Modifiers& out);

struct OrderItem {
  UUID ID{};
  UUID OrderID{};
  UUID ProductID{};
  std::optional<UUID> ProductVariantID;
  std::int64_t Quantity = 0;
  double UnitPrice = 0;
  double TotalPrice = 0;
  double UnitCost = 0;
  double TotalCost = 0;
  double RefundAmount = 0;
  std::int64_t RefundQuantity = 0;
  bool IsPartiallyRefunded = false;
  bool IsFullyRefunded = false;
  std::optional<std::string> RefundReason;
  std::optional<Time> RefundedAt;
  std::optional<UUID> RefundedBy;
  entities::Modifiers Modifiers;
  std::optional<std::string> Notes;
  entities::Metadata Metadata;
  std::string Status;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded only where an operation says so.
  std::optional<entities::Product> Product;
  std::optional<entities::ProductVariant> ProductVariant;

  void CalculateTotalPrice() { TotalPrice = static_cast<double>(Quantity) * UnitPrice; }
  bool CanBeModified() const { return Status == kOrderItemPending; }

  static std::string_view TableName() { return "order_items"; }
  static const db::Table<OrderItem>& Table();
};

struct Order {
  UUID ID{};
  UUID OrganizationID{};
  UUID OutletID{};
  UUID UserID{};
  std::optional<UUID> CustomerID;
  std::string OrderNumber;
  std::optional<std::string> TableNumber;
  std::string OrderType;
  std::string Status;
  double Subtotal = 0;
  double TaxAmount = 0;
  double DiscountAmount = 0;
  double TotalAmount = 0;
  double TotalCost = 0;
  double RemainingAmount = 0;
  std::string PaymentStatus;
  double RefundAmount = 0;
  bool IsVoid = false;
  bool IsRefund = false;
  std::optional<std::string> VoidReason;
  std::optional<Time> VoidedAt;
  std::optional<UUID> VoidedBy;
  std::optional<std::string> RefundReason;
  std::optional<Time> RefundedAt;
  std::optional<UUID> RefundedBy;
  entities::Metadata Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded only where an operation says so.
  std::vector<OrderItem> OrderItems;
  std::vector<entities::Payment> Payments;

  bool CanBeModified() const { return Status == kOrderStatusPending; }
  // Completed payments among the loaded ones; 0 when none is loaded.
  double GetTotalPaid() const {
    double sum = 0;
    for (const auto& p : Payments) {
      if (p.Status == kPaymentStatusCompleted) sum += p.Amount;
    }
    return sum;
  }
  bool IsFullyPaid() const { return GetTotalPaid() >= TotalAmount; }
  bool CanBeCancelled() const { return Status != kOrderStatusCompleted && Status != kOrderStatusCancelled; }

  static std::string_view TableName() { return "orders"; }
  static const db::Table<Order>& Table();
};

// One counter per organization, outlet, year and month: the last number handed out.
struct OrderSequence {
  UUID ID{};
  UUID OrganizationID{};
  UUID OutletID{};
  int Year = 0;
  int Month = 0;
  int SequenceNumber = 0;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "order_sequences"; }
  static const db::Table<OrderSequence>& Table();
};

// "ORD/202503/000042"; numbers past six digits keep all of them.
std::string FormatOrderNumber(int year, int month, std::int64_t sequence);

}  // namespace pos::entities
