#include "internal/entities/organization_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<Organization>& Organization::Table() {
  using O = Organization;
  // Outlets has no entry, since it is filled from rows of another table.
  static const db::Table<O> t{
      "organizations",
      {
          db::Col("id", &O::ID, db::Expression()),
          db::Col("name", &O::Name),
          db::Col("email", &O::Email),
          db::Col("phone_number", &O::PhoneNumber),
          db::Col("plan_type", &O::PlanType),
          db::CreatedAt("created_at", &O::CreatedAt),
          db::UpdatedAt("updated_at", &O::UpdatedAt),
      },
      BeforeCreate<O>,
  };
  return t;
}

}  // namespace pos::entities
