#pragma once
// Ingredient rows to their answer.
#include "internal/contract/ingredient_contract.hpp"
#include "internal/entities/ingredient_entity.hpp"

namespace pos::mappers {

contract::IngredientResponse IngredientEntityToResponse(const entities::Ingredient& ingredient);

}  // namespace pos::mappers
