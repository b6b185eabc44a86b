#pragma once
// An organization: one business using the service.
#include "internal/entities/entity_common.hpp"
#include "internal/entities/outlet_entity.hpp"

namespace pos::entities {

struct Organization {
  UUID ID{};
  std::string Name;
  std::optional<std::string> Email;        // NULL when absent
  std::optional<std::string> PhoneNumber;
  std::string PlanType;
  Time CreatedAt{};
  Time UpdatedAt{};
  std::vector<Outlet> Outlets;  // loaded by GetWithOutlets only

  static std::string_view TableName() { return "organizations"; }
  static const db::Table<Organization>& Table();
};

}  // namespace pos::entities
