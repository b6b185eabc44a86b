/*
 * Records inventory movements for ingredients and products. One helper fills the fields both kinds
 * share; the ingredient path then adds the quantities before and after and changes the stock,
 * while the product path only stores the record.
 */
#include "internal/service/inventory_movement_service.hpp"

#include "internal/util/uuid.hpp"

namespace pos::service {
namespace {

// Leaves PreviousQuantity and NewQuantity unset, since only a caller that has read the stock can
// fill them.
entities::InventoryMovement NewMovement(const UUID& item_id, std::string_view item_type, const MovementInput& in) {
  entities::InventoryMovement m;
  m.ID = util::NewUUID();
  m.OrganizationID = in.OrganizationID;
  m.OutletID = in.OutletID;
  m.ItemID = item_id;
  m.ItemType = std::string(item_type);
  m.MovementType = in.MovementType;
  m.Quantity = in.Quantity;
  m.UnitCost = in.UnitCost;
  // For example, a quantity of -3 at a unit cost of 2.5 gives -7.5.
  m.TotalCost = in.UnitCost * in.Quantity;  // carries the quantity's sign
  m.ReferenceType = in.ReferenceType;
  m.ReferenceID = in.ReferenceID;
  m.UserID = in.UserID;
  m.Reason = in.Reason;  // an empty reason is stored as "", not NULL
  m.CreatedAt = Now();
  return m;
}

}  // namespace

std::shared_ptr<InventoryMovementServiceImpl> NewInventoryMovementService(
    std::shared_ptr<const repository::InventoryMovementRepository> movements,
    std::shared_ptr<const repository::IngredientRepository> ingredients) {
  return std::make_shared<InventoryMovementServiceImpl>(std::move(movements), std::move(ingredients));
}

Status InventoryMovementServiceImpl::CreateIngredientMovement(const Context& ctx, const UUID& ingredient_id,
                                                              const MovementInput& in) const {
  // Read first, because the record needs the stock as it was before the change; a failed lookup
  // stops before anything is written.
  auto ingredient = ingredientRepo_->GetByID(ctx, ingredient_id, in.OrganizationID);
  if (!ingredient) return Fail(ingredient.error());
  auto m = NewMovement(ingredient_id, entities::kItemTypeIngredient, in);
  m.PreviousQuantity = ingredient->Stock;
  // With a stock of 10 and a quantity of -3, the record shows 10 before and 7 after.
  m.NewQuantity = ingredient->Stock + in.Quantity;
  if (auto st = movementRepo_->Create(ctx, m); !st) return st;
  // Receives the signed change, not the new total.
  return ingredientRepo_->UpdateStock(ctx, ingredient_id, in.Quantity, in.OrganizationID);
}

Status InventoryMovementServiceImpl::CreateProductMovement(const Context& ctx, const UUID& product_id,
                                                           const MovementInput& in) const {
  auto m = NewMovement(product_id, entities::kItemTypeProduct, in);
  return movementRepo_->Create(ctx, m);
}

}  // namespace pos::service
