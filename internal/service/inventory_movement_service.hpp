#pragma once
// Recording one movement of an ingredient (its stock moves with it) or of a
// product (its stock rows are left alone). Payments write their movements in
// one batch through the repository instead.
#include <memory>
#include <optional>
#include <string>

#include "internal/repository/ingredient_repository.hpp"
#include "internal/repository/inventory_movement_repository.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// What every movement names besides its item.
struct MovementInput {
  UUID OrganizationID{};
  UUID OutletID{};
  UUID UserID{};
  std::string MovementType;
  double Quantity = 0;  // signed
  double UnitCost = 0;
  std::string Reason;
  std::optional<std::string> ReferenceType{};
  std::optional<UUID> ReferenceID{};
};

class InventoryMovementService {
 public:
  virtual ~InventoryMovementService() = default;
  virtual Status CreateIngredientMovement(const Context& ctx, const UUID& ingredient_id,
                                          const MovementInput& in) const = 0;
  virtual Status CreateProductMovement(const Context& ctx, const UUID& product_id, const MovementInput& in) const = 0;
};

class InventoryMovementServiceImpl final : public InventoryMovementService {
 public:
  InventoryMovementServiceImpl(std::shared_ptr<const repository::InventoryMovementRepository> movements,
                               std::shared_ptr<const repository::IngredientRepository> ingredients)
      : movementRepo_(std::move(movements)), ingredientRepo_(std::move(ingredients)) {}

  Status CreateIngredientMovement(const Context& ctx, const UUID& ingredient_id,
                                  const MovementInput& in) const override;
  Status CreateProductMovement(const Context& ctx, const UUID& product_id, const MovementInput& in) const override;

 private:
  std::shared_ptr<const repository::InventoryMovementRepository> movementRepo_;
  std::shared_ptr<const repository::IngredientRepository> ingredientRepo_;
};

std::shared_ptr<InventoryMovementServiceImpl> NewInventoryMovementService(
    std::shared_ptr<const repository::InventoryMovementRepository> movements,
    std::shared_ptr<const repository::IngredientRepository> ingredients);

}  // namespace pos::service
