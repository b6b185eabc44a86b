/*
 * Declares what the product routes take in and give back. Create and update bodies are bound from
 * JSON through their JsonFields tables, the list request is built from the query string, and
 * answers are written by ToJson. Variants travel nested inside the create body and the product
 * answer, using the types of the variant contract, while the update body has no variants.
 */
#pragma once
// HTTP bodies of the product routes.
#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/product_variant_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/db/params.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct CreateProductRequest {
  boost::uuids::uuid category_id{};
  std::optional<std::string> sku;
  std::string name;
  std::optional<std::string> description;
  double price = 0;
  std::optional<double> cost;
  std::optional<std::string> business_type;
  std::optional<std::string> image_url;
  std::optional<std::string> printer_type;
  db::JsonMap metadata;  // value null when not given
  std::optional<bool> is_active;
  // Each element has a product_id of its own, which is the nil UUID unless the body gives one.
  std::vector<CreateProductVariantRequest> variants;
  std::optional<int> initial_stock;
  std::optional<int> reorder_level;
  bool create_inventory = false;

  static const router::JsonRecord<CreateProductRequest>& JsonFields();
};

// Absent or null members are left unchanged.
struct UpdateProductRequest {
  std::optional<boost::uuids::uuid> category_id;
  std::optional<std::string> sku;
  std::optional<std::string> name;
  // Since null means unchanged, this body cannot turn a stored text back into null; an empty text
  // is a value like any other.
  std::optional<std::string> description;
  std::optional<double> price;
  std::optional<double> cost;
  std::optional<std::string> business_type;
  std::optional<std::string> image_url;
  std::optional<std::string> printer_type;
  db::JsonMap metadata;
  std::optional<bool> is_active;
  std::optional<int> reorder_level;

  static const router::JsonRecord<UpdateProductRequest>& JsonFields();
};

// Built from the query string.
struct ListProductsRequest {
  std::optional<boost::uuids::uuid> organization_id;
  std::optional<boost::uuids::uuid> category_id;
  std::string business_type;
  std::optional<bool> is_active;
  std::string search;
  // Optional because 0 is a usable bound: a max_price of 0 is a filter, an absent one is not.
  std::optional<double> min_price;
  std::optional<double> max_price;
  std::int64_t page = 1;
  std::int64_t limit = 10;
};

// Inventory rows write their product in this shape with only id and name filled, so every other
// member needs an empty value that can be written.
struct ProductResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  boost::uuids::uuid category_id{};
  std::optional<std::string> sku;
  std::string name;
  std::optional<std::string> description;
  double price = 0;
  double cost = 0;
  std::string business_type;
  std::optional<std::string> image_url;
  std::string printer_type;
  db::JsonMap metadata;  // value null writes null
  bool is_active = false;
  Time created_at{};
  Time updated_at{};
  std::vector<ProductVariantResponse> variants;  // left out when empty

  Json ToJson() const;
};

struct ListProductsResponse {
  std::vector<ProductResponse> products;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson() const;
};

}  // namespace pos::contract
