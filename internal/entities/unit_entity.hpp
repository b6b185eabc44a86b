#pragma once
// A unit of measure of an organization, optionally of one outlet. Deleted
// units keep their row with deleted_at set.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

struct Unit {
  UUID ID{};
  UUID OrganizationID{};
  std::optional<UUID> OutletID;
  std::string Name;
  std::optional<std::string> Abbreviation;
  bool IsActive = false;
  std::optional<Time> DeletedAt;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "units"; }
  static const db::Table<Unit>& Table();
};

}  // namespace pos::entities
