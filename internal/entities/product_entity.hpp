#pragma once
// A product of the catalog and its variants, as stored.
#include <vector>

#include "internal/entities/category_entity.hpp"
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

struct ProductVariant {
  UUID ID{};
  UUID ProductID{};
  std::string Name;
  double PriceModifier = 0;  // added to the product's price
  double Cost = 0;
  entities::Metadata Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "product_variants"; }
  static const db::Table<ProductVariant>& Table();
};

struct Product {
  UUID ID{};
  UUID OrganizationID{};
  UUID CategoryID{};
  std::optional<std::string> SKU;
  std::string Name;
  std::optional<std::string> Description;
  double Price = 0;
  double Cost = 0;
  std::string BusinessType;
  std::optional<std::string> ImageURL;
  std::string PrinterType;
  std::optional<UUID> UnitID;
  bool HasIngredients = false;
  entities::Metadata Metadata;
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded only where an operation says so.
  std::vector<ProductVariant> ProductVariants;
  std::optional<entities::Category> Category;

  static std::string_view TableName() { return "products"; }
  static const db::Table<Product>& Table();
};

}  // namespace pos::entities
