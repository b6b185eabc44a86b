#pragma once
// How much of one ingredient one sold unit of a product (base recipe, no
// variant) or of one of its variants consumes.
#include "internal/entities/ingredient_entity.hpp"
#include "internal/entities/product_entity.hpp"

namespace pos::entities {

struct ProductRecipe {
  UUID ID{};
  UUID OrganizationID{};
  std::optional<UUID> OutletID;
  UUID ProductID{};
  std::optional<UUID> VariantID;  // none: the base recipe
  UUID IngredientID{};
  double Quantity = 0;  // in the ingredient's unit
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded by every read; absent when the row does not exist (a variant also
  // when its product is another organization's). The ingredient comes without its unit.
  std::optional<entities::Product> Product;
  std::optional<entities::ProductVariant> ProductVariant;
  std::optional<entities::Ingredient> Ingredient;

  static std::string_view TableName() { return "product_recipes"; }
  static const db::Table<ProductRecipe>& Table();
};

}  // namespace pos::entities
