#pragma once
// An outlet: one shop, café or restaurant of an organization.
#include "internal/entities/entity_common.hpp"
#include "internal/entities/order_entity.hpp"

namespace pos::entities {

struct Outlet {
  UUID ID{};
  UUID OrganizationID{};
  std::string Name;
  std::optional<std::string> Address;
  std::optional<std::string> Timezone;
  std::string Currency;
  double TaxRate = 0;
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded only where an operation says so.
  std::vector<Order> Orders;

  static std::string_view TableName() { return "outlets"; }
  static const db::Table<Outlet>& Table();
};

}  // namespace pos::entities
