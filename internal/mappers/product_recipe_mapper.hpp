#pragma once
// Recipe rows to their answers, with the loaded product, variant and ingredient.
#include "internal/contract/product_recipe_contract.hpp"
#include "internal/entities/product_recipe_entity.hpp"
#include "internal/models/product_model.hpp"

namespace pos::mappers {

models::Product ProductEntityToModel(const entities::Product& p);
models::ProductVariant ProductVariantEntityToModel(const entities::ProductVariant& v);
contract::ProductRecipeResponse ProductRecipeEntityToResponse(const entities::ProductRecipe& r);

}  // namespace pos::mappers
