#pragma once
// HTTP bodies of the product-recipe routes. The nested product and variant
// carry the internal records' member names (ID, SKU, ...), as clients read them.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/models/product_model.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct CreateProductRecipeRequest {
  std::optional<boost::uuids::uuid> outlet_id;
  boost::uuids::uuid product_id{};
  std::optional<boost::uuids::uuid> variant_id;
  boost::uuids::uuid ingredient_id{};
  double quantity = 0;

  static const router::JsonRecord<CreateProductRecipeRequest>& JsonFields();
};

struct BulkCreateProductRecipeRequest {
  std::vector<CreateProductRecipeRequest> recipes;

  static const router::JsonRecord<BulkCreateProductRecipeRequest>& JsonFields();
};

// Empty members (absent, null, the nil UUID, a quantity of 0) keep the stored values.
struct UpdateProductRecipeRequest {
  std::optional<boost::uuids::uuid> outlet_id;
  std::optional<boost::uuids::uuid> variant_id;
  double quantity = 0;

  static const router::JsonRecord<UpdateProductRecipeRequest>& JsonFields();
};

struct ProductRecipeResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::optional<boost::uuids::uuid> outlet_id;
  boost::uuids::uuid product_id{};
  std::optional<boost::uuids::uuid> variant_id;
  boost::uuids::uuid ingredient_id{};
  double quantity = 0;
  Time created_at{};
  Time updated_at{};
  // Each left out when its row is absent.
  std::optional<models::Product> product;
  std::optional<models::ProductVariant> product_variant;
  std::optional<Json> ingredient;  // the ingredient answer without its unit

  Json ToJson() const;
};

Json ToJson(const std::vector<ProductRecipeResponse>& list);

}  // namespace pos::contract
