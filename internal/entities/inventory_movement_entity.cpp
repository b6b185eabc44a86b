#include "internal/entities/inventory_movement_entity.hpp"

#include "internal/db/table.hpp"

#include <array>
#include <utility>

namespace pos::entities {

// The result views a string literal, so it stays valid whatever happens to the argument.
// kMovementIngredient is not in the list, so "ingredient" yields "Unknown".
std::string_view GetMovementDescription(std::string_view movement_type) {
  // The size is written out, so a new label needs the 10 raised with it; surplus entries do not
  // compile.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kLabels{{
      {kMovementSale, "Sale"},
      {kMovementVoid, "Void"},
      {kMovementRefund, "Refund"},
      {kMovementReturn, "Return"},
      {kMovementDamage, "Damage"},
      {kMovementExpiry, "Expiry"},
      {kMovementPurchase, "Purchase"},
      {kMovementAdjustment, "Manual Adjustment"},
      {kMovementTransferIn, "Transfer In"},
      {kMovementTransferOut, "Transfer Out"},
  }};
  for (const auto& [type, label] : kLabels) {
    if (type == movement_type) return label;
  }
  return "Unknown";
}

const db::Table<InventoryMovement>& InventoryMovement::Table() {
  using M = InventoryMovement;
  // There is no updated_at entry, in keeping with rows that are only inserted. The loaded members
  // such as Outlet and Payment are not columns; the row holds their ids.
  static const db::Table<M> t{
      "inventory_movements",
      {
          db::Col("id", &M::ID, db::Expression()),
          db::Col("organization_id", &M::OrganizationID),
          db::Col("outlet_id", &M::OutletID),
          db::Col("item_id", &M::ItemID),
          db::Col("item_type", &M::ItemType),
          db::Col("movement_type", &M::MovementType),
          db::Col("quantity", &M::Quantity),
          db::Col("previous_quantity", &M::PreviousQuantity),
          db::Col("new_quantity", &M::NewQuantity),
          db::Col("unit_cost", &M::UnitCost, db::Literal("0.00")),
          db::Col("total_cost", &M::TotalCost, db::Literal("0.00")),
          db::Col("reference_type", &M::ReferenceType),
          db::Col("reference_id", &M::ReferenceID),
          db::Col("order_id", &M::OrderID),
          db::Col("payment_id", &M::PaymentID),
          db::Col("user_id", &M::UserID),
          db::Col("reason", &M::Reason),
          db::Col("notes", &M::Notes),
          db::Col("metadata", &M::Metadata),
          db::CreatedAt("created_at", &M::CreatedAt),
      },
      BeforeCreate<M>,
  };
  return t;
}

}  // namespace pos::entities
