#pragma once
// Variant records between service and processor.
#include <boost/uuid/uuid.hpp>
#include <optional>
#include <string>

#include "internal/db/params.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

struct CreateProductVariantRequest {
  boost::uuids::uuid ProductID{};
  std::string Name;
  double PriceModifier = 0;
  double Cost = 0;
  db::JsonMap Metadata;  // value null when not given
};

struct UpdateProductVariantRequest {
  std::optional<std::string> Name;
  std::optional<double> PriceModifier;
  std::optional<double> Cost;
  db::JsonMap Metadata;  // value null when not given
};

struct ProductVariantResponse {
  boost::uuids::uuid ID{};
  boost::uuids::uuid ProductID{};
  std::string Name;
  double PriceModifier = 0;
  double Cost = 0;
  db::JsonMap Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};
};

}  // namespace pos::models
