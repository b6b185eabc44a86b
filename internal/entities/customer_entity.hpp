#pragma once
// A customer of an organization; at most one per organization is its default.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

inline constexpr std::string_view kDefaultCustomerName = "Walk In Customer";

struct Customer {
  UUID ID{};
  UUID OrganizationID{};
  std::string Name;
  std::optional<std::string> Email;  // NULL when none, so many customers may have none
  std::optional<std::string> Phone;
  std::optional<std::string> Address;
  bool IsDefault = false;
  bool IsActive = true;
  entities::Metadata Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "customers"; }
  static const db::Table<Customer>& Table();
};

}  // namespace pos::entities
