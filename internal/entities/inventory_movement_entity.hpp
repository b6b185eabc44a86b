#pragma once
// The stock ledger: one row per change of a product's or an ingredient's stock.
// Rows are only ever inserted.
#include "internal/entities/organization_entity.hpp"
#include "internal/entities/outlet_entity.hpp"
#include "internal/entities/payment_entity.hpp"
#include "internal/entities/product_entity.hpp"
#include "internal/entities/user_entity.hpp"

namespace pos::entities {

// What moved (item_type).
inline constexpr std::string_view kItemTypeProduct = "PRODUCT";
inline constexpr std::string_view kItemTypeIngredient = "INGREDIENT";

// InventoryMovementType. Payments also write "ingredient" for recipe
// consumption, which has no label of its own.
inline constexpr std::string_view kMovementSale = "sale";
inline constexpr std::string_view kMovementVoid = "void";
inline constexpr std::string_view kMovementRefund = "refund";
inline constexpr std::string_view kMovementReturn = "return";
inline constexpr std::string_view kMovementDamage = "damage";
inline constexpr std::string_view kMovementExpiry = "expiry";
inline constexpr std::string_view kMovementPurchase = "purchase";
inline constexpr std::string_view kMovementAdjustment = "adjustment";
inline constexpr std::string_view kMovementTransferIn = "transfer_in";
inline constexpr std::string_view kMovementTransferOut = "transfer_out";
inline constexpr std::string_view kMovementIngredient = "ingredient";

// InventoryMovementReferenceType: the kind of record that caused a movement.
inline constexpr std::string_view kReferencePayment = "payment";

// The label of a movement type; exact match, "Unknown" for anything else.
std::string_view GetMovementDescription(std::string_view movement_type);

struct InventoryMovement {
  UUID ID{};
  UUID OrganizationID{};
  UUID OutletID{};
  UUID ItemID{};
  std::string ItemType;
  std::string MovementType;
  double Quantity = 0;  // signed: negative when stock leaves
  double PreviousQuantity = 0;
  double NewQuantity = 0;
  double UnitCost = 0;
  double TotalCost = 0;
  std::optional<std::string> ReferenceType;
  std::optional<UUID> ReferenceID;
  std::optional<UUID> OrderID;
  std::optional<UUID> PaymentID;
  UUID UserID{};
  std::optional<std::string> Reason;
  std::optional<std::string> Notes;
  entities::Metadata Metadata;
  Time CreatedAt{};

  // Loaded only where an operation says so; a product movement finds no
  // ingredient and an ingredient movement no product.
  std::optional<entities::Organization> Organization;
  std::optional<entities::Outlet> Outlet;
  std::optional<entities::Product> Product;
  std::optional<entities::Payment> Payment;
  std::optional<entities::User> User;

  bool IsPositiveMovement() const { return Quantity > 0; }
  bool IsNegativeMovement() const { return Quantity < 0; }

  static std::string_view TableName() { return "inventory_movements"; }
  static const db::Table<InventoryMovement>& Table();
};

}  // namespace pos::entities
