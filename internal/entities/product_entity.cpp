#include "internal/entities/product_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<Product>& Product::Table() {
  using P = Product;
  // Category and ProductVariants are loaded objects without a column; of the category only
  // category_id is stored. The optional fields, such as sku and unit_id, carry no default.
  static const db::Table<P> t{
      "products",
      {
          db::Col("id", &P::ID, db::Expression()),
          db::Col("organization_id", &P::OrganizationID),
          db::Col("category_id", &P::CategoryID),
          db::Col("sku", &P::SKU),
          db::Col("name", &P::Name),
          db::Col("description", &P::Description),
          db::Col("price", &P::Price),
          db::Col("cost", &P::Cost, db::Literal("0.00")),
          db::Col("business_type", &P::BusinessType, db::Literal("restaurant")),
          db::Col("image_url", &P::ImageURL),
          db::Col("printer_type", &P::PrinterType, db::Literal("kitchen")),
          db::Col("unit_id", &P::UnitID),
          db::Col("has_ingredients", &P::HasIngredients, db::Literal("false")),
          db::Col("metadata", &P::Metadata),
          db::Col("is_active", &P::IsActive, db::Literal("true")),
          db::CreatedAt("created_at", &P::CreatedAt),
          db::UpdatedAt("updated_at", &P::UpdatedAt),
      },
      BeforeCreate<P>,
  };
  return t;
}

const db::Table<ProductVariant>& ProductVariant::Table() {
  using V = ProductVariant;
  // The modifier is a difference, not a price: with a product at 10.00, a modifier of 1.50 gives
  // 11.50, and the default 0.00 leaves 10.00.
  static const db::Table<V> t{
      "product_variants",
      {
          db::Col("id", &V::ID, db::Expression()),
          db::Col("product_id", &V::ProductID),
          db::Col("name", &V::Name),
          db::Col("price_modifier", &V::PriceModifier, db::Literal("0.00")),
          db::Col("cost", &V::Cost, db::Literal("0.00")),
          db::Col("metadata", &V::Metadata),
          db::CreatedAt("created_at", &V::CreatedAt),
          db::UpdatedAt("updated_at", &V::UpdatedAt),
      },
      BeforeCreate<V>,
  };
  return t;
}

}  // namespace pos::entities
