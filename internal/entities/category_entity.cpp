/*
 * Binds category fields to their columns in one mapping, built on the first call and shared by
 * later ones.
 */
#include "internal/entities/category_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<Category>& Category::Table() {
  using C = Category;
  // Insert stores an empty BusinessType as restaurant, but Save writes the empty string as it
  // stands.
  static const db::Table<C> t{
      "categories",
      {
          db::Col("id", &C::ID, db::Expression()),
          db::Col("organization_id", &C::OrganizationID),
          db::Col("name", &C::Name),
          db::Col("description", &C::Description),
          db::Col("business_type", &C::BusinessType, db::Literal("restaurant")),
          db::Col("metadata", &C::Metadata),
          db::CreatedAt("created_at", &C::CreatedAt),
          db::UpdatedAt("updated_at", &C::UpdatedAt),
      },
      BeforeCreate<C>,
  };
  return t;
}

}  // namespace pos::entities
