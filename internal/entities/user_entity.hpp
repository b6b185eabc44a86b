#pragma once
// A member of staff who signs in; works at most at one outlet at a time.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

struct User {
  UUID ID{};
  UUID OrganizationID{};
  std::optional<UUID> OutletID;
  std::string Name;
  std::string Email;
  std::string PasswordHash;  // never answered or logged
  std::string Role;
  db::JsonMap Permissions;  // value null: no map
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "users"; }
  static const db::Table<User>& Table();

  bool HasPermission(std::string_view key) const;
  bool CanAccessOutlet(const UUID& outlet_id) const;
};

}  // namespace pos::entities
