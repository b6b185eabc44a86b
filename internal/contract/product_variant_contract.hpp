#pragma once
// Bodies of the variant operations; products carry their variants in these too.
#include <boost/uuid/uuid.hpp>
#include <optional>
#include <string>

#include "internal/contract/response.hpp"
#include "internal/db/params.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct CreateProductVariantRequest {
  boost::uuids::uuid product_id{};
  std::string name;
  double price_modifier = 0;
  double cost = 0;
  db::JsonMap metadata;  // value null when not given

  static const router::JsonRecord<CreateProductVariantRequest>& JsonFields();
};

// Absent or null members are left unchanged.
struct UpdateProductVariantRequest {
  std::optional<std::string> name;
  std::optional<double> price_modifier;
  std::optional<double> cost;
  db::JsonMap metadata;

  static const router::JsonRecord<UpdateProductVariantRequest>& JsonFields();
};

struct ProductVariantResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid product_id{};
  std::string name;
  double price_modifier = 0;
  double cost = 0;
  db::JsonMap metadata;
  Time created_at{};
  Time updated_at{};

  Json ToJson() const;
};

// A metadata map as answers write it: the object, or null for an absent map.
Json MetadataJson(const db::JsonMap& m);

}  // namespace pos::contract
