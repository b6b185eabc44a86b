/*
 * Maps staff members to the columns of "users" and answers what a loaded user may do, from the
 * role, the permission map and the assigned outlet.
 */
#include "internal/entities/user_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<User>& User::Table() {
  using U = User;
  static const db::Table<U> t{
      "users",
      {
          db::Col("id", &U::ID, db::Expression()),
          db::Col("organization_id", &U::OrganizationID),
          db::Col("outlet_id", &U::OutletID),
          db::Col("name", &U::Name),
          db::Col("email", &U::Email),
          db::Col("password_hash", &U::PasswordHash),
          db::Col("role", &U::Role),
          db::Col("permissions", &U::Permissions),
          db::Col("is_active", &U::IsActive, db::Literal("true")),
          db::CreatedAt("created_at", &U::CreatedAt),
          db::UpdatedAt("updated_at", &U::UpdatedAt),
      },
      BeforeCreate<U>,
  };
  return t;
}

// The admin role passes before the map is looked at, so an admin needs no entries.
bool User::HasPermission(std::string_view key) const {
  if (Role == kRoleAdmin) return true;
  const auto& m = Permissions.value;
  if (!m.is_object()) return false;
  // A missing key, or one stored as 1 or "true", grants nothing. The type test must precede
  // get<bool>(), which throws on a non-boolean.
  auto it = m.find(key);
  return it != m.end() && it->is_boolean() && it->get<bool>();
}

bool User::CanAccessOutlet(const UUID& outlet_id) const {
  if (Role == kRoleAdmin) return true;
  // A non-admin without an outlet can reach none.
  return OutletID.has_value() && *OutletID == outlet_id;
}

}  // namespace pos::entities
