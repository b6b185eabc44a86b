#pragma once
// The catalog rows: categories group products, variants price a product's options.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

struct Category {
  UUID ID{};
  UUID OrganizationID{};
  std::string Name;
  std::optional<std::string> Description;
  std::string BusinessType;
  entities::Metadata Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "categories"; }
  static const db::Table<Category>& Table();
};

}  // namespace pos::entities
