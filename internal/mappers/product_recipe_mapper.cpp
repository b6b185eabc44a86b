/*
 * Builds a recipe's HTTP answer from its row and from whichever of product, variant and ingredient
 * were loaded with it. Product and variant are embedded as full internal models, while the
 * ingredient goes through its own mapper and is then trimmed as JSON. The three ids are filled
 * whether or not the linked rows are present.
 */
#include "internal/mappers/product_recipe_mapper.hpp"

#include "internal/mappers/ingredient_mapper.hpp"

namespace pos::mappers {

// This model carries UnitID and HasIngredients, which ProductEntityToResponse does not set. The
// product's variants are not copied.
models::Product ProductEntityToModel(const entities::Product& p) {
  models::Product m;
  m.ID = p.ID;
  m.OrganizationID = p.OrganizationID;
  m.CategoryID = p.CategoryID;
  m.SKU = p.SKU;
  m.Name = p.Name;
  m.Description = p.Description;
  m.Price = p.Price;
  m.Cost = p.Cost;
  m.BusinessType = p.BusinessType;
  m.ImageURL = p.ImageURL;
  m.PrinterType = p.PrinterType;
  m.UnitID = p.UnitID;
  m.HasIngredients = p.HasIngredients;
  m.Metadata = p.Metadata;
  m.IsActive = p.IsActive;
  m.CreatedAt = p.CreatedAt;
  m.UpdatedAt = p.UpdatedAt;
  return m;
}

// A plain copy with no link back to the product beyond ProductID.
models::ProductVariant ProductVariantEntityToModel(const entities::ProductVariant& v) {
  models::ProductVariant m;
  m.ID = v.ID;
  m.ProductID = v.ProductID;
  m.Name = v.Name;
  m.PriceModifier = v.PriceModifier;
  m.Cost = v.Cost;
  m.Metadata = v.Metadata;
  m.CreatedAt = v.CreatedAt;
  m.UpdatedAt = v.UpdatedAt;
  return m;
}

contract::ProductRecipeResponse ProductRecipeEntityToResponse(const entities::ProductRecipe& r) {
  contract::ProductRecipeResponse out;
  out.id = r.ID;
  out.organization_id = r.OrganizationID;
  out.outlet_id = r.OutletID;
  out.product_id = r.ProductID;
  out.variant_id = r.VariantID;
  out.ingredient_id = r.IngredientID;
  out.quantity = r.Quantity;
  out.created_at = r.CreatedAt;
  out.updated_at = r.UpdatedAt;
  // Each linked row is tested before it is read through, because any of them may be absent; the
  // matching member then keeps its initial state.
  if (r.Product) out.product = ProductEntityToModel(*r.Product);
  if (r.ProductVariant) out.product_variant = ProductVariantEntityToModel(*r.ProductVariant);
  if (r.Ingredient) {
    // The recipe shows its ingredient without the unit.
    contract::Json ingredient = IngredientEntityToResponse(*r.Ingredient).ToJson();
    // Has to come after the conversion to JSON, since the ingredient mapper adds the unit whenever
    // it is loaded.
    ingredient.erase("unit");
    out.ingredient = std::move(ingredient);
  }
  return out;
}

}  // namespace pos::mappers
