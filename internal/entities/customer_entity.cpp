/*
 * Describes how customer records are inserted, read back and updated, through a single mapping
 * that lives until the program ends.
 */
#include "internal/entities/customer_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<Customer>& Customer::Table() {
  using C = Customer;
  // False counts as zero here, so a customer inserted with IsActive false is stored as true; to
  // store an inactive one, insert it first, then use Save or UpdateColumns.
  static const db::Table<C> t{
      "customers",
      {
          db::Col("id", &C::ID, db::Expression()),
          db::Col("organization_id", &C::OrganizationID),
          db::Col("name", &C::Name),
          db::Col("email", &C::Email),
          db::Col("phone", &C::Phone),
          db::Col("address", &C::Address),
          db::Col("is_default", &C::IsDefault, db::Literal("false")),
          db::Col("is_active", &C::IsActive, db::Literal("true")),
          db::Col("metadata", &C::Metadata),
          db::CreatedAt("created_at", &C::CreatedAt),
          db::UpdatedAt("updated_at", &C::UpdatedAt),
      },
      BeforeCreate<C>,
  };
  return t;
}

}  // namespace pos::entities
