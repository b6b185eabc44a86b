#include "internal/entities/product_recipe_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<ProductRecipe>& ProductRecipe::Table() {
  using R = ProductRecipe;
  // Only the ids of the product, variant and ingredient are columns. The loaded objects beside
  // them are not, so changing one of those in memory does not change the recipe's row.
  static const db::Table<R> t{
      "product_recipes",
      {
          db::Col("id", &R::ID, db::Expression()),
          db::Col("organization_id", &R::OrganizationID),
          db::Col("outlet_id", &R::OutletID),
          db::Col("product_id", &R::ProductID),
          db::Col("variant_id", &R::VariantID),
          db::Col("ingredient_id", &R::IngredientID),
          db::Col("quantity", &R::Quantity),
          db::CreatedAt("created_at", &R::CreatedAt),
          db::UpdatedAt("updated_at", &R::UpdatedAt),
      },
      BeforeCreate<R>,
  };
  return t;
}

}  // namespace pos::entities
