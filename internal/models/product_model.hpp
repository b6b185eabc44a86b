#pragma once
// The product and variant records of the processing layer, with their pricing
// helpers. Orders price items from these; recipe answers show them by member name.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>
#include <vector>

#include "internal/db/params.hpp"
#include "internal/models/product_variant_model.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

struct ProductVariant {
  boost::uuids::uuid ID{};
  boost::uuids::uuid ProductID{};
  std::string Name;
  double PriceModifier = 0;
  double Cost = 0;
  db::JsonMap Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};
};

struct Product {
  boost::uuids::uuid ID{};
  boost::uuids::uuid OrganizationID{};
  boost::uuids::uuid CategoryID{};
  std::optional<std::string> SKU;
  std::string Name;
  std::optional<std::string> Description;
  double Price = 0;
  double Cost = 0;
  std::string BusinessType;
  std::optional<std::string> ImageURL;
  std::string PrinterType;
  std::optional<boost::uuids::uuid> UnitID;
  bool HasIngredients = false;
  db::JsonMap Metadata;
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Price plus the variant's modifier; the price alone without a variant.
  double GetFinalPrice(const ProductVariant* variant = nullptr) const {
    return variant ? Price + variant->PriceModifier : Price;
  }
  // (price − cost) / price × 100; 0 for a free product rather than a division by zero.
  double GetProfitMargin() const { return Price == 0 ? 0 : (Price - Cost) / Price * 100; }
  bool IsValidPrice() const { return Price > 0 && Cost >= 0 && Cost < Price; }
};

struct CreateProductRequest {
  boost::uuids::uuid OrganizationID{};
  boost::uuids::uuid CategoryID{};
  std::optional<std::string> SKU;
  std::string Name;
  std::optional<std::string> Description;
  double Price = 0;
  double Cost = 0;
  std::string BusinessType;
  std::optional<std::string> ImageURL;
  std::optional<std::string> PrinterType;
  db::JsonMap Metadata;
  std::vector<CreateProductVariantRequest> Variants;
  std::optional<int> InitialStock;
  std::optional<int> ReorderLevel;
  bool CreateInventory = false;
};

// Each member present replaces the stored value; Metadata is merged key by key.
struct UpdateProductRequest {
  std::optional<boost::uuids::uuid> CategoryID;
  std::optional<std::string> SKU;
  std::optional<std::string> Name;
  std::optional<std::string> Description;
  std::optional<double> Price;
  std::optional<double> Cost;
  std::optional<std::string> ImageURL;
  std::optional<std::string> PrinterType;
  db::JsonMap Metadata;
  std::optional<bool> IsActive;
  std::optional<int> ReorderLevel;  // of every stock row of the product
};

struct ProductResponse {
  boost::uuids::uuid ID{};
  boost::uuids::uuid OrganizationID{};
  boost::uuids::uuid CategoryID{};
  std::optional<std::string> SKU;
  std::string Name;
  std::optional<std::string> Description;
  double Price = 0;
  double Cost = 0;
  std::string BusinessType;
  std::optional<std::string> ImageURL;
  std::string PrinterType;
  db::JsonMap Metadata;
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};
  std::vector<ProductVariantResponse> Variants;
};

}  // namespace pos::models
